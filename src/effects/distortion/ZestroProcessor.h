#pragma once

#include "effects/dynamics/CompressorProcessor.h"
#include "effects/eq/GraphicEQProcessor.h"

#include <juce_dsp/juce_dsp.h>

/** "Zestro" (type 41): the embedded graphic equaliser, then, with "Use Limiter", a normalised
    tanh followed by a clamped cubic soft clip, then, with "Filter Mix", an 8 kHz low-pass.
    Its compressor is built, prepared and saved but never runs; its "Mix" is shown but inert
    (the constructor sets "Enabled" to 0, which the base's dry/wet mix would read as bypass). */
class ZestroProcessor : public InternalPlugin
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE typeCode = 41;
    /** Parameter indices; the equaliser's band gains follow from firstBandIndex. */
    enum Index
    {
        enabledIndex = 0,
        mixIndex,
        limiterIndex,
        qIndex,
        filterIndex,
        firstBandIndex
    };

    /** Message thread (the factory). */
    ZestroProcessor();
    ~ZestroProcessor() override;

    /** "Zestro". */
    const juce::String getName() const override;
    void releaseResources() override {}
    bool hasEditor() const override { return true; }
    /** Takes the head, null included, and hands it to the equaliser and the compressor. */
    void setPlayHead (juce::AudioPlayHead* head) override;
    /** Sizes the work buffer, prepares the embedded effects and designs the low-passes. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Audio thread; allocates, locks and waits on nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A new ZestroProcessorUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** The equaliser's state into the "equaliser" child, the compressor's into "compressor". */
    void saveScene (juce::ValueTree scene) override;
    /** Each embedded state from its child. */
    void loadScene (juce::ValueTree scene) override;

    /** The saturation stage: k tanh(x) with k = 1 / tanh(1), then 1.5 (y - y^3 / 3) held to -1..1. */
    static float saturate (float x) noexcept;

    GraphicEQProcessor graphicEqualiser { 0 };
    CompressorProcessor compressor;

private:
    /** When the block holds a NaN or an infinity: every filter starts again from silence and
        the block is silenced. Audio thread. */
    bool restartOnInvalidSamples (juce::AudioBuffer<float>& buffer, int n) noexcept;

    using LowPass = juce::dsp::IIR::Filter<float>;

    juce::AudioBuffer<float> workBuffer { 2, 512 };
    LowPass lowPassLeft, lowPassRight;
    /** Set once the low-passes have coefficients: before that the filter stage does nothing. */
    bool lowPassReady = false;
    int preparedBlock = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZestroProcessor)
};
