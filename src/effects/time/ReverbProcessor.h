#pragma once

#include "effects/eq/AutoFilterProcessor.h"
#include "effects/time/ReverbEngine.h"
#include "framework/InternalPlugin.h"

class WaveGenAutomator;

/** "Reverb" (type 10): the reverb engine (ReverbEngine: juce::Reverb's network, sample for sample
    the same output at a fraction of its cost; fully wet, tuned for the prepared rate), then the
    embedded auto-filter (blended by its own "Mix", its cutoff swept by the reverb's LFO), then a
    pre-delay; half of that is added to the input, and "Mix" blends the result with the dry input.
    A block holding a non-finite sample plays silence and clears the reverb's state. */
class ReverbProcessor : public InternalPlugin
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE typeCode = 10;
    /** Parameter indices. */
    enum Index
    {
        mixIndex = 0,
        preDelayIndex,
        sizeIndex,
        dampingIndex,
        widthIndex,
        freezeIndex,
        filterEnabledIndex,
        filterMixIndex,
        filterFreqIndex,
        filterResIndex,
        filterGainIndex,
        lfoFreqIndex,
        lfoAmpIndex,
        lfoSkewIndex,
        lfoPhaseIndex
    };

    /** Any thread. */
    ReverbProcessor();
    ~ReverbProcessor() override;

    /** "Reverb". */
    const juce::String getName() const override;
    bool hasEditor() const override { return true; }
    void releaseResources() override {}
    /** Hands the play head to the filter as well. */
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    /** Tunes the engine for the rate, prepares the filter and sizes the buffers. Not the audio thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Engine, filter, pre-delay, then half of it added to the input. Audio thread; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** Records "Size", "Damping", "Width" and "Freeze" for the next block; any thread. */
    void parameterValueChanged (int index, float value) override;
    /** A new Reverb_Editor; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** The filter's whole state, beside the reverb's own entries. */
    void saveScene (juce::ValueTree tree) override;
    /** The filter's whole state. */
    void loadScene (juce::ValueTree tree) override;

    /** The pre-delay in samples at the prepared rate: a fraction rounds up. */
    int getPreDelaySamples() const noexcept;

    AutoFilterProcessor filter;
    /** The built-in LFO on "Filter Freq". */
    WaveGenAutomator* lfo = nullptr;

private:
    void takeEngineParameters() noexcept;
    /** A block holding a NaN or an infinity becomes silence and the reverb's state is cleared,
        so the next good block plays; true when that happened. Audio thread. */
    bool restartOnInvalidSamples (juce::AudioBuffer<float>& buffer, int n) noexcept;

    ReverbEngine reverb;
    juce::AudioBuffer<float> wetBuffer { 2, 512 };
    juce::AudioBuffer<float> preDelayBuffer { 2, 22050 };
    int preDelayWritePos = 0;
    int maxBlockSize = 512;

    /** Set by whichever thread changes a reverb parameter; the audio thread then hands the
        parameters to the engine at its next block start, and only then. */
    std::atomic<bool> engineDirty { true };
    ReverbEngine::Parameters applied;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbProcessor)
};
