/*
 * Plays signals through the whole product in a ProductHarness and compares output with input. Each
 * test loads gain effects into the chain, runs a fraction of a bar so that fades and parameter
 * changes settle, and then measures a single block. Measuring earlier would catch the ramps
 * instead of the final level.
 */
#include "ProductHarness.h"
#include <gtest/gtest.h>

using testing_helpers::ProductHarness;

namespace
{
ProductHarness::Signal tone (double rate)
{
    // Adding the channel number shifts the phase by one radian per channel, so swapped or doubled
    // channels would not match the input.
    return [rate] (int c, juce::int64 i) { return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (double) i / rate + c); };
}
} // namespace

TEST (ProductAudio, SilenceStaysSilentAndAToneKeepsItsLevelAtEveryRate)
{
    struct Case { double rate; int block; int gains; };
    const Case cases[] = {
        { 44100.0, 512, 0 }, { 48000.0, 64, 2 }, { 96000.0, 256, 4 }, { 192000.0, 1024, 1 }, { 22050.0, 128, 1 },
    };
    for (const auto& c : cases)
    {
        ProductHarness h (c.rate, c.block);
        for (int i = 0; i < c.gains; ++i)
            ASSERT_NE (h.loadEffect (43, i), nullptr);

        h.runBars (0.5);
        const auto& quiet = h.processBlock();
        EXPECT_EQ (quiet.getMagnitude (0, c.block), 0.0f) << c.rate;
        EXPECT_EQ (quiet.getMagnitude (1, 0, c.block), 0.0f) << c.rate;

        // Unity everywhere once the fades settled: the output is the input, sample for sample.
        const auto input = tone (c.rate);
        h.runBars (0.5, input);
        // Read before the block is processed, because the tone depends on the absolute sample
        // index and the harness counts on as it runs.
        const auto start = h.samplesProcessed;
        const auto& out = h.processBlock (input);
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.block; ++i)
                worst = juce::jmax (worst, std::abs (out.getSample (ch, i) - input (ch, start + i)));
        EXPECT_LT (worst, 1e-5f) << c.rate;
    }
}

TEST (ProductAudio, MasterFxMixParameterBlendsTheChainWithItsInput)
{
    ProductHarness h (48000.0, 256);
    auto* gain = h.loadEffect (43, 0);
    ASSERT_NE (gain, nullptr);
    gain->getControlParameter (0)->setParamValue (-100.0f);   // the chain's output is silence

    const auto dc = [] (int, juce::int64) { return 0.4f; };
    h.runBars (0.5, dc);
    EXPECT_NEAR (h.processBlock (dc).getSample (0, 100), 0.0f, 1e-6);

    ProductHarness::press (h.chain().fxMix, 0.25f);
    h.runBars (0.25, dc);
    // The chain is silent, so a mix of 0.25 leaves 0.75 of the input: 0.25 * 0 + 0.75 * 0.4 = 0.3.
    // With the chain disabled below, the input must return exactly, not just nearly.
    EXPECT_NEAR (h.processBlock (dc).getSample (1, 100), 0.3f, 1e-5);

    ProductHarness::press (h.chain().fxEnable, 0.0f);
    h.runBars (0.25, dc);
    EXPECT_EQ (h.processBlock (dc).getSample (0, 100), 0.4f);
}
