/*
 * Checks a filter band made of equal biquad stages in series, mostly by measuring what it does to
 * sines. A test sets type and order, resets the band to a rate, designs it with
 * rebuildFilterCascades and then processes blocks in place. A design takes effect gradually over a
 * ramp, so measurements of a steady response first let the band settle. Filter memories carry over
 * from block to block, which is why separate measurements use separate bands and why the
 * comparisons feed two bands identical input.
 */
#include "FilterTestHelpers.h"
#include "effects/eq/BiquadSeries.h"
#include "effects/eq/FilterBand.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace filter_testing;

namespace
{
// The returned function refers to the band without copying it, so the band must outlive it and its
// memories run on between calls.
Process through (FilterBand& band)
{
    return [&band] (juce::AudioBuffer<float>& b) { band.process (b); };
}

// Type and order are plain settings that the rebuild reads, so they come first. The reset comes
// before the rebuild so that the glide has the length belonging to this rate. The gain is a linear
// factor: 4 means 12.04 dB.
void design (FilterBand& band, int type, int order, double rate, float hz, float q, float gain = 1.0f)
{
    band.filterType = type;
    band.order = order;
    band.reset ((float) rate);
    band.rebuildFilterCascades ((float) rate, hz, q, gain);
}
}   // namespace

TEST (FilterBand, AnUndesignedBandLeavesTheBlockUntouched)
{
    FilterBand band;
    juce::AudioBuffer<float> b (2, 512);
    fillSine (b, 440.0, 44100.0, 0);
    juce::AudioBuffer<float> copy (b);
    band.process (b);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (b.getSample (c, i), copy.getSample (c, i));
}

// The coefficients glide from all-zero to the design over the ramp: the output is still far
// from its level at 90 % of the ramp and has reached it shortly after its end.
TEST (FilterBand, AFirstDesignFadesInOverTheRamp)
{
    struct Case
    {
        double rate;
        bool resetToRate;
    };
    for (auto c : { Case { 44100.0, false }, Case { 48000.0, true }, Case { 96000.0, true }, Case { 192000.0, true } })
    {
        FilterBand band;
        band.filterType = FilterBand::lowPass;
        if (c.resetToRate)
            band.reset ((float) c.rate);
        band.rebuildFilterCascades ((float) c.rate, 1000.0f, 0.7071f, 1.0f);
        // The ramp lasts a hundredth of a second, 960 samples at 96 kHz. A band that was not reset
        // to a rate uses 441, the length for 44.1 kHz.
        const int ramp = c.resetToRate ? (int) (c.rate / 100.0) : 441;
        // Five more milliseconds follow the ramp to let the filter memories settle: 960 + 480 =
        // 1440 samples at 96 kHz.
        juce::AudioBuffer<float> b (2, ramp + (int) (c.rate / 200.0));
        // A constant input of 1 makes the output show the gain at 0 Hz, which is 1 for a finished
        // low-pass.
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i, 1.0f), b.setSample (1, i, 1.0f);
        band.process (b);
        EXPECT_LT (std::abs (b.getSample (0, 0)), 1.0e-3f) << c.rate;
        EXPECT_LT (b.getSample (0, ramp * 9 / 10), 0.5f) << c.rate;
        EXPECT_NEAR (b.getSample (0, b.getNumSamples() - 1), 1.0f, 0.01f) << c.rate;
    }
}

// Slopes and shelf at every rate and block size: 12 dB per octave per stage.
TEST (FilterBand, CascadeSlopesAndShelfHoldAtEveryRateAndBlockSize)
{
    for (double rate : rates)
        for (int block : blocks)
        {
            struct Case
            {
                int type, order;
                float gain;
                double loHz, hiHz, expectedDrop, tolerance;
            };
            // Both tones lie above the 1 kHz corner, one octave apart, so the drop between them is
            // the slope: 2 stages * 12 = 24 dB and 8 * 12 = 96 dB.
            for (auto k : { Case { FilterBand::lowPass, 2, 1.0f, 2000.0, 4000.0, 24.0, 1.0 },
                            Case { FilterBand::lowPass, 8, 1.0f, 2000.0, 4000.0, 96.0, 2.5 } })
            {
                FilterBand band;
                design (band, k.type, k.order, rate, 1000.0f, 0.7071f, k.gain);
                // A tenth of a second, ten times the length of the glide.
                const int settle = (int) (rate / 10.0);
                // With eight stages the 4 kHz tone, two octaves above the corner, comes out about
                // 192 dB down. The amplitude of 1.0e4 lifts it by 80 dB.
                const double lo = sineGainDb (through (band), rate, block, k.loHz, settle, -1, 0, 2, 1.0e4f);
                // A fresh band, so nothing of the first tone still rings in the second
                // measurement.
                FilterBand band2;
                design (band2, k.type, k.order, rate, 1000.0f, 0.7071f, k.gain);
                const double hi = sineGainDb (through (band2), rate, block, k.hiHz, settle, -1, 0, 2, 1.0e4f);
                EXPECT_NEAR (lo - hi, k.expectedDrop, k.tolerance) << "rate " << rate << " block " << block << " order " << k.order;
            }
            FilterBand shelf;
            design (shelf, FilterBand::lowShelf, 2, rate, 1000.0f, 0.7071f, 4.0f);
            // 30 Hz lies far below the corner, on the flat part of the shelf. The gain belongs to
            // the whole cascade: two stages together give 20 * log10 (4) = 12.04 dB, not twice
            // that.
            EXPECT_NEAR (sineGainDb (through (shelf), rate, block, 30.0, (int) (rate / 5.0)), 12.04, 0.3) << rate << " " << block;
        }
}

