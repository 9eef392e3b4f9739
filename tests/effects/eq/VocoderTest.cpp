/*
 * Measures a pitch shifter from outside: test signals go in through a rig, and the output is
 * judged by its strongest frequency, its best-matching lag, exact equality between runs, or its
 * allocation count. Most tests build a fresh rig, set the shift parameter in semitones and collect
 * channel 0 through a per-sample callback. The block-size comparison instead calls the effect's
 * inner processing directly, so that the start-up fade cannot blur an exact match. Stretches of
 * output where the fade or the first frames still sound are run but left out of the measurements.
 */
#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "effects/eq/Vocoder.h"
#include "effects/time/EffectRig.h"
#include <gtest/gtest.h>

namespace
{
using effect_testing::setValue;
using Rig = effect_testing::EffectRig<Vocoder>;

// At 48 kHz a 512-point frame has bins 93.75 Hz apart, so 1500 Hz is exactly bin 16. The channel
// is ignored: both sides get the same tone.
float tone1500 (int, juce::int64 i) { return 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1500.0f * (float) i / 48000.0f); }

/** The strongest frequency of channel 0, in 10-Hz steps from 500 to 6000 Hz, over a quarter of
    a second after one second of settling. */
double frequencyOf (Rig& r, const Rig::Signal& input)
{
    r.runFor (48000, input);
    std::vector<float> x;
    r.runFor (12000, input, [&] (juce::int64, const juce::AudioBuffer<float>& out, int i) { x.push_back (out.getSample (0, i)); });
    double best = 0.0, bestPower = -1.0;
    // Starting bestPower below zero lets the first candidate win even on silence, which then reads
    // as 500 Hz.
    for (double f = 500.0; f <= 6000.0; f += 10.0)
    {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            // A Hann window keeps leakage from outweighing the true peak. 12000 samples resolve 4
            // Hz, so its main lobe reaches 8 Hz to each side and a tone between two 10-Hz steps is
            // still caught.
            const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) x.size());
            re += w * x[i] * std::cos (juce::MathConstants<double>::twoPi * f * (double) i / 48000.0);
            im += w * x[i] * std::sin (juce::MathConstants<double>::twoPi * f * (double) i / 48000.0);
        }
        if (re * re + im * im > bestPower)
        {
            bestPower = re * re + im * im;
            best = f;
        }
    }
    return best;
}

/** The vocoder's own output, without the effect's strips and start-up fade, for blocks of one size. */
std::vector<float> outputOf (int block, int total, const Rig::Signal& input)
{
    Rig r (48000.0, 512);
    setValue (*r.effect->params[Vocoder::shiftIndex], 7.0f);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // Whole blocks run until total is reached and the surplus is cut: 441-sample blocks need 46
    // calls, giving 20286 samples for 20000.
    while ((int) out.size() < total)
    {
        // out grows only after the call, so its size is still the stream position of this block's
        // first sample.
        for (int i = 0; i < block; ++i)
            buffer.setSample (0, i, input (0, (juce::int64) out.size() + i));
        r.effect->processBlock_internal (buffer, midi);
        for (int i = 0; i < block; ++i)
            out.push_back (buffer.getSample (0, i));
    }
    out.resize ((size_t) total);
    return out;
}
}   // namespace

TEST (Vocoder, ShiftsABinCentredToneByTheRatio)
{
    // The ratio is 2 to the power semis / 12, so 12 semitones move bin 16 to bin 32, again a bin
    // centre.
    for (auto [semis, expected] : { std::pair<float, double> { 0.0f, 1500.0 }, { 12.0f, 3000.0 } })
    {
        Rig r (48000.0, 512);
        ASSERT_EQ (r.effect->getFFTSize(), 512);
        EXPECT_EQ (r.effect->getLatencySamples(), 256) << "two hops";
        setValue (*r.effect->params[Vocoder::shiftIndex], semis);
        EXPECT_NEAR (frequencyOf (r, tone1500), expected, 10.0) << semis;
    }
}

// A host delays every other track by the reported latency, so it must be the delay the effect
// really adds: the lag at which the unshifted output best matches the input.
TEST (Vocoder, ReportsTheDelayItAddsAtEveryRateAndFrameSize)
{
    for (double rate : { 44100.0, 48000.0 })
        for (int block : { 256, 1024 })
        {
            Rig r (rate, block);
            setValue (*r.effect->params[Vocoder::shiftIndex], 0.0f);
            juce::Random random (11);
            // Noise matches itself at one lag, where a tone would match at every period. Taking
            // off 0.5 removes the mean, which would correlate at every lag.
            std::vector<float> noise ((size_t) rate);
            for (auto& v : noise)
                v = random.nextFloat() - 0.5f;
            const auto input = [&noise] (int, juce::int64 i) { return noise[(size_t) i % noise.size()]; };

            // A quarter of a second lets the start-up fade and the first frames pass.
            const auto settled = (juce::int64) (rate / 4);
            std::vector<float> out;
            r.runFor ((juce::int64) rate, input, [&] (juce::int64 i, const juce::AudioBuffer<float>& b, int k) {
                if (i >= settled)
                    out.push_back (b.getSample (0, k));
            });

            // The search must stay shorter than settled, or the input index below goes negative
            // and the cast to size_t picks an unrelated sample.
            const int maxLag = 4 * r.effect->getFFTSize();
            const int span = juce::jmin (16384, (int) out.size() - maxLag);
            int bestLag = -1;
            double best = -1.0;
            for (int lag = 0; lag <= maxLag; ++lag)
            {
                double xy = 0.0, xx = 0.0, yy = 0.0;
                for (int t = 0; t < span; ++t)
                {
                    const double x = input (0, settled + t - lag), y = out[(size_t) t];
                    xy += x * y;
                    xx += x * x;
                    yy += y * y;
                }
                // Dividing by both energies makes the match independent of gain, and the tiny term
                // avoids a division by zero on silence. A tie keeps the shorter lag.
                if (const double c = xy / std::sqrt (xx * yy + 1.0e-30); c > best)
                {
                    best = c;
                    bestLag = lag;
                }
            }
            EXPECT_GT (best, 0.9) << rate << " Hz, block " << block;
            EXPECT_EQ (r.effect->getLatencySamples(), bestLag) << rate << " Hz, block " << block << ", correlation " << best;
        }
}

