#pragma once

#include "effects/time/LfoDrivenEffect.h"

/** "Tremolo" (type 37): each channel times a gain its LFO sweeps, 1 - depth x (1 - wave) / 2, so
    unity at depth 0 and 0..1 at full depth; "Mix" blends it with the dry input. */
class TremoloProcessor : public LfoDrivenEffect
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE typeCode = 37;
    /** Parameter indices. */
    enum Index
    {
        mixIndex = 0,
        depthIndex,
        freqIndex,
        warpIndex
    };

    /** Any thread. */
    TremoloProcessor();
    ~TremoloProcessor() override;

    /** "Tremolo". */
    const juce::String getName() const override;
    /** Prepares the LFO. Not the audio thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Multiplies channel k by gain k of the LFO. Audio thread; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A new TremoloUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TremoloProcessor)
};
