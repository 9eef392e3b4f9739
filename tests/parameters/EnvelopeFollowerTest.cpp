/*
 * Exercises the envelope follower on its own, without parameters or a transport. Each block's
 * level is mapped through a decibel range to 0 to 1, held for a time, smoothed by attack and
 * release, and bent by a slope exponent. The tests count blocks of 1 ms to place the output on its
 * ramps, then press the edges: a range of no width, an unknown sample rate, holds longer than the
 * window and empty blocks. The follower keeps its state between calls, so the steps within a test
 * build on one another.
 */
#include <gtest/gtest.h>

#include "parameters/EnvelopeFollower.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 48; // 1 ms

// Both channels carry the same constant level, and the result is the output after the last block.
// State carries over from earlier calls; with numBlocks at 0 the present level comes back
// unchanged.
float runBlocks (EnvelopeFollower& follower, const EnvelopeFollower::Settings& settings, float level, int numBlocks)
{
    juce::AudioBuffer<float> block (2, blockSize);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), level, blockSize);

    float out = follower.getShapedLevel();
    for (int b = 0; b < numBlocks; ++b)
        out = follower.process (block, settings);
    return out;
}
} // namespace

TEST (EnvelopeFollower, StepInputRisesWithAttackAndFallsWithRelease)
{
    EnvelopeFollower follower;
    follower.setHold (1.0f, rate);
    EnvelopeFollower::Settings settings;
    settings.attackMs = 10.0f;
    settings.releaseMs = 100.0f;
    settings.sampleRate = rate;

    runBlocks (follower, settings, 0.0f, 5);
    EXPECT_FLOAT_EQ (follower.getShapedLevel(), 0.0f);

    // Full scale maps to 1; the smoothed level ramps there linearly over the attack time.
    EXPECT_NEAR (runBlocks (follower, settings, 1.0f, 5), 0.5f, 0.01f);
    // Nine of the ten attack blocks are done here, hence 0.9, and the tenth lands exactly on 1.
    EXPECT_NEAR (runBlocks (follower, settings, 1.0f, 4), 0.9f, 0.01f);
    EXPECT_FLOAT_EQ (runBlocks (follower, settings, 1.0f, 1), 1.0f);

    // After the input stops the level holds for the hold time, then falls over the release time.
    EXPECT_FLOAT_EQ (runBlocks (follower, settings, 0.0f, 1), 1.0f);
    // The block above used up the 1 ms hold, so these 50 are half of the release.
    EXPECT_NEAR (runBlocks (follower, settings, 0.0f, 50), 0.5f, 0.02f);
    // At 99 of 100 release blocks about 0.01 is left, inside the tolerance. The two blocks that
    // follow pass the end, where exactly 0 is required.
    EXPECT_NEAR (runBlocks (follower, settings, 0.0f, 49), 0.0f, 0.02f);
    EXPECT_FLOAT_EQ (runBlocks (follower, settings, 0.0f, 2), 0.0f);
}

TEST (EnvelopeFollower, SlopesReshapeTheSmoothedLevel)
{
    // Zero percent leaves the curve straight, 50 gives 1.5 and 100 squares it, while -100 takes
    // the square root.
    const std::pair<float, float> exponents[] = { { 0.0f, 1.0f }, { 100.0f, 2.0f }, { -100.0f, 0.5f }, { 50.0f, 1.5f } };
    for (auto [percent, exponent] : exponents)
        EXPECT_FLOAT_EQ (EnvelopeFollower::slopeExponent (percent), exponent);

    EnvelopeFollower follower;
    follower.setHold (1.0f, rate);
    EnvelopeFollower::Settings settings;
    settings.attackMs = 10.0f;
    settings.attackSlopePercent = 100.0f;
    settings.sampleRate = rate;

    runBlocks (follower, settings, 0.0f, 5);
    // Half way through a squared attack: 0.5^2.
    EXPECT_NEAR (runBlocks (follower, settings, 1.0f, 5), 0.25f, 0.01f);
}

TEST (EnvelopeFollower, RangeMapsLevelsAndNeverDividesByZero)
{
    EnvelopeFollower follower;
    // The default range runs from -60 to 0, so -30 lies half way and -100 is clamped to the
    // bottom.
    EXPECT_FLOAT_EQ (follower.mapLevel (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (follower.mapLevel (-60.0f), 0.0f);
    EXPECT_FLOAT_EQ (follower.mapLevel (-100.0f), 0.0f);
    EXPECT_FLOAT_EQ (follower.mapLevel (-30.0f), 0.5f);

    // A stored scene may hold a range of no width: it becomes a threshold, not a NaN.
    follower.setRange (-20.0f, -20.0f);
    EXPECT_FLOAT_EQ (follower.mapLevel (-10.0f), 1.0f);
    EXPECT_FLOAT_EQ (follower.mapLevel (-30.0f), 0.0f);

    EnvelopeFollower::Settings settings;
    settings.sampleRate = rate;
    // An amplitude of 0.5 is about -6 dB, above the threshold at -20, so the output goes to full.
    const float out = runBlocks (follower, settings, 0.5f, 3);
    EXPECT_TRUE (std::isfinite (out));
    EXPECT_FLOAT_EQ (out, 1.0f);
}

TEST (EnvelopeFollower, HoldIsAtLeastOneSampleAndFitsTheWindow)
{
    EnvelopeFollower follower;
    EXPECT_EQ (follower.getHoldLength(), 1);

    follower.setHold (1.9f, 0.0); // before the sample rate is known
    EXPECT_EQ (follower.getHoldLength(), 1);

    // 100 ms at 192 kHz asks for 19200 samples and already reaches the maximum; twice the rate
    // asks for 38400 and has to be capped.
    follower.setHold (100.0f, 192000.0);
    EXPECT_EQ (follower.getHoldLength(), EnvelopeFollower::maxHoldSamples);

    follower.setHold (100.0f, 384000.0);
    EXPECT_EQ (follower.getHoldLength(), EnvelopeFollower::maxHoldSamples);

    EnvelopeFollower::Settings settings;
    settings.sampleRate = 384000.0;
    // 500 blocks are 24000 samples, which outlasts the longest hold.
    EXPECT_TRUE (std::isfinite (runBlocks (follower, settings, 0.25f, 500)));

    // An empty block changes only the held level.
    juce::AudioBuffer<float> empty (2, 0);
    const float before = follower.getShapedLevel();
    EXPECT_FLOAT_EQ (follower.process (empty, settings), before);
}
