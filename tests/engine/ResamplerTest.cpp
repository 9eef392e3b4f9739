/*
 * Pins down how two resamplers read audio at changed speeds, using signals whose right answer can
 * be worked out by hand: noise for sample-by-sample comparison, ramps whose value tells the
 * position read, and tones whose folded frequency is known. LiveResampler is tried on stretching
 * one buffer into another and on reading a circular buffer, SimpleResampler on filter design,
 * whole-array conversion and reading with a speed per sample. Coefficients, filter memory and gain
 * live in the object and outlast a call, so the tests build, reset or deliberately reuse a
 * resampler depending on what may carry over.
 */
#include "engine/Resampler.h"
#include "engine/SignalTestHelpers.h"

#include <gtest/gtest.h>

using namespace signal_helpers;

namespace
{
// The length comes from the left channel alone, so right must hold at least as many samples: it is
// indexed without a check.
juce::AudioBuffer<float> stereoOf (const std::vector<float>& left, const std::vector<float>& right)
{
    juce::AudioBuffer<float> b (2, (int) left.size());
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        b.setSample (0, i, left[(size_t) i]);
        b.setSample (1, i, right[(size_t) i]);
    }
    return b;
}

// The seed makes the noise the same on each run, and channel 1 continues the random sequence where
// channel 0 ended, so a mix-up of channels shows in a comparison.
juce::AudioBuffer<float> noiseBuffer (int length, int seed)
{
    juce::Random rng (seed);
    juce::AudioBuffer<float> b (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, rng.nextFloat() * 2.0f - 1.0f);
    return b;
}
} // namespace

//==============================================================================
TEST (LiveResampler, FiltersStartAsIdentityAndFollowTheRatio)
{
    LiveResampler r;
    r.refreshCoefficients (1.0f);
    EXPECT_EQ (r.getCoefficients(), (std::array<float, 3> { 1.0f, 0.0f, 0.0f }));

    // Half of the source rate's Nyquist: K = tan(pi/4) = 1, so b0 = b1 = 1/2 and a1 = 0.
    r.refreshCoefficients (2.0f);
    const auto c = r.getCoefficients();
    // These need a tolerance because the tangent is a rounded value, whereas the identity
    // coefficients above must match exactly.
    EXPECT_NEAR (c[0], 0.5f, 1.0e-6f);
    EXPECT_NEAR (c[1], 0.5f, 1.0e-6f);
    EXPECT_NEAR (c[2], 0.0f, 1.0e-6f);

    // Back at 1 the filter passes audio unchanged and stays stable.
    r.refreshCoefficients (1.0f);
    // The filter memory is cleared so that what comes out belongs to the impulse alone. With b0 =
    // 1 and the other two at 0 it leaves as it came; a leftover b1 or a1 would show as a tail in
    // the 63 zeros after it.
    r.resetFilters();
    std::vector<float> x (64, 0.0f);
    x[0] = 1.0f;
    r.filterChannel (0, x.data(), 64);
    EXPECT_FLOAT_EQ (x[0], 1.0f);
    for (int i = 1; i < 64; ++i)
        EXPECT_FLOAT_EQ (x[(size_t) i], 0.0f);
}

// The step is (source length - 1) / destination length, here 1000 / 500 = 2, so output i is source
// sample 2i and the last one read is 998. The low-pass runs in place on the source, which is why
// the output is compared with source as it stands after the call, while the copy taken before it
// proves that filtering happened.
TEST (LiveResampler, StretchDownFiltersSourceThenTakesEverySecondSample)
{
    LiveResampler r;
    r.prepareToPlay (48000);
    auto source = noiseBuffer (1001, 3);
    const auto original = source;
    juce::AudioBuffer<float> dest (2, 500);
    r.resampleBufferNewPlaySpeed (source, dest);

    bool sourceChanged = false;
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ (dest.getSample (ch, i), source.getSample (ch, 2 * i)) << ch << " " << i;
        for (int i = 0; i < 1001; ++i)
            sourceChanged |= source.getSample (ch, i) != original.getSample (ch, i);
    }
    EXPECT_TRUE (sourceChanged) << "decimation low-passes the source first";
}

