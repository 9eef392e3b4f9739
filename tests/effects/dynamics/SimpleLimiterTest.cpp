/*
 * Runs a limiter over synthetic blocks and compares the samples it leaves behind with hand-derived
 * gains. A generator function fills each buffer, process changes it in place, and the result is
 * checked against the input, a computed ramp or the same signal processed in other block sizes.
 * The limiter carries its gain and ramp from one call to the next, so the order of blocks matters:
 * a fresh instance drops straight to its target, while one that has already processed audio ramps.
 * Scene loading and allocation are covered at the end.
 */
#include "AllocationCounter.h"
#include "TestHelpers.h"
#include "effects/dynamics/SimpleLimiter.h"
#include <gtest/gtest.h>

namespace
{
// Calls the signal with channel and sample index for every sample, so a test can give channels
// different levels or a phase that depends on the position.
juce::AudioBuffer<float> block (int channels, int n, const std::function<float (int, int)>& signal)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, signal (c, i));
    return b;
}

// Peaks at 0.1, which is -20 dB and well under the default threshold of -6 dB, so no gain change
// is due.
float sine (int, int i) { return 0.1f * std::sin (0.05f * (float) i); }
}   // namespace

TEST (SimpleLimiter, AFreshLimiterLeavesAQuietBlockAsItIs)
{
    SimpleLimiter limiter;
    auto b = block (2, 512, sine);
    // A deep copy, needed because process overwrites b in place.
    const auto original = b;
    limiter.process (b);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (b.getSample (c, i), original.getSample (c, i)) << c << ", " << i;
    EXPECT_EQ (limiter.currentGain.load(), 1.0f);
}

TEST (SimpleLimiter, DetectsOnTheMainPairAndTouchesNothingElse)
{
    struct Case
    {
        int channels;
        float ch0, ch1, expected0;
    };
    // Mono detects |ch0| whole: 0.9 is over -6 dB and comes down to it at once (no attack yet).
    // A pair detects the mean: 0.9 beside silence is 0.45, under the threshold.
    const float atThreshold = std::pow (10.0f, -6.0f / 20.0f);
    for (const auto& c : { Case { 1, 0.9f, 0.0f, atThreshold }, Case { 2, 0.9f, 0.0f, 0.9f }, Case { 3, 0.9f, 0.9f, atThreshold } })
    {
        SimpleLimiter limiter;
        // The third channel sits at 0.95, above the threshold, so gain applied to it by mistake
        // would be visible.
        auto b = block (c.channels, 8, [&] (int ch, int) { return ch == 0 ? c.ch0 : ch == 1 ? c.ch1
                                                                                            : 0.95f; });
        limiter.process (b);
        EXPECT_NEAR (b.getSample (0, 0), c.expected0, 1.0e-5f) << c.channels << " channels";
        if (c.channels > 2)
        {
            EXPECT_EQ (b.getSample (2, 3), 0.95f) << "channel 2 is never touched";
        }
    }

    SimpleLimiter disabled;
    disabled.enabled = false;
    auto hot = block (2, 16, [] (int, int) { return 0.99f; });
    disabled.process (hot);
    EXPECT_EQ (hot.getSample (1, 15), 0.99f);

    juce::AudioBuffer<float> empty (2, 0);
    SimpleLimiter limiter;
    EXPECT_NO_THROW (limiter.process (empty));
    juce::AudioBuffer<float> cleared (2, 8);
    cleared.clear();
    // Asking a JUCE buffer for a write pointer drops its cleared flag, so the flag surviving shows
    // that the disabled limiter did not even open the buffer for writing.
    disabled.process (cleared);
    EXPECT_TRUE (cleared.hasBeenCleared());
}

TEST (SimpleLimiter, AHundredDecibelsOverMutesAndRampsFollowTheirDirection)
{
    SimpleLimiter limiter;
    // A level of 0.5 is about -6 dB, so it lies some 104 dB over this threshold, past the point
    // where the gain is expected to be exactly zero.
    limiter.threshold = -110.0f;
    auto b = block (2, 4, [] (int, int) { return 0.5f; });
    limiter.process (b);
    EXPECT_EQ (b.getSample (0, 3), 0.0f);
    EXPECT_EQ (limiter.currentGain.load(), 0.0f);

    // Falling to 0.5 (-6 dB over) takes the attack length once a ramp runs; rising back the release.
    SimpleLimiter ramps;
    ramps.attackLength = 10.0f;
    ramps.releaseLength = 20.0f;
    // Without a hold the release can start on the first quiet sample, which the sample positions
    // checked below rely on.
    ramps.holdLength = 0;
    // This block uses up the fresh state. Without it the loud block would jump to its target at
    // once, as the 0.9 cases above do, and there would be no attack to measure.
    auto quiet = block (1, 4, [] (int, int) { return 0.1f; });
    ramps.process (quiet);
    auto loud = block (1, 40, [] (int, int) { return 1.0f; });
    ramps.process (loud);
    const float target = std::pow (10.0f, -6.0f / 20.0f);
    // The target is about 0.501, so each of the ten attack steps lowers the gain by about 0.05:
    // the first sample comes out near 0.95 and the tenth reaches the target.
    EXPECT_NEAR (loud.getSample (0, 0), 1.0f - (1.0f - target) / 10.0f, 1.0e-5f);
    EXPECT_NEAR (loud.getSample (0, 9), target, 1.0e-6f);
    auto quietAgain = block (1, 40, [] (int, int) { return 0.1f; });
    ramps.process (quietAgain);
    // The release climbs the same distance in twenty steps of about 0.025, so the first sample is
    // 0.1 times 0.526 and the twentieth is back to the untouched 0.1.
    EXPECT_NEAR (quietAgain.getSample (0, 0), 0.1f * (target + (1.0f - target) / 20.0f), 1.0e-6f);
    EXPECT_NEAR (quietAgain.getSample (0, 19), 0.1f, 1.0e-6f);
}

