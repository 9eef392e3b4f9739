#pragma once

#include "framework/InternalPlugin.h"

/** "Lumeth EQ", the ten-band parametric equaliser. Its bands do not exist yet: for now it is a
    pass-through processor with its own enable switch, which the compressor embeds as its
    detector equaliser and switches through a proxy. */
class LumethEQAP : public InternalPlugin
{
public:
    /** Builds the equaliser with stereo "In" and "Out". Any thread. */
    LumethEQAP();
    ~LumethEQAP() override;

    /** "Lumeth EQ". */
    const juce::String getName() const override;
    /** Nothing to size yet. Thread that prepares. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Leaves the block as it is. Audio thread. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** An empty component; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** Band keys are written beside the owner's own keys in the same tree; none exist yet. */
    void saveScene (juce::ValueTree scene) override;
    void loadScene (juce::ValueTree scene) override;

    /** The effect's type number. */
    static constexpr INTERNAL_PLUGIN_TYPE lumethType = 6;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumethEQAP)
};