TEST (FilterBand, ChannelSwitchesAndMonoBlocks)
{
    FilterBand band;
    design (band, FilterBand::lowPass, 2, 44100.0, 1000.0f, 0.7071f);
    // The switch affects the left channel alone: it passes at 0 dB, while the right one, measured
    // below on a second band, is still filtered.
    band.use_L = false;
    EXPECT_NEAR (sineGainDb (through (band), 44100.0, 256, 8000.0, 4410, -1, 0), 0.0, 1.0e-4);
    FilterBand band2;
    design (band2, FilterBand::lowPass, 2, 44100.0, 1000.0f, 0.7071f);
    band2.use_L = false;
    // 8 kHz is three octaves above the corner, so two stages cut it by about 72 dB, comfortably
    // past the limit of 60.
    EXPECT_LT (sineGainDb (through (band2), 44100.0, 256, 8000.0, 4410, -1, 1), -60.0);

    FilterBand mono;
    design (mono, FilterBand::lowPass, 2, 44100.0, 1000.0f, 0.7071f);
    // The last argument makes the block one channel wide, so the band must not reach for a second
    // one.
    EXPECT_LT (sineGainDb (through (mono), 44100.0, 256, 8000.0, 4410, -1, 0, 1), -60.0);
}

TEST (FilterBand, ThePhaseCascadeIsFlat)
{
    for (double hz : { 50.0, 500.0, 1000.0, 5000.0, 15000.0 })
    {
        FilterBand band;
        // Processed normally, this peak would raise 1 kHz by 12.04 dB, so 0 dB there shows that
        // the phase cascade leaves the gain out.
        design (band, FilterBand::peak, 4, 48000.0, 1000.0f, 2.0f, 4.0f);
        band.enabled = false;
        const auto phaseOnly = [&band] (juce::AudioBuffer<float>& b) { band.process_phaseOnly (b); };
        EXPECT_NEAR (sineGainDb (phaseOnly, 48000.0, 512, hz, 4800), 0.0, 0.01) << hz;
    }
}

