/*
 * Each run builds a fresh effect, feeds it a repeatable noise block by block and reduces the
 * output to a Pin: the energy of the whole run and six samples of its last block. The test walks
 * the list of runs and compares each Pin with the row at the same index in the table, so the two
 * lists must keep the same order. The shared sample rate is set to 48 kHz before the first effect
 * is made and put back at the end. In print mode the runs are measured and printed, and no figure
 * is compared.
 */
#include "effects/eq/AutoFilterProcessor.h"
#include "effects/eq/GraphicEQProcessor.h"
#include "effects/eq/LumethEQAP.h"
#include "effects/eq/MultiBandEQProcessor.h"
#include "effects/time/EffectRig.h"
#include "framework/MySharedData.h"
#include "parameters/WaveGenAutomator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

using effect_testing::setValue;

// The equalisers' outputs on fixed noise, pinned to what they were measured to be: a faster
// filter loop must keep the sound, gliding and steady, at odd block sizes and on one channel.
// VARNOCK_PRINT_PINS=1 prints the figures in the table's form.

namespace
{
// The printf in the test writes out six values by hand, so a new count here needs a new format
// there and new rows in the table.
constexpr int pinnedSamples = 6;

struct Pin
{
    // Sum of squares over all channels and blocks. It notices a change anywhere in the run, while
    // the samples see only the last block.
    double energy;
    std::array<double, pinnedSamples> samples;
};

// The table of runs fills this by position, so the order of the fields matters. Rows that stop
// early take the defaults that follow.
struct PinRun
{
    // A factory rather than an object, so no filter state passes from one run to the next.
    std::function<std::unique_ptr<InternalPlugin>()> make;
    // Called once, before prepareToPlay; may be empty.
    std::function<void (InternalPlugin&)> setUp;
    /** Called before block `changeAt`, to start glides mid-run; may be empty. */
    std::function<void (InternalPlugin&)> change;
    // The defaults give 60 * 256 = 15360 samples, 0.32 s at 48 kHz, with the change at sample
    // 7680.
    int channels = 2, block = 256, blocks = 60, changeAt = 30;
};

/** Deterministic noise, different on each channel. */
float noise (int channel, juce::int64 t)
{
    // The sum is cut to its low 32 bits and then mixed. The value depends only on the channel and
    // the absolute sample number, so the block size does not alter the input signal.
    auto x = (juce::uint32) (t * 2654435761u + (juce::uint32) channel * 40503u + 12345u);
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    // The low 16 bits, 0 to 65535, map to -0.5 up to just under 0.5; 0x8000 gives 0.
    return ((float) (x & 0xffff) / 32768.0f - 1.0f) * 0.5f;
}

// Setting up comes before preparing, so the effect is prepared with its settings in place, whereas
// `change` arrives between two blocks of a running effect.
Pin measure (const PinRun& r)
{
    auto effect = r.make();
    testing_helpers::FakePlayHead host;
    effect->setPlayHead (&host);
    if (r.setUp)
        r.setUp (*effect);
    const double rate = 48000.0;
    effect->prepareToPlay (rate, r.block);
    juce::AudioBuffer<float> buffer (r.channels, r.block);
    juce::MidiBuffer midi;
    Pin pin {};
    juce::int64 t = 0;
    for (int k = 0; k < r.blocks; ++k)
    {
        // The change comes before the block is processed, so block `changeAt` is the first to hear
        // it. With 300-sample blocks and changeAt 40 that is sample 12000, and 20 blocks remain to
        // be measured.
        if (k == r.changeAt && r.change)
            r.change (*effect);
        // The effect writes its output over the input, so the whole buffer is filled again for
        // each block.
        for (int c = 0; c < r.channels; ++c)
            for (int i = 0; i < r.block; ++i)
                buffer.setSample (c, i, noise (c, t + i));
        effect->setPlayHead (&host);
        effect->processBlock (buffer, midi);
        host.advance (r.block, rate);
        // Keeps the noise continuous over block borders, in step with the play head.
        t += r.block;
        for (int c = 0; c < r.channels; ++c)
            for (int i = 0; i < r.block; ++i)
                pin.energy += (double) buffer.getSample (c, i) * buffer.getSample (c, i);
    }
    // The buffer still holds the last block's output here.
    for (int j = 0; j < pinnedSamples; ++j)
    {
        // Alternates the channels and spreads the positions, wrapped to the block. In stereo at
        // 256, j = 5 reads channel 1, sample 185; in mono at 64 it reads channel 0, sample 185 %
        // 64 = 57.
        const int c = j % r.channels, i = (j * 37) % r.block;
        pin.samples[(size_t) j] = buffer.getSample (c, i);
    }
    return pin;
}

template <typename Effect>
std::function<std::unique_ptr<InternalPlugin>()> maker()
{
    return [] { return std::make_unique<Effect>(); };
}

/** Ten bands of alternating +-6 dB peaks; band 3 an order-4 low-pass, band 6 right only. */
void tenBands (InternalPlugin& effect)
{
    // The cast to a reference throws std::bad_cast if the set-up is paired with the wrong effect.
    auto& eq = dynamic_cast<LumethEQAP&> (effect);
    for (int i = 0; i < LumethEQAP::numBands; ++i)
    {
        eq.bands[(size_t) i].set = true;
        eq.bands[(size_t) i].enabled = true;
        // Evenly spaced positions: band 0 gets 0.05 and band 9 gets 0.86.
        eq.getControlParameter (LumethEQAP::freqIndex (i))->setValue (0.05f + 0.09f * (float) i);
        setValue (*eq.getControlParameter (LumethEQAP::gainIndex (i)), i % 2 == 0 ? 6.0f : -6.0f);
    }
    eq.bands[3].filterType = FilterBand::lowPass;
    eq.bands[3].order = 4;
    eq.bands[6].use_L = false;
}

// Serves any filter type, high-pass included, despite its name. Type and order are plain fields,
// so the rebuild comes after both are set.
void lowPassOrder (InternalPlugin& effect, int type, int order)
{
    auto& filter = dynamic_cast<AutoFilterProcessor&> (effect);
    filter.band.filterType = type;
    filter.band.order = order;
    filter.rebuildFilter();
    setValue (filter.getFreqParam(), 2000.0f);
}

/** The pinned figures: energy and six samples of the last block. */
const std::vector<Pin> pins = {
    { 948.81222781093288, { 0.38784965872764587, -0.21331906318664551, -0.20044054090976715, 0.12106668949127197, -0.062124848365783691, 0.17448915541172028 } },      // lumeth ten bands
    { 984.66949241076804, { 0.079126760363578796, -0.16371044516563416, -0.39774936437606812, -0.14441531896591187, -0.27868053317070007, 0.22996819019317627 } },      // lumeth moving, mixed, odd block
    { 290.27856476029899, { 0.16309434175491333, 0.18267086148262024, 0.2015974372625351, 0.13488286733627319, 0.21570363640785217, 0.073586650192737579 } },          // lumeth mono
    { 241.25530424113006, { -0.081831134855747223, 0.019507443532347679, -0.064534284174442291, -0.123214490711689, 0.049729127436876297, -0.028840465471148491 } },   // auto-filter order 2
    { 1996.8547783957806, { -0.24873995780944824, 0.19111156463623047, 0.048513658344745636, 0.49131068587303162, 0.10815638303756714, -0.24559493362903595 } },       // auto-filter high-pass order 8 moved
    { 461.58931662103794, { -0.01735287718474865, 0.0331684909760952, 0.17078031599521637, -0.039183586835861206, -0.26919648051261902, 0.0088958851993083954 } },     // auto-filter swept
    { 1876.5583737798461, { 0.13262365758419037, 0.16847699880599976, 0.011509448289871216, 0.0083048418164253235, -0.51791757345199585, 0.092583119869232178 } },     // multi-band
    { 824.15948876594609, { 0.089401707053184509, 0.1897270679473877, 0.018537839874625206, -0.14116065204143524, -0.42434349656105042, 0.067016527056694031 } },      // multi-band mono
    { 3837.9605594004192, { -0.29829984903335571, 0.11661422252655029, 0.41066282987594604, -0.37888264656066895, -0.49699273705482483, 0.36404788494110107 } },       // graphic
    { 334.13757801361675, { 0.42063885927200317, 0.09171372652053833, -0.3257429301738739, -0.056177392601966858, 0.48361703753471375, 0.13465672731399536 } },        // graphic mono odd block
};
}   // namespace