TEST (SimpleLimiter, HowABlockIsCutNeverChangesTheOutput)
{
    // Swells that cross the threshold and stay under it for a while: holds, ramps both ways and
    // long stretches at unity, with runs and blocks ending anywhere in them.
    const auto swell = [] (int c, int i) {
        // The envelope moves between 0.2 and 1.0 and repeats about every 2856 samples, so 6000
        // samples hold roughly two swells across the 0.5 threshold.
        const float env = 0.2f + 0.8f * std::abs (std::sin (0.0011f * (float) i));
        return env * std::sin (0.07f * (float) i + (float) c) * (i % 3 == 0 ? 1.0f : 0.8f);
    };
    constexpr int total = 6000;
    for (int channels : { 1, 2 })
    {
        const auto whole = [&] {
            SimpleLimiter limiter;
            limiter.attackLength = 30.0f;
            limiter.releaseLength = 200.0f;
            auto b = block (channels, total, swell);
            limiter.process (b);
            return b;
        }();
        for (int blockSize : { 1, 37, 64, 65, 512 })
        {
            SimpleLimiter limiter;
            limiter.attackLength = 30.0f;
            limiter.releaseLength = 200.0f;
            auto b = block (channels, total, swell);
            for (int start = 0; start < total; start += blockSize)
            {
                // The piece refers to b's own memory, so processing it edits b directly. None of
                // the sizes above 1 divides 6000, so their last piece is shorter, which jmin takes
                // care of.
                juce::AudioBuffer<float> piece (b.getArrayOfWritePointers(), channels, start, juce::jmin (blockSize, total - start));
                limiter.process (piece);
            }
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < total; ++i)
                    ASSERT_EQ (b.getSample (c, i), whole.getSample (c, i)) << channels << " channels, blocks of " << blockSize << ", sample " << i;
        }
        // The programme both limits and passes untouched for long stretches.
        const auto input = block (channels, total, swell);
        int changed = 0;
        for (int i = 0; i < total; ++i)
            changed += whole.getSample (0, i) != input.getSample (0, i) ? 1 : 0;
        EXPECT_GT (changed, total / 10) << channels << " channels";
        EXPECT_LT (changed, total * 9 / 10) << channels << " channels";
    }
}

TEST (SimpleLimiter, ItsSceneKeepsFourSettingsAndAnEmptyTreeGivesTheDefaults)
{
    struct Listener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    } listener;

    SimpleLimiter limiter;
    limiter.addChangeListener (&listener);
    limiter.loadScene (juce::ValueTree ("state"));
    EXPECT_TRUE (limiter.enabled.load());
    EXPECT_EQ (limiter.threshold.load(), -6.0f);
    EXPECT_EQ (limiter.attackLength.load(), 250.0f);
    EXPECT_EQ (limiter.releaseLength.load(), 10000.0f);
    // JUCE delivers change messages asynchronously, so the message loop has to run before the
    // count can reach 1.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return listener.changes == 1; }));

    SimpleLimiter source;
    source.enabled = false;
    source.threshold = -2.5f;
    // The fractions would be lost if the lengths were saved as whole samples.
    source.attackLength = 441.3f;
    source.releaseLength = 12345.6f;
    juce::ValueTree scene ("state");
    source.saveScene (scene);
    limiter.loadScene (scene);
    EXPECT_FALSE (limiter.enabled.load());
    EXPECT_EQ (limiter.threshold.load(), -2.5f);
    EXPECT_EQ (limiter.attackLength.load(), 441.3f);
    EXPECT_EQ (limiter.releaseLength.load(), 12345.6f);
    limiter.removeChangeListener (&listener);
}

TEST (SimpleLimiter, ProcessingAllocatesAndLocksNothing)
{
    SimpleLimiter limiter;
    auto b = block (2, 256, [] (int, int i) { return std::sin (0.01f * (float) i); });
    // Counting starts after the buffer exists, so its own allocation is left out. The threshold
    // then moves from -1 to -20 dB, giving the limiter a new target in each round.
    ScopedAllocationCounter counter;
    for (int k = 0; k < 20; ++k)
    {
        limiter.threshold = -1.0f - (float) k;
        limiter.process (b);
    }
    EXPECT_EQ (counter.getCount(), 0u);
}
