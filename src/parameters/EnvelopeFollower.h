#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <vector>

/** Follows the level of a stereo signal: per sample in dB, mapped from an input range onto 0..1,
    held at its maximum over a short window, then smoothed with separate attack and release times
    and reshaped by separate attack and release curves. One value per block comes out. */
class EnvelopeFollower
{
public:
    /** Per-block settings, read in user units. */
    struct Settings
    {
        float attackMs = 108.5f;
        float releaseMs = 500.0f;
        float attackSlopePercent = 0.0f;
        float releaseSlopePercent = 0.0f;
        double sampleRate = 44100.0;
    };

    /** Longest hold the window is sized for: 100 ms at 192 kHz, allocated once here. */
    static constexpr int maxHoldSamples = 19200;

    EnvelopeFollower();

    /** Asks for a hold of the given length; the audio thread takes it at its next block.
        Never less than one sample, never more than the window holds. */
    void setHold (float holdMs, double sampleRate) noexcept;

    /** Sets the input range in dB that maps onto 0..1; a minimum above the maximum is raised to it. */
    void setRange (float minDb, float maxDb) noexcept;

    /** Follows one block and returns the shaped level (0..1). Allocates nothing. */
    float process (const juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept;

    /** Curve exponent of a slope in percent: +100 % gives 2, -100 % gives 0.5, 0 gives 1. */
    static float slopeExponent (float percent) noexcept;

    /** Input level (dB) mapped onto 0..1 by the range; a range of no width becomes a threshold. */
    float mapLevel (float db) const noexcept;

    float getShapedLevel() const noexcept { return shapedLevel.load(); }
    float getHeldLevel() const noexcept { return heldLevel.load(); }
    float getInputPeak() const noexcept { return inputPeak.load(); }
    int getHoldLength() const noexcept { return requestedHoldLength.load(); }

    std::atomic<float> envRangeMin { -60.0f }, envRangeMax { 0.0f };

private:
    juce::SmoothedValue<float> smoother { 0.0f };
    std::atomic<float> inputPeak { 0.0f }, heldLevel { 0.0f }, shapedLevel { 0.0f };
    bool attacking = true;

    std::vector<float> holdWindow;
    int holdWritePos = 0;
    int holdLength = 1;
    std::atomic<int> requestedHoldLength { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeFollower)
};