TEST (EqualiserOutputs, StayAsPinned)
{
    // Held for the whole test, so the rate set below stays in the one shared object while effects
    // come and go.
    juce::SharedResourcePointer<MySharedData> shared;
    const double rateBefore = shared->currentSampleRate.load();
    shared->currentSampleRate = 48000.0;

    const std::vector<std::pair<const char*, PinRun>> runs = {
        { "lumeth ten bands", { maker<LumethEQAP>(), tenBands, {}, 2, 256 } },
        { "lumeth moving, mixed, odd block",
          { maker<LumethEQAP>(), [] (InternalPlugin& e) { tenBands (e); e.getControlParameter (LumethEQAP::mixIndex)->updateValue (0.5f, true, 0.0); },
            [] (InternalPlugin& e) {
                // Bands below 5 move up and those above it move down: band 0 goes from 0.05 to
                // 0.1, band 9 from 0.86 to 0.82, while band 5 stays at 0.5.
                for (int i = 0; i < LumethEQAP::numBands; ++i)
                    e.getControlParameter (LumethEQAP::freqIndex (i))->setValue (0.1f + 0.08f * (float) i);
            },
            2, 300, 60, 40 } },
        { "lumeth mono", { maker<LumethEQAP>(), tenBands, {}, 1, 64, 200 } },
        { "auto-filter order 2", { maker<AutoFilterProcessor>(), [] (InternalPlugin& e) { lowPassOrder (e, FilterBand::lowPass, 2); }, {}, 2, 256 } },
        { "auto-filter high-pass order 8 moved",
          { maker<AutoFilterProcessor>(), [] (InternalPlugin& e) { lowPassOrder (e, FilterBand::highPass, 8); },
            [] (InternalPlugin& e) { setValue (dynamic_cast<AutoFilterProcessor&> (e).getFreqParam(), 300.0f); }, 2, 100, 120, 60 } },
        { "auto-filter swept",
          { maker<AutoFilterProcessor>(),
            [] (InternalPlugin& e) {
                lowPassOrder (e, FilterBand::lowPass, 2);
                auto& f = dynamic_cast<AutoFilterProcessor&> (e);
                // Modulation slot 0 moves the frequency all through the run, so the filter does
                // not settle on fixed coefficients.
                f.getFreqParam().getValueObject()->mod_scalars.set (0, 0.5f);
                f.lfo->frequency.setParamValue (5.0f);
            },
            {},
            2,
            256,
            100 } },
        { "multi-band",
          { maker<MultiBandEQProcessor>(), [] (InternalPlugin& e) { setValue (*e.getControlParameter (2), -12.0f); },
            [] (InternalPlugin& e) { setValue (*e.getControlParameter (1), 4.0f); }, 2, 256 } },
        { "multi-band mono", { maker<MultiBandEQProcessor>(), [] (InternalPlugin& e) { setValue (*e.getControlParameter (4), -30.0f); }, {}, 1, 333 } },
        { "graphic",
          { maker<GraphicEQProcessor>(),
            [] (InternalPlugin& e) {
                // Steps of 7 modulo 25 give neighbouring bands different gains within -12 to 12:
                // band 1 gets -5, band 4 gets -9. Band 5 is silenced. The change later lifts band
                // 9 from 1 to 10.
                for (int i = 0; i < GraphicEQProcessor::bandCount; ++i)
                    setValue (*e.getControlParameter (GraphicEQProcessor::firstBandIndex + i), i == 5 ? -100.0f : (float) ((i * 7) % 25) - 12.0f);
            },
            [] (InternalPlugin& e) { setValue (*e.getControlParameter (GraphicEQProcessor::firstBandIndex + 9), 10.0f); }, 2, 256 } },
        { "graphic mono odd block", { maker<GraphicEQProcessor>(), {}, {}, 1, 77, 100 } },
    };

    // Only the variable's presence counts; its value is not read.
    const bool print = std::getenv ("VARNOCK_PRINT_PINS") != nullptr;
    if (! print)
    {
        // Guards the indexing of pins[k] below. Printing skips it, so a new run can be printed
        // before its row exists.
        ASSERT_EQ (pins.size(), runs.size());
    }
    for (size_t k = 0; k < runs.size(); ++k)
    {
        const auto pin = measure (runs[k].second);
        if (print)
        {
            // 17 significant digits are enough to read back the same double.
            std::printf ("    { %.17g, { %.17g, %.17g, %.17g, %.17g, %.17g, %.17g } }, // %s\n", pin.energy, pin.samples[0], pin.samples[1], pin.samples[2],
                         pin.samples[3], pin.samples[4], pin.samples[5], runs[k].first);
            continue;
        }
        // The energy's tolerance is relative, about 0.0095 for the first row, while the samples'
        // is absolute.
        const auto& expected = pins[k];
        // The built-in limiter works its gains in fast logarithms, true to about 1e-5.
        EXPECT_NEAR (pin.energy, expected.energy, 1.0e-5 * expected.energy) << runs[k].first;
        for (int j = 0; j < pinnedSamples; ++j)
            EXPECT_NEAR (pin.samples[(size_t) j], expected.samples[(size_t) j], 2.0e-6) << runs[k].first << ", sample " << j;
    }
    // The shared object may outlive this test, so later tests get back the rate they had.
    shared->currentSampleRate = rateBefore;
}