TEST (LiveResampler, StretchAtSpeedOneIsExact)
{
    // 1001 samples into 1000 is a ratio of exactly 1: no filtering, every sample passes as it is.
    LiveResampler r;
    r.prepareToPlay (48000);
    // Leaves the coefficients of a ratio of 2 behind, so the test also shows that the stretch sets
    // them for its own ratio: with these still in use the samples would not match the original.
    r.refreshCoefficients (2.0f);
    auto source = noiseBuffer (1001, 5);
    const auto original = source;
    juce::AudioBuffer<float> dest (2, 1000);
    r.resampleBufferNewPlaySpeed (source, dest);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (dest.getSample (ch, i), original.getSample (ch, i)) << ch << " " << i;
}

// The step is (101 - 1) / 400 = 0.25, so four outputs span one source sample. The expected result
// is built in two stages, plain interpolation and then the same filter applied by hand, which pins
// the order: when stretching up, the filter follows the interpolation.
TEST (LiveResampler, StretchUpInterpolatesThenFilters)
{
    auto source = noiseBuffer (101, 4);
    juce::AudioBuffer<float> dest (2, 400);

    LiveResampler unfiltered;
    unfiltered.prepareToPlay (48000);
    unfiltered.filterEnabled = false;
    // The stretch takes its source as a buffer it may change, so the unfiltered run gets a copy
    // and the filtered run below starts from the same noise.
    auto plainSource = source;
    juce::AudioBuffer<float> plain (2, 400);
    unfiltered.resampleBufferNewPlaySpeed (plainSource, plain);
    EXPECT_FLOAT_EQ (plain.getSample (0, 4), source.getSample (0, 1)); // r = 0.25: index 4 is source[1]
    EXPECT_FLOAT_EQ (plain.getSample (1, 2), 0.5f * (source.getSample (1, 0) + source.getSample (1, 1)));

    LiveResampler r;
    r.prepareToPlay (48000);
    r.resampleBufferNewPlaySpeed (source, dest);

    LiveResampler reference;
    reference.prepareToPlay (48000);
    reference.refreshCoefficients (0.25f);
    reference.resetFilters();
    for (int ch = 0; ch < 2; ++ch)
    {
        // Filters plain in place and so turns it into the expected output; the checks of bare
        // interpolation have to come before this.
        reference.filterChannel (ch, plain.getWritePointer (ch), 400);
        for (int i = 0; i < 400; ++i)
            ASSERT_FLOAT_EQ (dest.getSample (ch, i), plain.getSample (ch, i));
    }
}

TEST (LiveResampler, CircularReadAtSpeedOneAndTwo)
{
    const int length = 48000;
    const auto tone = sine (length, 1000.0, 48000.0);
    auto circular = stereoOf (tone, tone);

    // Speed 1 from a whole position reproduces the input exactly once the fade-in is over;
    // from half a sample in, linear interpolation of a 1 kHz sine stays within 0.0022.
    LiveResampler r;
    // A new resampler starts at gain 0 and fades in by 0.001 per sample; setting the gain to full
    // lets the first sample be compared too.
    r.gain = 1.0f;
    std::vector<float> ones (4096, 1.0f);
    juce::AudioBuffer<float> out (2, 4096);
    r.resampleFromCircularBuffer (circular, out, ones.data(), 100.0f, 4096);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (out.getSample (1, i), tone[(size_t) (100 + i)]);

    // Starting at a place other than where the last call ended does not count as a jump: sample 0
    // is compared as well, and muting it would miss the exact value of about 0.56 by far more than
    // the limit.
    r.resampleFromCircularBuffer (circular, out, ones.data(), 100.5f, 4096);
    float worst = 0.0f;
    for (int i = 0; i < 4096; ++i)
    {
        const auto exact = (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (100.5 + i) / 48000.0);
        worst = juce::jmax (worst, std::abs (out.getSample (0, i) - exact));
    }
    // A straight line between two samples of a unit sine misses most at a peak, by 1 - cos(w / 2).
    // Here w = 2 pi * 1000 / 48000 = 0.131, which gives 0.00214, just under the limit.
    EXPECT_LT (worst, 0.0022f);

    // Speed 2: an octave up.
    std::vector<float> twos (16384, 2.0f);
    juce::AudioBuffer<float> octave (2, 16384);
    // Reads 2 * 16384 = 32768 source samples, fewer than the 48000 there are, so the measured tone
    // has no wrap in it.
    r.resampleFromCircularBuffer (circular, octave, twos.data(), 0.0f, 16384);
    EXPECT_NEAR (measureFrequency (octave.getReadPointer (0), 0, 16384, 48000.0), 2000.0, 0.5);
}

