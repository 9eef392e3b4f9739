#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The reverb's engine: juce::Reverb's FreeVerb network (8 damped combs in parallel, then 4
    all-passes in series per channel), with its tuning, parameters, 10 ms smoothing and freeze, and
    the very same float results, sample for sample. It only does the work in another order: the four
    combs of a group run side by side in SIMD lanes, a line's position wraps by comparison once per
    stretch instead of by division per sample, the all-passes run along time (what a line gives
    back was written at least one line length earlier), and settled smoothers cost nothing per sample.
    Setting the rate allocates; processing never does. One thread at a time. */
class ReverbEngine
{
public:
    using Parameters = juce::Reverb::Parameters;

    ReverbEngine();

    const Parameters& getParameters() const noexcept { return parameters; }
    /** New targets; levels, damping and room size glide over 10 ms (freeze's input gain jumps). */
    void setParameters (const Parameters& newParameters) noexcept;
    /** Tunes and clears the lines for the rate and ends any glide. Allocates: not the audio thread. */
    void setSampleRate (double sampleRate);
    /** Silences the lines. */
    void reset() noexcept;

    void processStereo (float* left, float* right, int numSamples) noexcept;
    /** The left half of the network only; the right one keeps its state. */
    void processMono (float* samples, int numSamples) noexcept;

    /** A circular line: read at pos, then written there. */
    struct Line
    {
        float* data = nullptr;
        int size = 0;
        int pos = 0;
    };

    static constexpr int numCombs = 8, numAllPasses = 4;
    /** Samples handled per pass; the scratch lives on the stack. */
    static constexpr int stretch = 128;

private:
    template <int numChannels>
    void process (float* const* channels, int numSamples) noexcept;
    template <int numChannels>
    void processStretch (float* const* channels, int numSamples) noexcept;
    void updateDamping() noexcept;

    Parameters parameters;
    float gain = 0.0f;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;

    std::vector<float> memory;
    Line comb[2][numCombs], allPass[2][numAllPasses];
    alignas (16) float combLast[2][numCombs] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbEngine)
};
