#pragma once

#include "framework/InternalPlugin.h"
#include <array>

/** The auto-filter (type 2) in the form its embedders need: one resonant biquad per channel of
    a chosen type whose cut-off, resonance and gain glide within each block, a built-in LFO in
    modulator slot 0 for "Freq", and the nine parameters embedders address by index (2 "Freq",
    3 "Res", 4 "Gain"). Its own editor is the filter view. */
class AutoFilterProcessor : public InternalPlugin
{
public:
    /** Filter types: the band's eight kinds. */
    enum FilterType : int
    {
        lowPass = 1,
        highPass = 2,
        bandPass = 3,
        notch = 4,
        lowShelf = 5,
        highShelf = 6,
        peak = 7,
        allPass = 8
    };

    /** Any thread but the audio one. */
    AutoFilterProcessor();
    ~AutoFilterProcessor() override;

    /** "AutoFilter". */
    const juce::String getName() const override;
    bool hasEditor() const override { return true; }
    /** Host's preparing thread: remembers the rate and starts the glide from the current settings. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Audio thread: filters the first two channels in place; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** The filter view; the caller owns it. */
    juce::Component* createNativeUI() override;

    /** Takes filterType and order into the parameters' ranges: "Res" is narrowed for low- and
        high-pass, "Gain" is enabled only for the shelf, peak and all-pass kinds. Message or
        load-save thread. */
    void rebuildFilter();
    /** The magnitude in dB of the current design at a frequency; any thread. */
    double getMagnitudeDb (double frequency) const noexcept;

    static constexpr INTERNAL_PLUGIN_TYPE autoFilterType = 2;

    /** The kind (1..8); set, then rebuildFilter. */
    std::atomic<int> filterType { lowPass };
    /** Stages in series: 1, 2, 4 or 8. */
    std::atomic<int> order { 1 };

    MidiParam& getFreqParam() noexcept { return *getControlParameter (2); }
    MidiParam& getResParam() noexcept { return *getControlParameter (3); }
    MidiParam& getGainParam() noexcept { return *getControlParameter (4); }

private:
    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };
    static Coefficients design (int type, double frequency, double q, double gainDb, double sampleRate) noexcept;

    static constexpr int maxStages = 8;
    static constexpr int glideStep = 16;   // samples between coefficient updates inside a block
    /** Transposed direct form II state: [stage][channel][2]. */
    std::array<std::array<std::array<double, 2>, 2>, maxStages> state {};
    double sampleRate = 44100.0;
    float lastFreq = -1.0f, lastRes = 1.0f, lastGain = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoFilterProcessor)
};