TEST (LiveResampler, JumpMutesAndFadesBackIn)
{
    // On a constant source the output is 0.5 times the gain wherever the head lands, so the checks
    // below read the gain directly.
    std::vector<float> flat (4096, 0.5f);
    auto circular = stereoOf (flat, flat);
    LiveResampler r;
    r.gain = 1.0f;

    // Long enough for the whole recovery: the gain is 0 at output 10, rises by 0.001 per sample
    // from 11 on, and is back at 1 after 1000 steps, at output 1010.
    std::vector<float> inc (1200, 1.0f);
    inc[10] = 100.0f;
    juce::AudioBuffer<float> out (2, 1200);
    r.resampleFromCircularBuffer (circular, out, inc.data(), 0.0f, 1200);

    EXPECT_FLOAT_EQ (out.getSample (0, 9), 0.5f);
    EXPECT_FLOAT_EQ (out.getSample (0, 10), 0.0f);
    EXPECT_NEAR (out.getSample (0, 11), 0.5f * 0.001f, 1.0e-6f);
    EXPECT_NEAR (out.getSample (0, 12), 0.5f * 0.002f, 1.0e-6f);
    // The tolerance leaves room for the rounding that a thousand small float additions gather.
    EXPECT_NEAR (out.getSample (1, 1010), 0.5f, 1.0e-4f);
    ASSERT_EQ (r.jumpPositions.size(), 1);
    EXPECT_FLOAT_EQ (r.jumpPositions[0], 10.0f);

    // The gain carries over into the next call; a new resampler starts silent.
    LiveResampler fresh;
    std::vector<float> ones (4, 1.0f);
    juce::AudioBuffer<float> start (2, 4);
    fresh.resampleFromCircularBuffer (circular, start, ones.data(), 0.0f, 4);
    EXPECT_NEAR (start.getSample (0, 0), 0.5f * 0.001f, 1.0e-6f);
}

// Each case reads a single output, so the increment's address serves as an array of one. The
// output is taken at the given position before the increment moves the head, which is why the
// direction makes no difference. An increment of 0 still sounds at full level, unlike
// SimpleResampler, which fades out near speed 0.
TEST (LiveResampler, FractionalReadsAreInterpolatedAtThePositionInEitherDirection)
{
    std::vector<float> ramp (16);
    for (int i = 0; i < 16; ++i)
        ramp[(size_t) i] = (float) i;
    auto circular = stereoOf (ramp, ramp);

    struct Case
    {
        float increment, position, expected;
    };
    // A ramp reads back its own position; backwards the head sits at the same place.
    for (const auto& c : { Case { 1.0f, 5.25f, 5.25f }, Case { -1.0f, 5.25f, 5.25f }, Case { 0.0f, 7.5f, 7.5f },
                           Case { 1.0f, 15.5f, 7.5f /* wraps from 15 to 0 */ } })
    {
        LiveResampler r;
        r.gain = 1.0f;
        juce::AudioBuffer<float> out (2, 1);
        r.resampleFromCircularBuffer (circular, out, &c.increment, c.position, 1);
        EXPECT_FLOAT_EQ (out.getSample (0, 0), c.expected) << c.increment << " @ " << c.position;
    }

    // A read position outside the buffer leaves the output untouched.
    LiveResampler r;
    r.gain = 1.0f;
    juce::AudioBuffer<float> out (2, 1);
    // A marker value: had the call written anything here, even silence, it would be gone.
    out.setSample (0, 0, 42.0f);
    const float inc = 1.0f;
    r.resampleFromCircularBuffer (circular, out, &inc, -3.0f, 1);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 42.0f);
}

