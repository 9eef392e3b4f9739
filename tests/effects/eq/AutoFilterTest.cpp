/*
 * Measures the auto filter from outside, by the level of sines sent through it, and from inside,
 * by its smoothed frequency, resonance range, response curve and stored scenes. Audio tests build
 * a rig for a rate and block size, set parameters, let the glide and fades run out, and then
 * measure. Type and order are written into the band and take effect through a rebuild, so tests
 * that change them go through one helper. Scene tests use bare processors without a rig.
 */
#include "FilterTestHelpers.h"
#include "effects/eq/AutoFilterProcessor.h"
#include "effects/time/EffectRig.h"
#include "framework/globals.h"
#include "parameters/DeferredNotifier.h"
#include "parameters/WaveGenAutomator.h"

#include <gtest/gtest.h>

using namespace filter_testing;
using Rig = effect_testing::EffectRig<AutoFilterProcessor>;

namespace
{
// Wraps the rig as the process function sineGainDb expects, moving the host on by the block's
// length after each call. The closure holds the rig by reference and mustn't outlive it.
Process through (Rig& rig)
{
    return [&rig] (juce::AudioBuffer<float>& b) {
        rig.effect->processBlock (b, rig.midi);
        rig.host.advance (b.getNumSamples(), rig.rate);
    };
}

// Storing the two fields isn't enough: the rebuild has to follow, with both already set, before
// the resonance range and the gain's enabled state are read.
void setType (AutoFilterProcessor& f, int type, int order)
{
    f.band.filterType = type;
    f.band.order = order;
    f.rebuildFilter();
}
}   // namespace

// New at 48 kHz: silent at first; once "Freq" has glided (2400 samples) and the coefficients
// have faded in (441), a one-stage low-pass at 8000.1 Hz, Q 1.
TEST (AutoFilter, ANewFilterFadesInToItsLowPass)
{
    for (int block : { 1, 64, 512, 4096 })
    {
        Rig rig (48000.0, block);
        juce::AudioBuffer<float> first (2, juce::jmin (block, 32));
        fillSine (first, 1000.0, 48000.0, 0);
        rig.effect->processBlock (first, rig.midi);
        EXPECT_LT (std::abs (first.getSample (0, 0)), 1.0e-3f) << block;

        // The 2000 extra samples let the filter's own ringing die away, and one more block covers
        // block rounding. For blocks of 64 this gives 4905 samples.
        const int settle = 2400 + 441 + 2000 + block;
        EXPECT_NEAR (sineGainDb (through (rig), 48000.0, block, 1000.0, settle), 0.0, 0.1) << block;
        // The bilinear transform warps 16 kHz to tan(60°) / tan(30°) = 3 times the cutoff. With Q
        // 1 the gain is 1 / sqrt((1 - 9)² + 9) = 0.117, or -18.6 dB. The filter has settled by
        // now, so a shorter wait will do.
        EXPECT_NEAR (sineGainDb (through (rig), 48000.0, block, 16000.0, 2000), -18.6, 0.5) << block;
    }
}

// Moving "Freq" from 200 Hz to 2 kHz in one step glides over 50 ms: no output step.
TEST (AutoFilter, AFrequencyJumpGlidesOverFiftyMilliseconds)
{
    for (double rate : rates)
    {
        Rig rig (rate, 64);
        effect_testing::setValue (rig.effect->getFreqParam(), 200.0f);
        const float amplitude = 0.5f;
        juce::AudioBuffer<float> b (2, 64);
        juce::int64 t = 0;
        // The sample position t carries on from call to call, so the input sine has no jump of its
        // own that could be taken for one from the filter.
        auto runBlocks = [&] (int count, float& largest) {
            for (int k = 0; k < count; ++k, t += 64)
            {
                fillSine (b, 1000.0, rate, t, amplitude);
                rig.effect->processBlock (b, rig.midi);
                largest = juce::jmax (largest, b.getMagnitude (0, 0, 64));
            }
        };
        float ignored = 0.0f, largest = 0.0f;
        // Runs 0.2 seconds, four times the glide, so the filter rests at 200 Hz before the jump.
        // Its peak level isn't judged.
        runBlocks ((int) (rate / 64.0 / 5.0), ignored);
        effect_testing::setValue (rig.effect->getFreqParam(), 2000.0f);
        runBlocks (1, largest);
        const float afterOne = rig.effect->band.smoothedFrequency.getCurrentValue();
        EXPECT_GT (afterOne, 200.0f) << rate;
        // One block is a small part of the glide: at 48 kHz, 64 of 2400 samples or 2.7 %, so the
        // frequency must have left 200 Hz but still be far from 2000.
        EXPECT_LT (afterOne, 400.0f) << rate;
        // Together with the block above this outlasts the glide: at 48 kHz, 1 + 38 blocks make
        // 2496 samples against 2400.
        runBlocks ((int) (0.05 * rate / 64.0) + 1, largest);
        EXPECT_FLOAT_EQ (rig.effect->band.smoothedFrequency.getCurrentValue(), 2000.0f) << rate;
        // A low-pass with Q 1 already lifts a steady sine by up to 1.155 at its resonance, so the
        // limit leaves room for that and for the sweep, but not for a burst.
        EXPECT_LE (largest, 1.5f * amplitude) << rate;
    }
}

