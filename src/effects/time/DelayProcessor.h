#pragma once

#include "effects/eq/AutoFilterProcessor.h"
#include "parameters/ValueCache.h"
#include <functional>

/** The "Delay" (type 4): two echo lines in parallel on the same input, each with its level,
    feedback, tempo-synced time and offset, pan, and a band-pass filter swept by an LFO of the
    Delay's own. Each repeat is fed back unfiltered and passes its line's filter once on the
    way out. The Delay mixes dry and wet itself; the base's "Mix" stays fully wet. */
class DelayProcessor : public InternalPlugin
{
public:
    /** One echo line. Its buffers are sized in prepare; the audio thread never resizes them.
        The line's output is the mean of its two channels (both pan gains apply to it), and
        everything up to its filter is linear and the same for both: so the line holds that
        mean alone, which halves its memory traffic. */
    struct DelayLine
    {
        DelayLine();

        AutoFilterProcessor filter;
        float previousFeedback = 0.0f;
        /** The time and offset the knobs ask for; those the line reads at (a crossfade's
            destination); and those a crossfade leaves. */
        double delaySamples = 1000.0, offsetSamples = 0.0, previousDelaySamples = 1000.0, previousOffsetSamples = 0.0;
        double fadeFromDelaySamples = 0.0, fadeFromOffsetSamples = 0.0;
        /** How far the crossfade has come, in samples; it is over at fadeLength. */
        int fadeDone = 0, fadeLength = 0;
        juce::AudioBuffer<float> delayBuffer { 1, 10240 };
        juce::AudioBuffer<float> scratchBuffer { 1, 512 };
        double writePosition = 0.0;
        double previousLeftGain = 0.0, previousRightGain = 0.0;
        /** False until the line's first audible block: there is no earlier time to fade from,
            and the construction value would read the block just written. */
        bool timeKnown = false;
        /** The line's gain and its pan gains, computed when "Gain" or "Pan" moves. Audio thread. */
        ValueCache<double> gain;
        ValueCache<std::pair<double, double>> pan;
    };

    /** Message thread. */
    DelayProcessor();
    ~DelayProcessor() override;

    /** "Delay". */
    const juce::String getName() const override;
    void releaseResources() override {}
    /** The 10 s of the lines. */
    double getTailLengthSeconds() const override;
    /** Takes the head, null included, and hands it to both line filters. */
    void setPlayHead (juce::AudioPlayHead* head) override;
    /** Host's preparing thread: 10 s lines at the rate (kept when the length stays), scratch
        buffers of one block, and the line filters. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Audio thread; allocates nothing and never waits (DelayProcessorAudio.cpp). */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A new DelayUI; the caller owns it. */
    juce::Component* createNativeUI() override;
    /** Load-save thread: the filters, legacy "Mix" and ranges, and the LFO routing. */
    void loadScene (juce::ValueTree scene) override;
    /** Writes each line filter's state as "filter0" and "filter1". */
    void saveScene (juce::ValueTree scene) override;
    /** Message thread: forwards the line filters' changes to the editors. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** A time or offset value in its units as samples at a rate: "meas" follows the shared play
        head's tempo and numerator (120 bpm and 4 beats when it gives none), "Hz" is a period,
        "sec" seconds, anything else milliseconds. Any thread. */
    static double toSamples (float value, const juce::String& units, const juce::AudioPlayHead::PositionInfo& transport,
                             double sampleRate) noexcept;
    /** Left and right gains of a normalised pan position: -3 dB each at the centre, 0 / -24 dB
        at the sides. */
    static std::pair<double, double> panGains (float normalisedPan) noexcept;

    /** The wall clock the pause detection reads, in ms; tests set their own. */
    std::function<juce::int64()> clock { [] { return juce::Time::currentTimeMillis(); } };

    static constexpr INTERNAL_PLUGIN_TYPE delayType = 4;
    static constexpr int numLines = 2;
    static constexpr int paramsPerLine = 12;
    /** Index of line `line` (0, 1)'s parameter k. */
    static constexpr int lineParam (int line, int k) noexcept { return 3 + paramsPerLine * line + k; }
    enum LineParam : int
    {
        gainK = 0,
        feedbackK,
        timeK,
        offsetK,
        panK,
        sweepK,
        resK,
        filterGainK,
        lfoFreqK,
        lfoAmtK,
        lfoSkewK,
        lfoOffsetK
    };

    juce::OwnedArray<DelayLine> lines;
    juce::int64 lastBlockTimeMs = 0;
    float previousDryGain = 0.0f;

private:
    void makeLine (int line);
    void setLfoRouting();
    static double gainOf (float dB) noexcept { return dB > -100.0f ? std::pow (10.0, dB / 20.0) : 0.0; }
    float valueOf (int index) const noexcept;

    // Block steps (DelayProcessorAudio.cpp).
    void computeTimes (int n) noexcept;
    void clearAfterPause() noexcept;
    void writeInput (const juce::AudioBuffer<float>& buffer, int n) noexcept;
    void applyDry (juce::AudioBuffer<float>& buffer, int n) noexcept;
    void runLine (DelayLine& line, int index, double wetGain, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int n) noexcept;

    /** Copies n samples into a circular buffer from pos, wrapping once, with a gain ramp; adds when `add`. */
    static void writeCircular (juce::AudioBuffer<float>& ring, int pos, const juce::AudioBuffer<float>& src, int n, float g0, float g1,
                               bool add) noexcept;
    /** Reads n samples from a circular buffer from pos into dest, wrapping once, with a gain ramp; adds when `add`. */
    static void readCircular (const juce::AudioBuffer<float>& ring, int pos, juce::AudioBuffer<float>& dest, int n, float g0, float g1,
                              bool add) noexcept;

    int preparedBlock = 512;
    /** The mean of the block's input channels, which every line takes. Sized in prepare. */
    juce::AudioBuffer<float> inputMean { 1, 512 };
    /** "Dry" and "Wet" as gains, computed when they move. Audio thread. */
    ValueCache<double> dryLevel, wetLevel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayProcessor)
};