//==============================================================================
TEST (SimpleResampler, DesignFollowsRatioWithHysteresis)
{
    SimpleResampler r;
    r.refreshCoefficients (0.015f);
    EXPECT_EQ (r.getNumSections(), 0) << "a speed near 0 designs nothing";
    EXPECT_EQ (r.getCutoffAtNominalRate(), 0.0f);

    r.refreshCoefficients (1.0f);
    EXPECT_DOUBLE_EQ (r.getRatio(), 1.0);
    EXPECT_FLOAT_EQ (r.getCutoffAtNominalRate(), 21600.0f);

    r.refreshCoefficients (1.04f);
    EXPECT_DOUBLE_EQ (r.getRatio(), 1.0);
    r.refreshCoefficients (1.06f);
    // The literal stays a float because the ratio is handed over as one; widened to double it is
    // not the same number as 1.06, and this comparison allows almost no difference. The step from
    // 1 to 1.04 was too small for a new design, the one to 1.06 is not.
    EXPECT_DOUBLE_EQ (r.getRatio(), 1.06f);

    struct Case
    {
        // Between the extremes the cutoffs fit 24000 divided by the ratio, or multiplied by it
        // below 1: 24000 / 8 = 3000 and 24000 * 0.25 = 6000. The ends are held: ratio 64 would
        // give 375 but 1200 is expected, and ratio 1 would give 24000 but 21600 is expected.
        float ratio, cutoff;
        // A section covers up to two orders, so an odd order needs one more: order 5 takes 3
        // sections, order 7 takes 4.
        int order, numSections;
    };
    // Alternating designs must leave exactly one filter per section.
    for (const auto& c : { Case { 8.0f, 3000.0f, 5, 3 }, Case { 64.0f, 1200.0f, 4, 2 }, Case { 8.0f, 3000.0f, 5, 3 },
                           Case { 0.25f, 6000.0f, 6, 3 }, Case { 2.0f, 12000.0f, 7, 4 }, Case { 1.0f, 21600.0f, 5, 3 } })
    {
        r.refreshCoefficients (c.ratio);
        EXPECT_FLOAT_EQ (r.getCutoffAtNominalRate(), c.cutoff) << c.ratio;
        EXPECT_EQ (r.getFilterOrder(), c.order) << c.ratio;
        EXPECT_EQ (r.getNumSections(), c.numSections) << c.ratio;
        // The table goes from 3 sections to 2 and back, so filters left over from a longer design,
        // or missing after a shorter one, show up in this count.
        EXPECT_EQ (r.sectionFilters.size(), c.numSections) << c.ratio;
        // Compares pointers, not values: each filter must use the very coefficient object of the
        // section at its own index.
        for (int i = 0; i < r.sections.size(); ++i)
            EXPECT_EQ (r.sectionFilters[i]->coefficients.get(), r.sections[i]) << c.ratio;
    }
}

