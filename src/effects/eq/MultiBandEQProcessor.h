#pragma once

#include "effects/eq/FFTProcessor.h"
#include "effects/eq/FilterBand.h"
#include "effects/eq/SummedBands.h"
#include "framework/InternalPlugin.h"

#include <array>

/** The four-band tone control (type 5): the block is split by fourth-order Linkwitz-Riley
    crossovers (two Butterworth stages in one FilterBand) at f1, f2 and f3 (band 1 below f1,
    band 4 above f3), each band is scaled by its own gain, ramped over 10 ms, and the bands are
    summed. Embedders address the gains by index: 1 "Low", 2 "Mid", 3 "Mid Hi", 4 "Hi"; "Freq Lo"
    and "Freq Hi" (5, 6) are kept and saved but move nothing, as stored presets sound that way.

    Threads: the audio thread splits and sums and only marks the response curve stale; the
    curve is computed on the preparing thread and by the editor on the message thread. */
class MultiBandEQProcessor : public InternalPlugin
{
public:
    /** Any thread but the audio one. */
    MultiBandEQProcessor();
    ~MultiBandEQProcessor() override;

    /** "MultiBand EQ". */
    const juce::String getName() const override;
    bool hasEditor() const override { return true; }
    /** The play head, null included, becomes the effect's and its analyser's. */
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    /** Host's or embedder's preparing thread: designs the crossovers, sizes the buffers. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Audio thread: splits, scales and sums (a mono block on channel 0); allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** Audio thread: silences the crossover filters' memories. */
    void resetFilters() noexcept;
    /** A new MultiBandEQ_UI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;

    /** Recomputes the 256-point response (linear magnitude) from the designs and the gains'
        parameter values. Any thread but the audio one. */
    void refreshReponseCurve();
    /** Message thread: refreshes the curve when the audio thread marked it stale; true if it did. */
    bool refreshReponseCurveIfStale();

    /** The crossover frequencies: the mel mapping applied twice to 0.25, 0.5 and 0.75. */
    static std::array<float, 3> crossoverFrequencies();

    static constexpr INTERNAL_PLUGIN_TYPE multiBandType = 5;
    static constexpr int numBands = 4;
    static constexpr int curvePoints = 256;

    FFTProcessor analyser;
    /** Guarded by curveLock. */
    std::array<float, curvePoints> responseCurve {};
    juce::CriticalSection curveLock;

private:
    /** The six crossover filters; band k runs the filters of bandFilters[k] in order. */
    std::array<FilterBand, 6> filters;
    std::array<juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>, numBands> gains;
    SummedBands bank;
    std::atomic<bool> curveStale { true };
    bool prepared = false;
    int preparedBlock = 0;

    float gainOf (int band) const noexcept;
    /** Moves the band's gain on by an n-sample piece: its values at the start and the end (0 below
        1e-8), and whether its target moved. */
    void stepGain (int band, int n, float& g0, float& g1, bool& changed) noexcept;
    /** The whole block through the one-loop kernel, when it can take it; false leaves the block
        and the gains untouched (the filters have only taken their new designs). */
    bool processAtOnce (juce::AudioBuffer<float>& buffer, bool& changed) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiBandEQProcessor)
};