TEST (AutoFilter, TypeAndOrderFitTheResonanceRangeAndGain)
{
    AutoFilterProcessor f;
    auto& res = f.getResParam();
    auto range = [&res] { return res.getValueObject()->getActiveProps().currentRange; };

    setType (f, AutoFilterProcessor::peak, 1);
    EXPECT_FLOAT_EQ (range().start, 0.1f);
    EXPECT_FLOAT_EQ (range().end, 12.0f);
    EXPECT_TRUE (f.getGainParam().isEnabled());

    // 8 is allowed for the peak but lies above the 3 that a fourth-order low-pass permits, so the
    // change of type has to pull the stored value down.
    res.setParamValue (8.0f);
    setType (f, AutoFilterProcessor::lowPass, 4);
    EXPECT_FLOAT_EQ (range().start, 0.1f);
    EXPECT_FLOAT_EQ (range().end, 3.0f);
    EXPECT_LE (res.getValueObject()->value.load(), 3.0f);
    EXPECT_FALSE (f.getGainParam().isEnabled());
}

// A 12 dB peak at 1 kHz: +12 dB on the audio, -12 at the response pixel nearest 1 kHz.
TEST (AutoFilter, APeakIsHeardAndDrawnAlike)
{
    for (double rate : rates)
    {
        Rig rig (rate, 512);
        setType (*rig.effect, AutoFilterProcessor::peak, 1);
        effect_testing::setValue (rig.effect->getFreqParam(), 1000.0f);
        effect_testing::setValue (rig.effect->getGainParam(), 12.0f);
        EXPECT_NEAR (sineGainDb (through (rig), rate, 512, 1000.0, (int) (rate / 5.0)), 12.0, 0.2) << rate;

        const int width = 400;
        rig.effect->band.responseChanged = true;
        rig.effect->refreshResponseCurve (width);
        ASSERT_EQ (rig.effect->band.responseCurve.size(), width);
        // Pixel x stands for (x + 1) / width on the frequency scale, so the last pixel is the very
        // top. The search uses the same mapping, otherwise it would read a neighbour of the peak.
        int nearest = 0;
        for (int x = 0; x < width; ++x)
            if (std::abs (AudioSpectrumMel.convertFrom0to1 ((float) (x + 1) / width) - 1000.0f)
                < std::abs (AudioSpectrumMel.convertFrom0to1 ((float) (nearest + 1) / width) - 1000.0f))
                nearest = x;
        // The curve holds decibels with the sign turned, so a boost of 12 is stored as -12.
        EXPECT_NEAR (rig.effect->band.responseCurve[nearest], -12.0, 0.2) << rate;
        EXPECT_NEAR (rig.effect->band.responseCurve[0], 0.0, 0.1) << rate;
        EXPECT_FALSE (rig.effect->band.responseChanged.load());
    }
}

TEST (AutoFilter, ScenesRoundTripAndStoredValuesAreHeldInRange)
{
    AutoFilterProcessor a;
    setType (a, AutoFilterProcessor::highShelf, 4);
    juce::ValueTree scene ("scene");
    a.saveScene (scene);

    AutoFilterProcessor b;
    b.loadScene (scene);
    EXPECT_EQ (b.band.filterType.load(), AutoFilterProcessor::highShelf);
    EXPECT_EQ (b.band.order.load(), 4);

    struct Case
    {
        int type, order, expectedType, expectedOrder;
    };
    // An unknown type falls back to 1 instead of the nearest valid one, as 12 shows, while the
    // order is clamped to 1 to 8: 300 becomes 8 and -2 becomes 1. The last case is valid and stays
    // as it is.
    for (auto c : { Case { 0, 0, 1, 1 }, Case { 12, 300, 1, 8 }, Case { -3, -2, 1, 1 }, Case { 8, 2, 8, 2 } })
    {
        juce::ValueTree stored ("scene");
        stored.setProperty ("filterType", c.type, nullptr).setProperty ("order", c.order, nullptr);
        AutoFilterProcessor f;
        f.loadScene (stored);
        EXPECT_EQ (f.band.filterType.load(), c.expectedType) << c.type;
        EXPECT_EQ (f.band.order.load(), c.expectedOrder) << c.order;
    }

    // A stored "LFO" child reaches the built-in modulator.
    AutoFilterProcessor source;
    ASSERT_NE (source.lfo, nullptr);
    source.lfo->amplitude.setParamValue (80.0f);
    juce::ValueTree withLfo ("scene");
    juce::ValueTree lfo ("LFO");
    source.lfo->saveScene (lfo);
    withLfo.appendChild (lfo, nullptr);
    AutoFilterProcessor target;
    ASSERT_NE (target.lfo, nullptr);
    target.loadScene (withLfo);
    EXPECT_NEAR (target.lfo->amplitude.getValueObject()->value.load(), 80.0f, 0.01f);
}

// Inside the reverb, with "Mix" below 100 %, the dry copy passes the all-pass stages: fully dry,
// the level stays while the phase at the cutoff turns.
TEST (AutoFilter, TheDryCopyIsPhaseAlignedWhenTheBaseMixes)
{
    Rig rig (48000.0, 256);
    rig.effect->usesBaseMix = true;
    effect_testing::setValue (*rig.effect->getControlParameter (AutoFilterProcessor::mixIndex), 0.0f);
    EXPECT_NEAR (sineGainDb (through (rig), 48000.0, 256, 8000.0, 9600), 0.0, 0.05);

    juce::AudioBuffer<float> b (2, 256);
    fillSine (b, 8000.0, 48000.0, rig.processed);
    juce::AudioBuffer<float> input (b);
    rig.effect->processBlock (b, rig.midi);
    float largestDifference = 0.0f;
    for (int i = 0; i < 256; ++i)
        largestDifference = juce::jmax (largestDifference, std::abs (b.getSample (0, i) - input.getSample (0, i)));
    // Two sines of equal level A that are φ apart differ by up to 2A sin(φ / 2). As the level was
    // just found unchanged, a difference this large comes from the phase.
    EXPECT_GT (largestDifference, 0.5f);
}
