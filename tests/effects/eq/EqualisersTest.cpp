/*
 * These tests judge the equalisers from outside, by what they do to a signal. Steady gains come
 * from a sine sent through a prepared effect, and glides from two identical copies of which only
 * one is changed, so that the ratio of their outputs is the gain's path over time. The remaining
 * tests look at the response curve, the parameter names, the state left in a silenced band and the
 * time a block takes.
 */
#include "FilterTestHelpers.h"
#include "effects/eq/AutoFilterProcessor.h"
#include "effects/eq/GraphicEQProcessor.h"
#include "effects/eq/MultiBandEQProcessor.h"
#include "effects/time/EffectRig.h"

#include <gtest/gtest.h>

using namespace filter_testing;
using effect_testing::setValue;

namespace
{
// Wraps the rig as a function that processes a buffer in place, the form sineGainDb takes. The rig
// is captured by reference, so it must outlive the result.
template <typename Effect>
Process through (effect_testing::EffectRig<Effect>& rig)
{
    return [&rig] (juce::AudioBuffer<float>& b) { rig.effect->processBlock (b, rig.midi); };
}

/** Runs two copies of an effect on the same sine; `change` moves the second at block `at`.
    Returns, per sample of blocks at and at + 1, the second's output over the first's. */
template <typename Effect>
std::vector<double> gainRatios (double rate, int block, const std::function<void (Effect&)>& change, int at = 20)
{
    // Both copies get the same input from the start, so until the change they are in the same
    // state and any later difference comes from `change` alone.
    effect_testing::EffectRig<Effect> a (rate, block), b (rate, block);
    std::vector<double> ratios;
    juce::AudioBuffer<float> x (2, block), y (2, block);
    for (int k = 0; k < at + 2; ++k)
    {
        fillSine (x, 1000.0, rate, (juce::int64) k * block, 0.5f);
        y.makeCopyOf (x);
        // Made just before the second copy processes block `at`, so index 0 of the result is the
        // first sample that can differ.
        if (k == at)
            change (*b.effect);
        a.effect->processBlock (x, a.midi);
        b.effect->processBlock (y, b.midi);
        // Near the sine's zero crossings the division would magnify tiny errors. A NaN takes the
        // place of such a sample, which keeps each index equal to its sample number.
        if (k >= at)
            for (int i = 0; i < block; ++i)
                ratios.push_back (std::abs (x.getSample (0, i)) > 0.05f ? (double) y.getSample (0, i) / x.getSample (0, i) : std::nan (""));
    }
    return ratios;
}

// Expects the gain to start at 1 and reach g1, a linear factor and not decibels, after rampLength
// samples.
void expectLinearRamp (const std::vector<double>& ratios, int block, int rampLength, double g1)
{
    for (size_t j = 0; j < ratios.size(); ++j)
    {
        if (std::isnan (ratios[j]))
            continue;
        const int k = (int) j;
        // Within each block the gain moves linearly from its value at the block's start to its end.
        const auto at = [&] (int s) { return 1.0 + (g1 - 1.0) * juce::jmin (1.0, (double) s / rampLength); };
        // The ramp is read only at block borders and drawn straight between them. With a block of
        // 512, a ramp of 480 and g1 = 1.995, the ends are 1 and 1.995, so sample 256 expects 1.498
        // although the ramp itself would be further on.
        const int start = (k / block) * block;
        const double g0 = at (start), gEnd = at (start + block);
        const double expected = g0 + (k - start) * (gEnd - g0) / block;
        ASSERT_NEAR (ratios[j], expected, 2.0e-3) << "sample " << k;
    }
}
}   // namespace

