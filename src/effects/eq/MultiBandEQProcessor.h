#pragma once

#include "framework/InternalPlugin.h"
#include <juce_dsp/juce_dsp.h>
#include <array>

/** The four-band tone control (type 5): the block is split by fourth-order Linkwitz-Riley
    crossovers at f1, f2 and f3 (band 1 below f1, band 4 above f3), each band is scaled by its
    own gain, ramped over 10 ms, and the bands are summed. Embedders address the gains by
    index: 1 "Low", 2 "Mid", 3 "Mid Hi", 4 "Hi". */
class MultiBandEQProcessor : public InternalPlugin
{
public:
    /** Any thread but the audio one. */
    MultiBandEQProcessor();
    ~MultiBandEQProcessor() override;

    /** "MultiBand EQ". */
    const juce::String getName() const override;
    bool hasEditor() const override { return true; }
    /** Host's or embedder's preparing thread: designs the crossovers and sizes the buffers. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Audio thread: splits, scales and sums the first two channels; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** Audio thread: silences the crossover filters' memories. */
    void resetFilters() noexcept;
    /** Four gain knobs; the caller owns it. */
    juce::Component* createNativeUI() override;

    /** The crossover frequencies: the mel mapping applied twice to 0.25, 0.5 and 0.75. */
    static std::array<float, 3> crossoverFrequencies();

    static constexpr INTERNAL_PLUGIN_TYPE multiBandType = 5;
    static constexpr int numBands = 4;

private:
    using Filter = juce::dsp::LinkwitzRileyFilter<float>;
    /** Per band, the filters it runs in order (band 1 and 4 have one). */
    std::array<Filter, 6> filters;
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, numBands> gains;
    juce::AudioBuffer<float> work, sum;
    bool prepared = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiBandEQProcessor)
};
