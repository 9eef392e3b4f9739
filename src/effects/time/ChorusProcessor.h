#pragma once

#include "effects/time/LfoDrivenEffect.h"
#include "effects/time/ModulatedDelayLine.h"

/** "Chorus" (type 15): the input and a copy read from a one-second line at a delay its LFO
    sweeps between 0 and twice "Delay" x "Depth", 0.7 of each; "Mix" blends the result with the
    dry input. The ring modulator embeds one and addresses its parameters by index. */
class ChorusProcessor : public LfoDrivenEffect
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE typeCode = 15;
    /** Parameter indices. */
    enum Index
    {
        mixIndex = 0,
        freqIndex,
        delayIndex,
        depthIndex,
        stereoIndex
    };

    /** Any thread. */
    ChorusProcessor();
    ~ChorusProcessor() override;

    /** "Chorus". */
    const juce::String getName() const override;
    /** Sizes the line (one second), the wet block and the LFO. Not the audio thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Writes the block, sweeps and reads the line, outputs 0.7 x (input + delayed). Disabled: the
        block passes untouched. Audio thread; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** "Stereo" sets the LFO generator's stereo flag; nothing else. */
    void parameterValueChanged (int index, float value) override;
    /** A new ChorusUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** The LFO's scene, then "Depth" gets its 0..100 % range back. */
    void loadScene (juce::ValueTree tree) override;

    ModulatedDelayLine line;

private:
    juce::AudioBuffer<float> wet { 2, 512 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChorusProcessor)
};
