/*
 * Compares two faster ways of running biquads with simpler runs on the same input. The first test
 * runs a stereo pair together and then channel by channel, and wants identical samples and filter
 * memory. The second builds a bank of crossover bands, runs the audible ones singly through
 * biquad_series::run, adds them with gain ramps, and holds EQBand::processSum to that sum at each
 * lane width the machine supports. Both sides start from equal coefficients and equal memory, and
 * must be fed the same samples in the same order for the comparison to mean anything.
 */
#include "effects/eq/BiquadSeries.h"
#include "effects/eq/EQBand.h"

#include <gtest/gtest.h>

#include <vector>

// The filter loops' fast forms against their plain ones: both channels of a stereo run side by
// side must give each channel what it gets on its own, and the graphic bank's sum must be the
// gain-weighted sum of its bands run one by one.

namespace
{
// Noise computed from channel and index alone, so separate buffers can be filled with identical
// samples without sharing a generator. The low 16 bits of the hash are scaled to -0.5 to 0.5: 0
// gives -0.5 and 65535 gives 0.5. The unsigned products wrap, which is well defined.
float noiseAt (int c, int i)
{
    auto h = ((juce::uint32) i * 2654435761u) ^ ((juce::uint32) c * 40503u + 17u);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return 0.5f * ((float) ((h ^ (h >> 15)) & 0xffffu) / 32767.5f - 1.0f);
}

/** A resonant low-pass at hz. */
biquad_series::Coefficients<double> lowPass (double hz, double rate)
{
    const auto c = juce::dsp::IIR::ArrayCoefficients<double>::makeLowPass (rate, hz, 2.0);
    // JUCE orders the array b0, b1, b2, a0, a1, a2. Dividing by a0 makes it 1, so it can be left
    // out and five values remain.
    return { c[0] / c[3], c[1] / c[3], c[2] / c[3], c[4] / c[3], c[5] / c[3] };
}
}   // namespace

TEST (BiquadSeries, AStereoRunGivesEachChannelWhatItGetsAlone)
{
    constexpr int n = 300;
    for (int sections = 1; sections <= 8; ++sections)
        for (bool swapped : { false, true })
        {
            std::vector<biquad_series::Coefficients<double>> k;
            // Cutoffs rise from 150 Hz in steps of 150, so no two sections are alike and running
            // one twice or skipping one would show.
            for (int s = 0; s < sections; ++s)
                k.push_back (lowPass (150.0 * (s + 1), 48000.0));
            std::vector<biquad_series::State<double>> together ((size_t) sections), alone ((size_t) sections);
            // Both runs start from the same non-zero memory, so a loop that ignored or cleared the
            // state it was given would be caught.
            for (size_t s = 0; s < (size_t) sections; ++s)
                together[s] = alone[s] = { { { 0.01 * (double) s, -0.02 }, { 0.03, 0.001 * (double) s } } };

            std::vector<float> left (n), right (n), leftAlone (n), rightAlone (n);
            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = leftAlone[(size_t) i] = noiseAt (0, i);
                right[(size_t) i] = rightAlone[(size_t) i] = noiseAt (1, i);
            }
            // The state columns may be taken in either order.
            const int map[2] { swapped ? 1 : 0, swapped ? 0 : 1 };
            float* both[2] { left.data(), right.data() };
            // Entry c of the map names the state column that audio channel c uses; when swapped,
            // the left channel runs on column 1.
            biquad_series::run (sections, k.data(), together.data(), both, map, 2, n);
            for (int c = 0; c < 2; ++c)
            {
                float* one[1] { c == 0 ? leftAlone.data() : rightAlone.data() };
                // Passing &map[c] gives the single channel the column it had in the pair. The two
                // passes share one state array, each moving its own column on.
                biquad_series::run (sections, k.data(), alone.data(), one, &map[c], 1, n);
            }

            for (int i = 0; i < n; ++i)
            {
                ASSERT_EQ (left[(size_t) i], leftAlone[(size_t) i]) << sections << " sections, sample " << i;
                ASSERT_EQ (right[(size_t) i], rightAlone[(size_t) i]) << sections << " sections, sample " << i;
            }
            // The memory must agree as well as the samples, or the next block would drift apart.
            for (size_t s = 0; s < (size_t) sections; ++s)
                EXPECT_EQ (together[s], alone[s]) << sections << " sections";
        }
}