TEST (FilterBand, ALongBlockEqualsTwoHalves)
{
    FilterBand a, b;
    // The glide takes 480 samples and so falls within the first half. Exact equality means that
    // neither it nor the memories depend on how the signal is cut into blocks.
    design (a, FilterBand::bandPass, 4, 48000.0, 700.0f, 1.5f);
    design (b, FilterBand::bandPass, 4, 48000.0, 700.0f, 1.5f);
    juce::AudioBuffer<float> whole (2, 5000), halves (2, 5000);
    // A fixed seed keeps the noise the same from run to run.
    juce::Random r (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5000; ++i)
            whole.setSample (c, i, r.nextFloat() - 0.5f);
    halves.makeCopyOf (whole);
    a.process (whole);
    for (int start : { 0, 2500 })
    {
        // The view refers to the memory of halves from sample start on, so the band writes its
        // result straight into that buffer.
        juce::AudioBuffer<float> view (halves.getArrayOfWritePointers(), 2, start, 2500);
        b.process (view);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ (whole.getSample (c, i), halves.getSample (c, i)) << i;
}

// Peaks of type 7 and 8 are one design; a design from another thread waits for the audio
// thread's next block and glides in instead of jumping.
TEST (FilterBand, TypesSevenAndEightAreAlikeAndRedesignsGlide)
{
    FilterBand a, b;
    design (a, 7, 2, 48000.0, 1000.0f, 1.0f, 2.0f);
    design (b, 8, 2, 48000.0, 1000.0f, 1.0f, 2.0f);
    juce::AudioBuffer<float> x (2, 1024), y (2, 1024);
    fillSine (x, 900.0, 48000.0, 0);
    y.makeCopyOf (x);
    a.process (x);
    b.process (y);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (x.getSample (0, i), y.getSample (0, i));

    FilterBand::Design d;
    EXPECT_TRUE (a.copyDesign (d));
    // A linear gain of 2 is 6.02 dB at the centre frequency, for the two stages taken together.
    EXPECT_NEAR (20.0 * std::log10 (FilterBand::magnitudeAt (d, 1000.0, 2)), 6.02, 0.05);

    // A redesign from another thread glides in: the first samples after it follow the old design.
    FilterBand g, unchanged;
    design (g, FilterBand::lowPass, 2, 48000.0, 200.0f, 0.7071f);
    design (unchanged, FilterBand::lowPass, 2, 48000.0, 200.0f, 0.7071f);
    juce::AudioBuffer<float> s (2, 64), u (2, 64);
    // 100 blocks of 64 are 6400 samples, far beyond the 480 of the first glide, so both bands are
    // settled and equal before one is redesigned.
    for (int k = 0; k < 100; ++k)
    {
        fillSine (s, 1000.0, 48000.0, k * 64);
        u.makeCopyOf (s);
        g.process (s);
        unchanged.process (u);
    }
    g.rebuildFilterCascades (48000.0f, 5000.0f, 0.7071f, 1.0f);
    // Starts at sample 6400, where the loop ended, so the sine has no jump that could hide the
    // effect of the redesign.
    fillSine (s, 1000.0, 48000.0, 6400);
    u.makeCopyOf (s);
    g.process (s);
    unchanged.process (u);
    // Ten samples are a small part of the 480-sample glide, so the outputs still agree. By sample
    // 63 the move from 200 Hz to 5 kHz has to show.
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR (s.getSample (0, i), u.getSample (0, i), 0.01f) << i;
    EXPECT_GT (std::abs (s.getSample (0, 63) - u.getSample (0, 63)), 0.01f);
}

// A peak or shelf at 0 dB passes its block as its stages would compute it, bit for bit: at once
// from silent memories, and in the blocks after a boosted design whose memories still ring.
TEST (FilterBand, ABandAtZeroDecibelsGivesWhatItsStagesGive)
{
    for (int type : { (int) FilterBand::peak, (int) FilterBand::lowShelf, (int) FilterBand::highShelf })
        for (int order : { 1, 3 })
        {
            FilterBand band;
            band.filterType = type;
            band.order = order;
            // The reference below holds one set of coefficients for a whole block, so the band
            // must not glide. A rate of 0 leaves it no ramp.
            band.reset (0.0f);
            // Lives outside the loop over the gains, so that the reference memories ring on from
            // block to block as the band's do.
            std::array<biquad_series::State<double>, FilterBand::maxStages> state {};
            juce::Random random (type * 10 + order);
            int block = 0;
            // Blocks 0 and 1 are at 0 dB with silent memories, block 2 is boosted by 6 dB, and
            // blocks 3 to 5 are at 0 dB again while the boost rings out.
            for (float gain : { 1.0f, 1.0f, 2.0f, 1.0f, 1.0f, 1.0f })
            {
                band.rebuildFilterCascades (48000.0f, 1000.0f, 0.7f, gain);
                juce::AudioBuffer<float> b (2, 300);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 300; ++i)
                        b.setSample (c, i, random.nextFloat() - 0.5f);
                // Copied before processing, because the band overwrites its input.
                juce::AudioBuffer<float> expected (b);
                band.process (b);

                FilterBand::Design d;
                ASSERT_TRUE (band.copyDesign (d));
                std::array<FilterBand::Stage, FilterBand::maxStages> k;
                // The stages share one set of coefficients; run uses the first `order` entries.
                k.fill (d.filter);
                float* data[2] = { expected.getWritePointer (0), expected.getWritePointer (1) };
                const int channel[2] = { 0, 1 };
                biquad_series::run (order, k.data(), state.data(), data, channel, 2, 300);
                for (int c = 0; c < 2; ++c)
                    ASSERT_EQ (0, std::memcmp (b.getReadPointer (c), expected.getReadPointer (c), sizeof (float) * 300))
                        << "type " << type << ", order " << order << ", block " << block << ", channel " << c;
                ++block;
            }
        }
}
