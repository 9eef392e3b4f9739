#pragma once

#include "framework/InternalPlugin.h"

#include <array>

class WaveGenAutomator;

/** "AutoFilter" (type 2), in the form the effects that embed it need: one stereo cascade of
    1, 2, 4 or 8 biquads of one of eight types (1 low-pass, 2 high-pass, 3 band-pass, 4 notch,
    5 low shelf, 6 high shelf, 7/8 peak) whose cutoff, Q and gain glide over 50 ms, and a built-in
    LFO modulator on "Freq". Parameter indices 0..8 are what embedders re-expose. */
class AutoFilterProcessor : public InternalPlugin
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
    static constexpr int maxStages = 8;
    /** The kinds `filterType` takes; 7 and 8 are designed alike. */
    enum FilterType : int
    {
        lowPass = 1,
        highPass,
        bandPass,
        notch,
        lowShelf,
        highShelf,
        peak,
        peak2
    };

    /** Any thread. */
    AutoFilterProcessor();
    ~AutoFilterProcessor() override;

    /** "AutoFilter". */
    const juce::String getName() const override;
    bool hasEditor() const override { return true; }
    void releaseResources() override {}
    /** Sets the glide lengths and jumps to the targets. Not the audio thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Glides towards the parameters' values and filters the block. Audio thread; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A new FilterGraph on this filter; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** "filterType" and "order". */
    void saveScene (juce::ValueTree tree) override;
    /** "filterType" and "order" (1 and 1 when missing, held to 1..8 and 1..8). */
    void loadScene (juce::ValueTree tree) override;

    /** Takes filterType and order (made valid) into the next design and fits "Res" and "Gain" to
        the kind. Message or load-save thread. */
    void rebuildFilter();
    /** The cascade's gain at a frequency, for views. Message thread. */
    double getMagnitudeForFrequency (double hz) const;

    MidiParam& getFreqParam() noexcept { return *getControlParameter (freqIndex); }
    MidiParam& getResParam() noexcept { return *getControlParameter (resIndex); }
    MidiParam& getGainParam() noexcept { return *getControlParameter (gainIndex); }

    std::atomic<int> filterType { 1 };
    std::atomic<int> order { 1 };
    /** The built-in LFO on "Freq". */
    WaveGenAutomator* lfo = nullptr;

private:
    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };
    Biquad design (double rate, double hz, double q, double gain) const noexcept;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> smoothedFrequency { 8000.0f };
    juce::SmoothedValue<float> smoothedQ { 1.0f }, smoothedGain { 1.0f };
    Biquad coefficients;
    std::array<std::array<std::array<double, 2>, maxStages>, 2> state {};
    std::atomic<bool> designDirty { true };
    int designedType = 0, designedOrder = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoFilterProcessor)
};
