#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

/** One channel of rate change whose low-pass filters follow the speed: elliptic sections for
    whole-array conversion, two state-variable low-passes for per-sample reading. Filters sit
    before the reading when decimating (against aliasing) and after it when interpolating
    (against imaging). Designs work at a nominal 48 kHz and so are relative to any rate. */
class SimpleResampler
{
public:
    SimpleResampler();
    ~SimpleResampler();

    /** Redesigns the filters for `newRatio` (input samples per output sample) unless it is within 5 % of the current one.
        The elliptic design allocates: not on the audio thread. */
    void refreshCoefficients (float newRatio);
    /** Moves only the smoothing filters' cutoff to `newRatio`, on the same 5 % rule; what resample() needs.
        Never allocates. */
    void refreshSmoothing (float newRatio) noexcept;

    /** Forgets the interpolation pair and the read position and clears every filter state. */
    void reset (float unused = 0.0f) noexcept;

    /** Fills `dest` at its current size with one period of the periodic `source`, stretched to fit, with zero mean. */
    void resampleBuffer (juce::Array<float>& dest, juce::Array<float>& source);

    /** Writes one sample per entry of `speeds` into `dest`, reading `source` from `position` at each entry's speed. */
    void resample (float* dest, const float* source, int sourceLength, float position, juce::Array<float>& speeds);

    /** The ratio the filters are designed for; 0 before the first design. */
    double getRatio() const noexcept { return ratio; }
    /** Number of elliptic sections in the current design. */
    int getNumSections() const noexcept { return sections.size(); }
    /** Total order of the current elliptic design. */
    int getFilterOrder() const noexcept;
    /** Cutoff of the current design in Hz at the nominal 48 kHz, 0 before the first design. */
    float getCutoffAtNominalRate() const noexcept { return cutoffHz; }

    double ratio = 0.0;
    int readPosition = 0;
    juce::Array<float> inputWork, outputWork;
    bool filterEnabled = true;
    int sampleIndexA = -1;
    float sampleValueA = 0.0f;
    int sampleIndexB = -1;
    float sampleValueB = 0.0f;
    juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>> sections;
    juce::OwnedArray<juce::dsp::IIR::Filter<float>> sectionFilters;
    juce::OwnedArray<juce::dsp::StateVariableTPTFilter<float>> smoothingFilters;

    static constexpr double nominalRate = 48000.0;

private:
    /** Takes the ratio and sets the smoothing filters for it; false when it is within 5 % of the current one. */
    bool takeRatio (float newRatio) noexcept;
    float smooth (float x) noexcept;
    /** Runs the smoothing filters from rest over the output that reading at `speed` up to
        `position` would have given, so they go on from the signal as it is. */
    void primeSmoothing (const float* source, int sourceLength, double position, float speed) noexcept;
    void stepInputTo (const float* source, int sourceLength, int target, int direction) noexcept;

    float cutoffHz = 0.0f;
    /** The filters' memory is of the signal just read (not stale from a jump or a stretch read
        without them), and the pair holds filtered input samples. */
    bool primed = false, pairFiltered = false;
    /** Nothing was read since construction or reset(). */
    bool fresh = true;
    /** How much of the filtered signal the output holds, 0..1: it moves by 1 / mixLength a sample. */
    float filterMix = 0.0f;
    /** Samples the filters are run over to take up the signal, and that filtering fades over. */
    static constexpr int primeLength = 64, mixLength = 32;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleResampler)
};

/** The small stereo resampler of the engine and the effects: a pair of first-order low-passes
    whose cutoff follows a rate ratio, a whole-buffer stretch by linear interpolation, and the
    modulated circular read of the delay-line effects with a fade-in after read-head jumps. */
class LiveResampler
{
public:
    LiveResampler();
    ~LiveResampler();

    /** Stores the sample rate (Hz) and sets the filters to pass audio unchanged; 0 only clears the read fraction. */
    void prepareToPlay (int newSampleRate);

    /** Sets both filters for `newRatio` input samples per output sample, in place: never allocates. */
    void refreshCoefficients (float newRatio);

    /** Clears the read fraction, the interpolation memory and both filter states. */
    void resetFilters() noexcept;

    /** Runs `numSamples` of `data` in place through the filter of `channel` (0 or 1). */
    void filterChannel (int channel, float* data, int numSamples) noexcept;

    /** Fills `dest` at its length with `source` stretched to that length; may filter `source` in place. */
    void resampleBufferNewPlaySpeed (juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& dest);

    /** Fills the first `numSamples` of `dest` by reading `circular` from `startPosition` with per-sample `increments`. */
    void resampleFromCircularBuffer (juce::AudioBuffer<float>& circular, juce::AudioBuffer<float>& dest,
                                     const float* increments, float startPosition, int numSamples) noexcept;

    /** Current coefficients, normalised: b0, b1, a1. */
    std::array<float, 3> getCoefficients() const noexcept;

    float readFraction = 0.0f;
    float ratio = 1.0f;
    float sampleRate = 0.0f;
    float gain = 0.0f;
    /** Output indices of the last circular read where the increment jumped; at most maxJumpPositions entries. */
    juce::Array<float> jumpPositions;
    bool filterEnabled = true;
    std::array<std::array<float, 2>, 2> channelPairs {};
    juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>> coefficients;
    std::array<juce::dsp::IIR::Filter<float>, 2> filters;

    static constexpr int maxJumpPositions = 256;
    static constexpr float jumpThreshold = 64.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveResampler)
};
