#pragma once

#include "effects/eq/AutoFilterProcessor.h"
#include "effects/eq/LockFreeQueue.h"
#include "effects/time/ChorusProcessor.h"
#include "effects/time/EmbeddedScene.h"
#include "effects/time/FlangerProcessor.h"
#include "effects/time/LfoDrivenEffect.h"

/** "RingMod" (type 35): the input times twice its carrier (the embedded LFO, tempo-synced,
    -6 dB), then, each only while switched on and blended by its own "Mix", an embedded flanger,
    chorus and auto-filter; "Mix" blends the result with the dry input. The carrier plus the output
    feeds the editor's circle scope. */
class RingModProcessor : public LfoDrivenEffect
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE typeCode = 35;
    /** Parameter indices. */
    enum Index
    {
        enabledIndex = 0,
        mixIndex,
        freqIndex,
        warpIndex,
        phaseIndex,
        toneIndex,
        toneDepthIndex,
        flangerEnableIndex,
        flangerMixIndex,
        flangerFreqIndex,
        flangerFeedbackIndex,
        chorusEnableIndex,
        chorusMixIndex,
        chorusFreqIndex,
        chorusDepthIndex,
        filterEnableIndex,
        filterMixIndex,
        filterFreqIndex,
        filterResIndex
    };

    /** Any thread. */
    RingModProcessor();
    ~RingModProcessor() override;

    /** "RingMod". */
    const juce::String getName() const override;
    /** Hands the play head to the carrier and every stage. */
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    /** Prepares the carrier, the stages and the work buffers. Not the audio thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Carrier x input x 2, then the switched-on stages, then the scope feed. Audio thread;
        allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A new RingModUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** The carrier's whole state, the flanger's and chorus's LFO settings under "flanger" and
        "chorus", the filter's keys. */
    void saveScene (juce::ValueTree tree) override;
    /** The reverse of saveScene; a scene with only a shared "WaveGenProcessor" child gives it to
        both the flanger and the chorus. Tells the editor. */
    void loadScene (juce::ValueTree tree) override;

    AutoFilterProcessor filter;
    FlangerProcessor flanger;
    ChorusProcessor chorus;
    /** The carrier plus the output, every 16th sample, for the circle scope. Made here and never replaced. */
    LockFreeQueue::Ptr scopeQueue;
    int scopePhase = 0;

private:
    void configureCarrier();
    void runStage (InternalPlugin& stage, int n, juce::MidiBuffer& midi) noexcept;

    juce::AudioBuffer<float> work { 2, 512 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RingModProcessor)
};
