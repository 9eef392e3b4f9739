#pragma once

#include "effects/eq/MultiBandEQProcessor.h"
#include "effects/time/ConvolutionProcessor.h"
#include "framework/KnobGlide.h"

/** "Hallmoth" (type 39), the convolution reverb: on a private copy of the block the impulse
    tester convolves with the preset's room, a pre-delay line delays the result, the
    multi-band equaliser shapes it and the compressor controls it; "Mix" blends it with the dry
    block and the output strip's "Volume" ("Out") sets the level. A non-finite sample silences
    the block and resets every stage; an output level above 2.0 raises the feedback flag, which
    silences the effect until the editor clears it. */
class HallmothProcessor : public InternalPlugin
{
public:
    /** Message thread (the preset load is posted to it otherwise). */
    HallmothProcessor();
    ~HallmothProcessor() override;

    /** "Hallmoth". */
    const juce::String getName() const override;
    void releaseResources() override {}
    bool hasEditor() const override { return true; }
    /** Takes the head, null included, and hands it to every embedded effect. */
    void setPlayHead (juce::AudioPlayHead* head) override;
    /** Host's preparing thread: sizes every buffer for the block and prepares the stages. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Audio thread; allocates nothing and never waits (HallmothProcessorAudio.cpp). */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** Queues the upload of the room in use when it is the preset's asset or a file the user
        chose; the answer becomes the asset's metadata on arrival. Never waits. */
    void uploadAssets (bool) override;
    /** A new HallmothUI; the caller owns it. */
    juce::Component* createNativeUI() override;
    /** Load-save thread: the preset's asset becomes the room; the equaliser's state is read. */
    void loadScene (juce::ValueTree scene) override;
    /** Writes "convFile" and the equaliser's state beside what the base wrote. */
    void saveScene (juce::ValueTree scene) override;
    /** Message thread: an upload's answer is merged into the asset's metadata. */
    void API_InfoFinished (API_Adaptor::Response response) override;

    /** Message thread: loads a file the user chose as the room; it may be uploaded later. */
    void loadUserImpulse (const juce::File& file);
    /** The pre-delay in whole samples at the instance's rate, a fraction rounding up. */
    int getPreDelaySamples() const noexcept;
    /** The pre-delay line's length in samples. */
    int getPreDelayLength() const noexcept { return preDelayLine.getNumSamples(); }

    static constexpr INTERNAL_PLUGIN_TYPE hallmothType = 39;
    /** The compressor's type number: built by the factory once that effect exists. */
    static constexpr INTERNAL_PLUGIN_TYPE compressorType = 40;

    MultiBandEQProcessor equaliser;
    /** Null until the factory builds compressors; the stage is skipped meanwhile. */
    std::unique_ptr<InternalPlugin> compressor;
    ConvolutionProcessor impulseTester;

    /** Raised by the audio thread when an output level passes 2.0; cleared by the editor. */
    std::atomic<bool> feedbackDetected { false };
    /** Per-channel output levels of the last block; written by the audio thread. */
    std::atomic<float> outputLevels[2] = { 0.0f, 0.0f };
    /** The level above which the output counts as feedback. */
    static constexpr float feedbackLevel = 2.0f;

private:
    void holdCompressorPostGain();
    // Block steps (HallmothProcessorAudio.cpp).
    void delayWet (int n) noexcept;
    void mixWet (juce::AudioBuffer<float>& buffer, int n) noexcept;
    void followLevels (const juce::AudioBuffer<float>& buffer, int n) noexcept;
    bool guardAgainstInvalidSamples (juce::AudioBuffer<float>& buffer, int n) noexcept;

    juce::AudioBuffer<float> wetBuffer;
    /** The wet share "Mix" asks for, gliding there so that a jump does not click. */
    KnobGlide::Ramp wetShare { 0.0f };
    juce::AudioBuffer<float> preDelayLine;
    int preDelayWrite = 0;
    int preparedBlock = 0;
    /** The file the user last chose as the room; only it or the asset is ever uploaded. */
    juce::String userChosenImpulse;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HallmothProcessor)
};