TEST (MultiBandEQ, BandsSplitAndGainsRampOverTenMilliseconds)
{
    // 50 Hz lies mainly in band 1: a fourth-order Linkwitz-Riley low-pass at 96.3 Hz passes 93 %.
    {
        effect_testing::EffectRig<MultiBandEQProcessor> rig (44100.0, 512);
        // Parameters 1 to 4 are the band gains. Muting 2 to 4 leaves band 1 alone, and 0.93 is
        // -0.63 dB.
        for (int i = 2; i <= 4; ++i)
            setValue (*rig.effect->getControlParameter (i), -80.0f);
        EXPECT_NEAR (sineGainDb (through (rig), 44100.0, 512, 50.0, 22050), 20.0 * std::log10 (0.93), 0.1);
    }
    for (double rate : rates)
    {
        // The reverse case: with band 1 muted, 30 Hz passes only through the skirt of the bands
        // above. For the same crossover that is (30 / 96.3)^4 / (1 + (30 / 96.3)^4), about 0.0093
        // or -40.6 dB.
        effect_testing::EffectRig<MultiBandEQProcessor> rig (rate, 512);
        setValue (*rig.effect->getControlParameter (1), -80.0f);
        EXPECT_NEAR (sineGainDb (through (rig), rate, 512, 30.0, (int) rate / 2), -40.0, 1.0) << rate;
    }

    // All four bands move by the same 6 dB, so their sum scales as a whole however the sine is
    // split. 480 samples are 10 ms at 48 kHz.
    const auto ratios = gainRatios<MultiBandEQProcessor> (48000.0, 512, [] (MultiBandEQProcessor& eq) {
        for (int i = 1; i <= 4; ++i)
            setValue (*eq.getControlParameter (i), 6.0f);
    });
    expectLinearRamp (ratios, 512, 480, std::pow (10.0, 6.0 / 20.0));
}

TEST (MultiBandEQ, MonoBlocksAndTheCurveOffTheAudioThread)
{
    MultiBandEQProcessor eq;
    eq.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> mono (1, 256);
    juce::MidiBuffer midi;
    for (int k = 0; k < 40; ++k)
    {
        fillSine (mono, 1000.0, 48000.0, k * 256);
        eq.processBlock (mono, midi);
    }
    EXPECT_GT (mono.getMagnitude (0, 0, 256), 0.5f);

    // Nothing has changed since the effect settled, so there is no new curve to build.
    EXPECT_FALSE (eq.refreshReponseCurveIfStale());
    // The new gain has to pass through a block before the curve is expected to count as stale.
    setValue (*eq.getControlParameter (4), -80.0f);
    eq.processBlock (mono, midi);
    EXPECT_TRUE (eq.refreshReponseCurveIfStale());
    // The curve is read under its lock, as another thread may be refreshing it.
    const juce::ScopedLock sl (eq.curveLock);
    EXPECT_NEAR (eq.responseCurve[0], 1.0f, 0.05f);
    // Only one block has run since the mute. On a 480-sample ramp the gain would stand at 1 - 256
    // / 480, about 0.47, which is below the limit but far from silence.
    EXPECT_LT (eq.responseCurve[MultiBandEQProcessor::curvePoints - 1], 0.6f);
}

TEST (GraphicEQ, NamesAndTheUnflatSumAtZeroDecibels)
{
    GraphicEQProcessor eq;
    ASSERT_EQ (eq.getNumParams(), 33);
    const char* hz[] = { "21", "25", "34", "47", "65", "88", "118", "155", "199", "253", "317", "394", "485", "595", "725", "881",
                         "1068", "1294", "1567", "1899", "2305", "2804", "3421", "4189", "5150", "6362", "7901", "9869", "12404", "15695", "20000" };
    for (int i = 0; i < 31; ++i)
    {
        auto* p = eq.getControlParameter (GraphicEQProcessor::firstBandIndex + i);
        EXPECT_EQ (p->getName (100), juce::String ("Freq ") + hz[i]);
        EXPECT_EQ (p->id.removeCharacters ("_ "), juce::String (i) + "Band" + hz[i]);
        EXPECT_NEAR (p->getDefaultValue(), 0.8333333f, 1.0e-5f);
    }
    EXPECT_NEAR (eq.getControlParameter (GraphicEQProcessor::qIndex)->getDefaultValue(), 0.0305079f, 1.0e-5f);

    struct Case
    {
        double hz, dB;
    };
    // With every gain at its default the bands do not add up to a flat response: 1 kHz is raised
    // and 15 kHz lowered. The figures must be the same at each block size.
    for (int block : blocks)
        for (auto c : { Case { 1000.0, 3.1 }, Case { 100.0, -0.2 }, Case { 15000.0, -5.6 } })
        {
            // A new rig for each case, so no filter still rings with the previous tone.
            effect_testing::EffectRig<GraphicEQProcessor> rig (44100.0, block);
            EXPECT_NEAR (sineGainDb (through (rig), 44100.0, block, c.hz, 8820), c.dB, 0.3) << c.hz << " " << block;
        }
}