TEST (SimpleResampler, WholeArrayConversionKeepsOnePeriodWithZeroMean)
{
    // One resampler serves all the sizes on purpose. 2048 / 256 = 8 and 2048 / 250 = 8.19 are
    // close enough for the filter design to be kept, yet the reading step must still follow the
    // exact sizes, or the period would come out cut short or too long.
    SimpleResampler r;
    const auto period = sine (2048, 1.0, 2048.0, 1.0f);
    juce::Array<float> source (period.data(), 2048);

    // Sizes whose ratio lies within 5 % of the previous one still get exactly one period.
    for (int m : { 256, 250, 32, 4096 })
    {
        juce::Array<float> dest;
        dest.resize (m);
        r.resampleBuffer (dest, source);

        double mean = 0.0, energy = 0.0;
        int rising = 0;
        for (int i = 0; i < m; ++i)
        {
            mean += dest[i];
            energy += dest[i] * dest[i];
            // The sample before index 0 is the last one, so a rise across the seam counts too, as
            // it must for a period that is played as a cycle.
            if (dest[(i + m - 1) % m] < 0.0f && dest[i] >= 0.0f)
                ++rising;
        }
        EXPECT_NEAR (mean / m, 0.0, 1.0e-6) << m;
        EXPECT_EQ (rising, 1) << m;
        // The mean square of a sine is half its amplitude squared, so this is the amplitude, which
        // may lose up to 13 % to the filter.
        EXPECT_NEAR (std::sqrt (2.0 * energy / m), 1.0, 0.13) << m;
    }

    juce::Array<float> empty, dest;
    dest.resize (8);
    r.resampleBuffer (dest, empty);
    EXPECT_EQ (dest[0], 0.0f);
}

TEST (SimpleResampler, AliasingFrom96kTo44k1StaysBelowMinus60dB)
{
    // 9600 samples at 96 kHz become 4410 at 44.1 kHz. A 30 kHz tone (3000 cycles) would fold
    // to 14.1 kHz (1410 cycles); a 10 kHz tone (1000 cycles) must pass.
    SimpleResampler r;
    const auto high = sine (9600, 30000.0, 96000.0);
    juce::Array<float> source (high.data(), 9600);
    juce::Array<float> dest;
    dest.resize (4410);
    r.resampleBuffer (dest, source);
    const double alias = toDb (binAmplitude (dest.getRawDataPointer(), 4410, 1410.0));
    std::cout << "alias of a 30 kHz tone, 96 kHz -> 44.1 kHz: " << alias << " dB\n";
    EXPECT_LT (alias, -60.0);

    const auto low = sine (9600, 10000.0, 96000.0);
    juce::Array<float> lowSource (low.data(), 9600);
    // Clears what the 30 kHz tone left in the filters, which would otherwise colour the level of
    // the next one. The second tone is needed because a filter that removed everything would pass
    // the alias check as well.
    r.reset();
    r.resampleBuffer (dest, lowSource);
    EXPECT_NEAR (toDb (binAmplitude (dest.getRawDataPointer(), 4410, 1000.0)), 0.0, 1.0);
}