TEST (EQBandSum, IsTheGainWeightedSumOfTheBandsRunAlone)
{
    constexpr int n = 200;
    const double rate = 44100.0;
    using K = EQBand::Coefficients;
    /** Band b's crossovers, low-pass first; band `odd` has a peak instead of its low-pass, whose
        numerator isn't the symmetric one of the crossovers. */
    auto design = [&] (int b, int count, int odd) {
        std::vector<K> k;
        if (b < count - 1)
        {
            const auto lp = b == odd ? juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (rate, 900.0f, 1.2f, 3.0f)
                                     : juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (rate, 100.0f * (float) (b + 1) * 1.5f, 0.9f);
            // The peak filter's a0 isn't 1 as JUCE returns it, so this division matters there.
            k.push_back ({ lp[0] / lp[3], lp[1] / lp[3], lp[2] / lp[3], lp[4] / lp[3], lp[5] / lp[3] });
        }
        if (b > 0)
        {
            const auto hp = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (rate, 100.0f * (float) b * 1.5f + 50.0f, 0.9f);
            // JUCE's makeHighPass already returns a0 as 1, so no division is needed.
            k.push_back ({ hp[0], hp[1], hp[2], hp[4], hp[5] });
        }
        return k;
    };
    struct Case
    {
        const char* name;
        int count, channels;
        float from, to;   // gain of every odd band; even bands ramp the other way; band 3 is silent
        int odd;          // the band with an unsymmetric low-pass, or -1
    };
    const Case cases[] { { "stereo ramps", 11, 2, 0.5f, 2.0f, -1 },
                         { "mono steady", 11, 1, 1.5f, 1.5f, -1 },
                         { "stereo, all the bands, one unsymmetric", EQBand::maxSummed - 1, 2, 0.25f, 1.0f, 20 } };
    for (int width : { 4, 8, 16 })
    {
        // Widths that this machine can't run are skipped, not failed.
        if (! EQBand::canRunWidth (width))
            continue;
        for (auto c : cases)
        {
            const auto where = std::string (c.name) + ", " + std::to_string (width) + " lanes";
            std::vector<std::unique_ptr<EQBand>> summed;
            std::vector<std::vector<K>> sections ((size_t) c.count);
            std::vector<std::vector<biquad_series::State<float>>> alone ((size_t) c.count);
            std::vector<float> g0 ((size_t) c.count), g1 ((size_t) c.count);
            for (int b = 0; b < c.count; ++b)
            {
                // The two flags say whether the band has a low-pass and a high-pass. They must
                // match what design returns for the same band, since the setters below rely on the
                // same conditions.
                summed.push_back (std::make_unique<EQBand> (b<c.count - 1, b> 0));
                sections[(size_t) b] = design (b, c.count, c.odd);
                // The low-pass is at the front and the high-pass at the back. In an end band,
                // which has a single section, front and back are the same one, and the conditions
                // pick the right setter.
                if (b < c.count - 1)
                    summed.back()->setLowPass (sections[(size_t) b].front());
                if (b > 0)
                    summed.back()->setHighPass (sections[(size_t) b].back());
                alone[(size_t) b].resize (sections[(size_t) b].size());
                // In the first case band 1 goes from 0.5 to 2, band 2 from 2 to 0.5, and band 3
                // stays at 0.
                g0[(size_t) b] = b == 3 ? 0.0f : (b % 2 == 1 ? c.from : c.to);
                g1[(size_t) b] = b == 3 ? 0.0f : (b % 2 == 1 ? c.to : c.from);
            }

            // Each heard band alone, in the plain series loop.
            juce::AudioBuffer<float> block (2, n), expected (2, n);
            expected.clear();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    block.setSample (ch, i, noiseAt (ch, i));
            const int channel[2] { 0, 1 };
            for (int b = 0; b < c.count; ++b)
            {
                // Skipping the silent band leaves its separate memory at zero, which the ring
                // check at the end compares against.
                if (b == 3)
                    continue;
                // The series loop works in place, so each band filters its own copy and the shared
                // input stays whole for the next.
                juce::AudioBuffer<float> own (c.channels, n);
                for (int ch = 0; ch < c.channels; ++ch)
                    own.copyFrom (ch, 0, block, ch, 0, n);
                biquad_series::run ((int) sections[(size_t) b].size(), sections[(size_t) b].data(), alone[(size_t) b].data(),
                                    own.getArrayOfWritePointers(), channel, c.channels, n);
                for (int ch = 0; ch < c.channels; ++ch)
                    expected.addFromWithRamp (ch, 0, own.getReadPointer (ch), n, g0[(size_t) b], g1[(size_t) b]);
            }

            std::vector<EQBand*> pointers;
            for (auto& b : summed)
                pointers.push_back (b.get());
            // Reads and writes the same block, so the expected sum has to be finished before this
            // call overwrites the input.
            EQBand::processSum (pointers.data(), c.count, g0.data(), g1.data(), block.getArrayOfReadPointers(), block.getArrayOfWritePointers(),
                                c.channels, n, width);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_NEAR (block.getSample (ch, i), expected.getSample (ch, i), 1.0e-6f) << where << ", channel " << ch << ", sample " << i;

            // Each band's memory is what it would be alone: the first sample it rings with on
            // silence is the plain loop's, exactly; the silent band's memory stays at rest.
            for (int b = 0; b < c.count; ++b)
            {
                juce::AudioBuffer<float> ring (c.channels, 1), ringAlone (c.channels, 1);
                ring.clear();
                ringAlone.clear();
                // With silence going in, whatever comes out stems from the filter memory. No
                // summing of bands is involved, so this comparison can be exact.
                summed[(size_t) b]->process (ring);
                biquad_series::run ((int) sections[(size_t) b].size(), sections[(size_t) b].data(), alone[(size_t) b].data(),
                                    ringAlone.getArrayOfWritePointers(), channel, c.channels, 1);
                for (int ch = 0; ch < c.channels; ++ch)
                    EXPECT_EQ (ring.getSample (ch, 0), ringAlone.getSample (ch, 0)) << where << ", band " << b << ", channel " << ch;
            }
        }
    }
}
