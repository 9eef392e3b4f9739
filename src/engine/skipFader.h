#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** Removes the click of a jump in played audio: the old material's next few milliseconds
    are captured as a tail falling to silence, mixed into the output while the new
    material fades in from -80 dB. Audio-thread only; allocates only in setFadeLength. */
class SkipFader
{
public:
    SkipFader();

    /** Sets the longest tail, resizing the ring to ten tails, or more where blocks of up to
        maxBlockSize samples need it (a tail may start anywhere in a block); call from prepare. */
    void setFadeLength (int samples, int maxBlockSize = 0);

    /** Captures the tail at a jump from `position` in `source` (moving `rate` source samples per
        output sample) landing `offset` samples into the next block, and restarts the fade-in. */
    void addFade (double position, const juce::AudioBuffer<float>& source, float rate, float unused, int offset) noexcept;

    /** Lays a tail its caller has shaped itself (the first `numSamples` samples of `tail`)
        into the ring from `offset` samples into the next block, and restarts the fade-in unless
        told not to: a tail that crosses over into the new material leaves it at its level. */
    void addShapedTail (const juce::AudioBuffer<float>& tail, int numSamples, int offset, bool restartFadeIn = true) noexcept;

    /** Fades the block in and adds the pending tails: one call per stretch after a jump. */
    void processFades (juce::dsp::AudioBlock<float> block) noexcept;

    /** Adds the pending tails to the buffer without the fade-in. */
    void processFades (juce::AudioBuffer<float>& buffer) noexcept;

    int getFadeLength() const noexcept { return fadeLength; }
    int getRingLength() const noexcept { return fadeBuffer.getNumSamples(); }

private:
    void mixTails (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void makeGainTables();
    /** Notes a tail of `count` samples laid `offset` samples after the read position. */
    void markPending (int offset, int count) noexcept;
    /** Moves the read position on by `numSamples` that have been mixed and cleared. */
    void advance (int numSamples) noexcept;

    juce::AudioBuffer<float> fadeBuffer;
    int fadePosition = 0;
    // Ring samples from the read position on that may still hold a tail; past them the ring is
    // all zero, so a player that has not jumped for a while mixes nothing.
    int pendingSamples = 0;
    int fadeLength = 2000;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> fadeInGain;
    // Both fades' gains for a whole tail, worked out once per fade length: the tail's falling
    // gain by sample, and the fade-in's gain by step (every fade-in takes the same steps).
    std::vector<float> tailGains, fadeInGains;
    int fadeInStep = 0;

    JUCE_LEAK_DETECTOR (SkipFader)
};
