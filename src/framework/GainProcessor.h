#pragma once

#include "framework/InternalPlugin.h"
#include "framework/KnobGlide.h"

/** The smallest internal effect: one "Gain" knob in decibels (-100 to +24, 0 dB at the
    centre), applied to every channel, gliding linearly to each new setting. */
class GainProcessor : public InternalPlugin
{
public:
    /** Builds the effect with stereo "In" and "Out" and its one parameter. */
    GainProcessor();
    ~GainProcessor() override;

    /** "Gain". */
    const juce::String getName() const override;
    /** Gives the glide its length at the rate; it carries on from the last gain. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Glides the gain from the previous block's towards the parameter's. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** The effect's editor component; the caller owns it. */
    juce::Component* createNativeUI() override;

    /** Linear gain of a level in dB: exactly 0 at or below -100 dB and for NaN. */
    static double targetGainFor (float dB) noexcept;

    /** The effect's type number. */
    static constexpr INTERNAL_PLUGIN_TYPE gainType = 43;

    /** The linear gain applied at the end of the last block. */
    double lastGain = 0.0;

private:
    /** The gain on its way to the parameter's. Audio thread. */
    KnobGlide::Ramp glide { 0.0f };
    /** The glide's length, kept until the first block since preparing has passed. */
    int glideLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainProcessor)
};