TEST (Vocoder, BothOutputsCarryTheLeftInputAlone)
{
    Rig a (48000.0, 512), b (48000.0, 512);
    juce::Random random (3);
    const auto withNoiseRight = [&random] (int c, juce::int64 i) { return c == 0 ? tone1500 (0, i) : random.nextFloat(); };
    // After the first blocks, in which the effect's start-up fade still lets the dry input through.
    for (int k = 0; k < 80; ++k)
    {
        auto& x = a.run (withNoiseRight);
        auto& y = b.run ([] (int c, juce::int64 i) { return c == 0 ? tone1500 (0, i) : 0.0f; });
        // The first 40 blocks must still be run on both rigs to keep them in step; they just
        // aren't compared.
        for (int i = 0; i < x.getNumSamples() && k >= 40; ++i)
        {
            ASSERT_EQ (x.getSample (0, i), x.getSample (1, i));
            ASSERT_EQ (x.getSample (0, i), y.getSample (0, i));
        }
    }
}

TEST (Vocoder, SilenceFollowsTheTailAndBlockSizesDoNotMatter)
{
    Rig r (48000.0, 512);
    r.runFor (24000, tone1500);
    // 2048 samples are four 512-sample frames, after which the output must be exactly zero, not
    // merely quiet.
    r.runFor (2048, Rig::silence);
    float loudest = 0.0f;
    r.runFor (4096, Rig::silence, [&] (juce::int64, const juce::AudioBuffer<float>& out, int i) { loudest = juce::jmax (loudest, std::abs (out.getSample (0, i))); });
    EXPECT_EQ (loudest, 0.0f);

    const auto reference = outputOf (512, 20000, tone1500);
    // Two silent outputs would also be equal, so the reference must first prove that it carries
    // sound.
    float energy = 0.0f;
    for (auto v : reference)
        energy += v * v;
    EXPECT_GT (energy, 1.0f);
    for (int block : { 1, 441 })
        EXPECT_EQ (outputOf (block, 20000, tone1500), reference) << block;
}

TEST (Vocoder, NothingAllocatesWhileTheShiftSweeps)
{
    testing_helpers::ProductHarness h (48000.0, 256);
    auto* fx = dynamic_cast<Vocoder*> (h.loadEffect (Vocoder::typeCode, 0));
    ASSERT_NE (fx, nullptr);
    h.processBlocks (20, tone1500);
    std::size_t count = 0;
    testing_helpers::ProductHarness::onAudioThread ([&] {
        auto* shift = fx->params[Vocoder::shiftIndex]->getValueObject();
        ScopedAllocationCounter counter;
        for (int b = 0; b < 400; ++b)
        {
            // Sweeps from -24 up to about 22.7 semitones in 37 steps, then jumps back, so both
            // small and large changes are counted.
            shift->value = -24.0f + 48.0f * (float) (b % 37) / 37.0f;
            h.processBlock (tone1500);
        }
        count = counter.getCount();
    });
    EXPECT_EQ (count, 0u);
}

TEST (Vocoder, OutputStaysFiniteAtEveryRateAndBlockSize)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int block : { 1, 64, 4096 })
        {
            Rig r (rate, block);
            setValue (*r.effect->params[Vocoder::shiftIndex], -24.0f);
            juce::Random random (7);
            const auto noise = [&random] (int, juce::int64) { return random.nextFloat() * 2.0f - 1.0f; };
            bool finite = true;
            r.runFor ((juce::int64) (rate / 4), noise, [&] (juce::int64, const juce::AudioBuffer<float>& out, int i) {
                // The bound of 1000 catches output that grows without yet becoming infinite; one
                // bad sample keeps the flag false.
                finite = finite && std::isfinite (out.getSample (0, i)) && std::abs (out.getSample (0, i)) < 1000.0f;
            });
            r.runFor ((juce::int64) (rate / 8), Rig::silence, [&] (juce::int64, const juce::AudioBuffer<float>& out, int i) {
                finite = finite && std::isfinite (out.getSample (1, i));
            });
            EXPECT_TRUE (finite) << rate << " Hz, block " << block;
        }
}