TEST (GraphicEQ, GainsRampAndASilentBandFreezesItsFilters)
{
    // 441 samples are 10 ms at 44.1 kHz, so the ramp ends exactly with the first block and the
    // second block must hold 1.995 throughout.
    const auto ratios = gainRatios<GraphicEQProcessor> (44100.0, 441, [] (GraphicEQProcessor& eq) {
        for (int i = 0; i < eq.numBands; ++i)
            setValue (*eq.getControlParameter (GraphicEQProcessor::firstBandIndex + i), 6.0f);
    });
    expectLinearRamp (ratios, 441, 441, std::pow (10.0, 6.0 / 20.0));

    // Two copies fall silent on band 15 at the same moment, then hear different signals: the
    // band's filters keep the state they had.
    effect_testing::EffectRig<GraphicEQProcessor> a (44100.0, 256), b (44100.0, 256);
    juce::AudioBuffer<float> x (2, 256);
    // These 20 blocks cover 5120 samples, hence the offset of 5120 that carries the sine on below.
    for (int k = 0; k < 20; ++k)
        for (auto* rig : { &a, &b })
        {
            fillSine (x, 700.0, 44100.0, k * 256);
            rig->effect->processBlock (x, rig->midi);
        }
    for (auto* rig : { &a, &b })
        setValue (*rig->effect->getControlParameter (GraphicEQProcessor::firstBandIndex + 15), -100.0f);
    // For two blocks, 512 samples, both copies still hear the same 700 Hz, which outlasts the
    // 441-sample ramp down to silence. From the third block on, the second copy hears 1300 Hz at
    // 0.2.
    for (int k = 0; k < 4; ++k)
        for (auto* rig : { &a, &b })
        {
            fillSine (x, rig == &a ? 700.0 : 1300.0, 44100.0, k * 256 + 5120, k < 2 || rig == &a ? 1.0f : 0.2f);
            if (k < 2)
                fillSine (x, 700.0, 44100.0, k * 256 + 5120);
            rig->effect->processBlock (x, rig->midi);
        }
    // One silent sample through each band shows what its filters still ring with.
    juce::AudioBuffer<float> ringA (2, 1), ringB (2, 1);
    // A new AudioBuffer's contents are undefined, so the silence has to be written.
    ringA.clear();
    ringB.clear();
    // Calling the band directly leaves out its gain. With zero input, the output can come only
    // from the state held in the filters.
    a.effect->bands[15]->process (ringA);
    b.effect->bands[15]->process (ringB);
    EXPECT_EQ (ringA.getSample (0, 0), ringB.getSample (0, 0));
    // Without this, filters that had been cleared in both copies would also pass the equality
    // above.
    EXPECT_NE (ringA.getSample (0, 0), 0.0f);
}

// After ten seconds of full-scale noise, silence costs no more than twice as much per block and
// stays finite: no denormal slow-down.
TEST (Equalisers, SilenceAfterNoiseStaysFiniteAndCheap)
{
    auto check = [] (InternalPlugin& effect) {
        const int block = 512;
        effect.prepareToPlay (48000.0, block);
        juce::AudioBuffer<float> b (2, block);
        juce::MidiBuffer midi;
        juce::Random random (11);
        // Both runs use the same effect, so the silent run starts with the filters still full of
        // noise.
        auto run = [&] (bool noise, int count) {
            std::vector<double> times;
            for (int k = 0; k < count; ++k)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        b.setSample (c, i, noise ? random.nextFloat() * 2.0f - 1.0f : 0.0f);
                // The clock covers processBlock alone, not the filling or the checks for finite
                // values.
                const auto t0 = juce::Time::getHighResolutionTicks();
                effect.processBlock (b, midi);
                times.push_back ((double) (juce::Time::getHighResolutionTicks() - t0));
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        EXPECT_TRUE (std::isfinite (b.getSample (c, i)));
            }
            std::sort (times.begin(), times.end());
            // The median, so a few blocks held up by the system do not decide the result.
            return times[times.size() / 2];
        };
        // 480000 / 512 gives 937 blocks of noise; the 400 silent ones last about 4.3 s, time for
        // the tails to decay to very small values.
        const double noisy = run (true, 48000 * 10 / block);
        const double quiet = run (false, 400);
        // The fixed 2000 ticks keep timer noise from failing an effect whose blocks take very
        // little time.
        EXPECT_LE (quiet, 2.0 * noisy + 2000.0) << effect.getName();
    };
    AutoFilterProcessor filter;
    filter.band.filterType = AutoFilterProcessor::peak;
    filter.band.order = 8;
    filter.rebuildFilter();
    check (filter);
    MultiBandEQProcessor multiBand;
    check (multiBand);
    GraphicEQProcessor graphic;
    check (graphic);
}
