#pragma once

#include "effects/dynamics/SimpleLimiter.h"
#include "framework/InternalPlugin.h"
#include "framework/KnobGlide.h"

/** "Limiter" (type 16): one output peak limiter driven by "Threshold", "Attack" and "Release",
    with "PreGain" before it and "PostGain" after it, each ramped across the block. The hold is
    always half the attack. The scene holds the limiter's four keys; the parameters travel with
    the host state. */
class LimiterProcessor : public InternalPlugin
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE limiterType = 16;
    /** Parameter indices. */
    enum ParamIndex
    {
        preGainIndex,
        thresholdIndex,
        attackIndex,
        releaseIndex,
        postGainIndex,
        numParams
    };

    /** The limiter's lengths in samples for times in ms at a rate. */
    struct Lengths
    {
        float attack = 0.0f, release = 0.0f;
        int hold = 0;
    };
    /** Attack and release in samples (float, through double), the hold half the attack, truncated. Pure. */
    static Lengths lengthsFor (float attackMs, float releaseMs, double sampleRate) noexcept;

    /** Any thread but the audio one. */
    LimiterProcessor();
    ~LimiterProcessor() override;

    /** "Limiter". */
    const juce::String getName() const override;
    void releaseResources() override {}
    bool hasEditor() const override { return true; }
    /** Two in, two out at the rate and block; the gain ramps start at their targets. Preparing thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Nothing while "Enabled" is 0; else the settings from the parameters, then PreGain,
        the limiter and PostGain. Audio thread; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A new LimiterUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** The limiter's four keys. */
    void loadScene (juce::ValueTree scene) override;
    void saveScene (juce::ValueTree scene) override;

    /** The parameter at an index of ParamIndex. */
    MidiParam& param (ParamIndex index) { return *params[(int) index]; }

    SimpleLimiter limiter;

private:
    /** The gains glide to the knobs: a jump of "Pre" would otherwise outrun the limiter's attack. */
    KnobGlide::Ramp preGain { 1.0f }, postGain { 1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterProcessor)
};
