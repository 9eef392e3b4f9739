#pragma once

#include "framework/InternalPlugin.h"

/** The looper processor: the product that the host loads. Its players, parameters
    and editor grow here later; for now it passes audio through. */
class VarnockProcessor : public InternalPlugin
{
public:
    /** Builds the looper with stereo "In" and "Out" and registers its parameters. */
    VarnockProcessor();
    ~VarnockProcessor() override;

    /** "Varnock". */
    const juce::String getName() const override;
    /** Prepares the looper for playback. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Processes one block in place. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** The looper's own editor component; the caller owns it. */
    juce::Component* createNativeUI() override;

    /** The looper's type number. */
    static constexpr INTERNAL_PLUGIN_TYPE looperType = 30;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnockProcessor)
};
