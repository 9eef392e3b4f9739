#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <atomic>

/** The peak limiter that effects place at the end of their processing: it holds the peak of
    the mean of |L| and |R| for a while, turns the held level's excess over the threshold into a
    target gain and ramps the gain towards it linearly, over the attack length while it falls and
    the release length while it rises. A change of direction restarts the ramp from the gain
    applied last.

    The settings are written by the owner or a control strip on another thread and read by the
    audio thread once per sample: relaxed atomics. The applied gain is published the same way for
    displays. Only channels 0 and 1 are touched. */
class SimpleLimiter : public juce::ChangeBroadcaster
{
public:
    SimpleLimiter() = default;
    ~SimpleLimiter() override = default;

    /** Limits channels 0 and 1 in place; nothing while disabled or for an empty block. Audio
        thread; allocates nothing. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    /** Writes "useLimiter", "limThreshold", "limAtt" and "limRel" on the tree. */
    void saveScene (juce::ValueTree scene) const;
    /** Reads the four keys (defaults true, -6, 250, 10000), then sends a change message so an
        attached control refreshes. Any thread but the audio one. */
    void loadScene (juce::ValueTree scene);

    std::atomic<bool> enabled { true };
    /** Ramp lengths in samples of the owner's rate. */
    std::atomic<float> attackLength { 100.0f }, releaseLength { 10000.0f };
    /** dB above which the gain falls. */
    std::atomic<float> threshold { -6.0f };
    /** Samples a peak is held. */
    std::atomic<int> holdLength { 50 };
    /** The gain applied to the last sample, for displays. */
    std::atomic<float> currentGain { 1.0f };

private:
    /** The settings as one block reads them. */
    struct Settings
    {
        float threshold;
        int hold;
        float attack, release;
    };
    /** Replaces a run of detector levels in dB by the levels the peak hold keeps. */
    void holdLevels (float* levels, int n, const Settings& settings) noexcept;
    /** The gain for one sample's target gain, after the gain applied last. */
    float nextGain (float target, float applied, const Settings& settings) noexcept;
    /** With every target of a run at 1: true, with the state nextGain would leave, when the
        gain stays exactly 1 throughout; false (and no change) otherwise. */
    bool stayAtUnity (float applied, const Settings& settings) noexcept;

    float rampCurrent = 0.0f, rampTarget = 0.0f, rampStep = 0.0f;
    int rampRemaining = 0, rampLength = 0;
    bool falling = true;
    /** A fresh limiter holds silence, so its first quiet block passes as it is. */
    float heldLevel = -100.0f;
    int holdCounter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleLimiter)
};