TEST (SimpleResampler, PerSampleReadingSpeedsAndDirections)
{
    std::vector<float> ramp (1000);
    for (int i = 0; i < 1000; ++i)
        ramp[(size_t) i] = (float) i / 1000.0f;

    // Runs a new resampler from the given position, so no filter memory reaches the next case. The
    // number of speeds sets how many samples are written; an output that was skipped would keep
    // the 99, far outside the ramp's range of 0 to 1.
    const auto readAt = [&] (float speed, float position, int count, bool filter)
    {
        SimpleResampler r;
        r.filterEnabled = filter;
        juce::Array<float> speeds;
        speeds.insertMultiple (0, speed, count);
        std::vector<float> out ((size_t) count, 99.0f);
        r.resample (out.data(), ramp.data(), 1000, position, speeds);
        return out;
    };

    // Speed 1 without filtering reads sample by sample; with filtering a slow ramp passes
    // the 21.6 kHz smoothing once it has settled.
    auto out = readAt (1.0f, 10.0f, 100, false);
    for (int i = 0; i < 100; ++i)
        ASSERT_FLOAT_EQ (out[(size_t) i], ramp[(size_t) (10 + i)]);
    out = readAt (1.0f, 10.0f, 100, true);
    // The last of the 100 outputs is checked, when the filter has settled. The ramp climbs 0.001
    // per sample, so the tolerance allows a lag of about two samples.
    EXPECT_NEAR (out[99], ramp[109], 2.0e-3f);

    // Near-zero speeds fade towards silence.
    out = readAt (0.005f, 500.0f, 1, false);
    // The ramp holds 0.5 at position 500, and speed 0.005 halves it; at speed 0 nothing is left.
    EXPECT_FLOAT_EQ (out[0], 0.5f * 0.5f);
    out = readAt (0.0f, 500.0f, 1, false);
    EXPECT_FLOAT_EQ (out[0], 0.0f);

    // Backwards: a whole position gives the sample itself, a fraction interpolates.
    out = readAt (-1.0f, 500.0f, 3, false);
    EXPECT_FLOAT_EQ (out[0], 0.5f);
    EXPECT_FLOAT_EQ (out[1], 0.499f);
    out = readAt (-0.5f, 500.5f, 2, false);
    // The head is read before it moves: 500.5 gives 0.5005, then half a sample back lands on 500
    // and gives 0.5.
    EXPECT_NEAR (out[0], 0.5005f, 1.0e-6f);
    EXPECT_NEAR (out[1], 0.5f, 1.0e-6f);

    // Running off either end stays inside the source.
    out = readAt (-3.0f, 5.0f, 50, true);
    out = readAt (3.0f, 990.0f, 50, true);
    for (auto v : out)
        EXPECT_TRUE (std::isfinite (v));

    // An empty source gives silence and reads nothing.
    SimpleResampler r;
    juce::Array<float> speeds;
    speeds.insertMultiple (0, 1.0f, 4);
    // Filled with ones so that the zeros must come from the call itself; with a length of 0 the
    // source pointer may be null.
    std::vector<float> silent (4, 1.0f);
    r.resample (silent.data(), nullptr, 0, 0.0f, speeds);
    for (auto v : silent)
        EXPECT_EQ (v, 0.0f);
}

TEST (SimpleResampler, PerSampleDecimationLowersAliasing)
{
    // Reading a 96 kHz recording at 44.1 kHz output (speed 2.177): report how far a 30 kHz
    // tone folds back compared with reading it without filters.
    const auto tone = sine (96000, 30000.0, 96000.0);
    const float speed = 96000.0f / 44100.0f;
    const auto aliasOf = [&] (bool filter)
    {
        SimpleResampler r;
        r.filterEnabled = filter;
        juce::Array<float> speeds;
        speeds.insertMultiple (0, speed, 4410);
        std::vector<float> out (4410 * 2);
        for (int block = 0; block < 2; ++block)
        {
            // The second block takes up where the first ended: 4410 * 2.177 is about 9600 source
            // samples. Both the member and the position argument are set to that place.
            r.readPosition = (int) (block * 4410 * speed);
            r.resample (out.data() + block * 4410, tone.data(), 96000, (float) (block * 4410 * (double) speed), speeds);
        }
        // Measures the second block alone, so the filters' start-up in the first stays out of the
        // result. 30 kHz folds to 44.1 - 30 = 14.1 kHz, which is 1410 cycles in 4410 samples.
        return toDb (binAmplitude (out.data() + 4410, 4410, 1410.0));
    };

    const double filtered = aliasOf (true);
    const double unfiltered = aliasOf (false);
    std::cout << "per-sample reading alias at speed 2.18: " << filtered << " dB (unfiltered " << unfiltered << " dB)\n";
    // The limit is relative, at least 6 dB or half the amplitude below the unfiltered reading, not
    // a fixed level as for whole-array conversion.
    EXPECT_LT (filtered, unfiltered - 6.0);
}
