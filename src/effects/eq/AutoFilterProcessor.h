#pragma once

#include "effects/eq/FFTProcessor.h"
#include "effects/eq/FilterBand.h"
#include "framework/InternalPlugin.h"
#include "parameters/DeferredNotifier.h"
#include "parameters/ValueCache.h"

class WaveGenAutomator;

/** "AutoFilter" (type 2): one FilterBand of any of its eight kinds and four orders whose cutoff,
    resonance and gain glide over 50 ms, a built-in LFO modulator on "Freq", and an analyser fed
    with the output for the filter view. Parameter indices 0..8 are what embedders re-expose.

    Threads: the audio thread glides and designs (moveFilter's work); other threads only ask
    for a design. Type and order change off the audio thread (rebuildFilter), which is also the
    only place the "Res" range and the "Gain" enabling change. */
class AutoFilterProcessor : public InternalPlugin,
                            private DeferredNotifier::Client
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE typeCode = 2;
    /** Parameter indices. */
    enum Index
    {
        enabledIndex = 0,
        mixIndex,
        freqIndex,
        resIndex,
        gainIndex,
        lfoFreqIndex,
        lfoAmpIndex,
        lfoWarpIndex,
        lfoPhaseIndex
    };
    static constexpr int maxStages = FilterBand::maxStages;
    /** The kinds `filterType` takes; 7 and 8 are designed alike. */
    enum FilterType : int
    {
        lowPass = FilterBand::lowPass,
        highPass,
        bandPass,
        notch,
        lowShelf,
        highShelf,
        peak,
        peak2
    };

    /** Any thread but the audio one. */
    AutoFilterProcessor();
    ~AutoFilterProcessor() override;

    /** "AutoFilter". */
    const juce::String getName() const override;
    bool hasEditor() const override { return true; }
    void releaseResources() override {}
    void reset() override {}
    /** The play head, null included, becomes the effect's and its analyser's. */
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    /** Sets the 50 ms glides and prepares the analyser. Not the audio thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Glides towards the parameters' values, designs while gliding, filters the block and feeds
        the analyser. Audio thread; allocates nothing, never waits. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** "Res" and "Gain" ask for a design at the next block. Any thread; lock-free. */
    void parameterValueChanged (int index, float value) override;
    /** A new AutoFilterUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** "filterType" and "order". */
    void saveScene (juce::ValueTree tree) override;
    /** "filterType" (outside 1..8 gives 1), "order" (held to 1..8), an optional "LFO" child. */
    void loadScene (juce::ValueTree tree) override;

    /** Asks the audio thread for a design from its current smoothed values at its next block.
        Any thread; lock-free. */
    void moveFilter() noexcept;
    /** Makes the type valid, fits the "Res" range and the "Gain" enabling to type and order and
        asks for a design. Any thread but the audio one. */
    void rebuildFilter();
    /** Recomputes the band's responseCurve (negated dB) for a view of the given width when the
        band changed; the path is cleared and a change message sent from the deferred notifier.
        Message thread. */
    void refreshResponseCurve (int width);

    MidiParam& getFreqParam() noexcept { return *getControlParameter (freqIndex); }
    MidiParam& getResParam() noexcept { return *getControlParameter (resIndex); }
    MidiParam& getGainParam() noexcept { return *getControlParameter (gainIndex); }

    FilterBand band;
    FFTProcessor analyser;
    /** The band's type and order, under the names embedders use. */
    std::atomic<int>& filterType = band.filterType;
    std::atomic<int>& order = band.order;
    /** The built-in LFO on "Freq". */
    WaveGenAutomator* lfo = nullptr;

private:
    void handleDeferredWork() override;
    /** Audio thread: new targets from the parameters, glided by n samples. */
    void followParameters (int n) noexcept;
    /** Audio thread: designs from the smoothed values. */
    void designFromSmoothedValues() noexcept;
    /** Audio thread: the base's dry copy passes the all-pass stages when it will be mixed in. */
    void phaseAlignDry() noexcept;

    std::atomic<bool> designRequested { true };
    /** "Gain" as a factor, computed when it moves. Audio thread. */
    ValueCache<float> gainOfDb;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoFilterProcessor)
};
