#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "effects/eq/Vocoder.h"
#include "effects/time/EffectRig.h"
#include <gtest/gtest.h>

namespace
{
using effect_testing::setValue;
using Rig = effect_testing::EffectRig<Vocoder>;

float tone1500 (int, juce::int64 i) { return 0.5f * std::sin (juce::MathConstants<float>::twoPi * 1500.0f * (float) i / 48000.0f); }

/** The rising zero crossings per second of channel 0 over `seconds`, after one second of settling. */
double frequencyOf (Rig& r, const Rig::Signal& input, double seconds = 0.5)
{
    r.runFor (48000, input);
    int crossings = 0;
    float previous = 0.0f;
    r.runFor ((juce::int64) (seconds * 48000), input, [&] (juce::int64, const juce::AudioBuffer<float>& out, int i) {
        const float v = out.getSample (0, i);
        if (previous <= 0.0f && v > 0.0f)
            ++crossings;
        previous = v;
    });
    return crossings / seconds;
}

std::vector<float> outputOf (int block, int total, const Rig::Signal& input)
{
    Rig r (48000.0, 512);
    setValue (*r.effect->params[Vocoder::shiftIndex], 7.0f);
    std::vector<float> out;
    while ((int) out.size() < total)
    {
        auto& b = r.run (input, block);
        for (int i = 0; i < b.getNumSamples(); ++i)
            out.push_back (b.getSample (0, i));
    }
    out.resize ((size_t) total);
    return out;
}
} // namespace

TEST (Vocoder, ShiftsABinCentredToneByTheRatio)
{
    for (auto [semis, expected] : { std::pair<float, double> { 0.0f, 1500.0 }, { 12.0f, 3000.0 } })
    {
        Rig r (48000.0, 512);
        ASSERT_EQ (r.effect->getFFTSize(), 512);
        EXPECT_EQ (r.effect->getLatencySamples(), 128) << "one hop";
        setValue (*r.effect->params[Vocoder::shiftIndex], semis);
        EXPECT_NEAR (frequencyOf (r, tone1500), expected, expected * 0.01) << semis;
    }
}

TEST (Vocoder, BothOutputsCarryTheLeftInputAlone)
{
    Rig a (48000.0, 512), b (48000.0, 512);
    juce::Random random (3);
    const auto withNoiseRight = [&random] (int c, juce::int64 i) { return c == 0 ? tone1500 (0, i) : random.nextFloat(); };
    for (int k = 0; k < 40; ++k)
    {
        auto& x = a.run (withNoiseRight);
        auto& y = b.run ([] (int c, juce::int64 i) { return c == 0 ? tone1500 (0, i) : 0.0f; });
        for (int i = 0; i < x.getNumSamples(); ++i)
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
    r.runFor (2048, Rig::silence);
    float loudest = 0.0f;
    r.runFor (4096, Rig::silence, [&] (juce::int64, const juce::AudioBuffer<float>& out, int i) { loudest = juce::jmax (loudest, std::abs (out.getSample (0, i))); });
    EXPECT_EQ (loudest, 0.0f);

    const auto reference = outputOf (512, 20000, tone1500);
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
                finite = finite && std::isfinite (out.getSample (0, i)) && std::abs (out.getSample (0, i)) < 1000.0f;
            });
            r.runFor ((juce::int64) (rate / 8), Rig::silence, [&] (juce::int64, const juce::AudioBuffer<float>& out, int i) {
                finite = finite && std::isfinite (out.getSample (1, i));
            });
            EXPECT_TRUE (finite) << rate << " Hz, block " << block;
        }
}
