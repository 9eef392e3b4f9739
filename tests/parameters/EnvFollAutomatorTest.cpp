/*
 * Feeds constant-level blocks to the envelope follower modulator and checks its timing, its hold
 * length and its stored scene. Parameters set the attack, release and hold times, and the output
 * is read after whole 1 ms blocks so that elapsed time can be counted in blocks. The inner
 * follower holds the ring and the level range, which the scene must carry along with the
 * parameters.
 */
#include <gtest/gtest.h>

#include "ModulatorTestHelpers.h"
#include "parameters/EnvFollAutomator.h"

using namespace modulator_testing;

namespace
{
using Ptr = juce::ReferenceCountedObjectPtr<EnvFollAutomator>;
}

TEST (EnvFollAutomator, StepInputRisesWithAttackAndFallsWithRelease)
{
    SharedTransport transport;
    Ptr follower = new EnvFollAutomator();
    EXPECT_EQ (follower->modType.load(), AutoMod::envelopeFollowerMod);
    follower->attack.setParamValue (10.0f);
    follower->release.setParamValue (100.0f);
    follower->hold.setParamValue (1.0f);
    follower->refreshSmoothWindow();

    constexpr int block = 48; // 1 ms
    for (int i = 0; i < 5; ++i)
        runBlock (*follower, 0.0f, block);
    // Five of the ten attack milliseconds bring the output about half way up.
    for (int i = 0; i < 5; ++i)
        runBlock (*follower, 1.0f, block);
    EXPECT_NEAR (follower->output.load(), 0.5f, 0.02f);
    // Six more blocks make 11 ms, one past the attack, so the output must sit at exactly 1 and not
    // merely near it.
    for (int i = 0; i < 6; ++i)
        runBlock (*follower, 1.0f, block);
    EXPECT_FLOAT_EQ (follower->output.load(), 1.0f);

    // One block is spent in the 1 ms hold, and the other 50 are half of the 100 ms release.
    for (int i = 0; i < 51; ++i)
        runBlock (*follower, 0.0f, block);
    EXPECT_NEAR (follower->output.load(), 0.5f, 0.03f);
    // The total is now 103 ms of silence against 101 ms of hold and release, so the output has to
    // be exactly 0.
    for (int i = 0; i < 52; ++i)
        runBlock (*follower, 0.0f, block);
    EXPECT_FLOAT_EQ (follower->output.load(), 0.0f);
}

TEST (EnvFollAutomator, HoldFollowsTheSampleRateOnceKnown)
{
    SharedTransport transport;
    // A rate of zero would give a hold of no samples, so the ring keeps a floor of one.
    transport.shared->currentSampleRate = 0.0;
    Ptr follower = new EnvFollAutomator();
    EXPECT_EQ (follower->follower.getHoldLength(), 1) << "never a zero-length ring";
    EXPECT_TRUE (std::isfinite (runBlock (*follower, 0.5f)));

    transport.shared->currentSampleRate = sampleRate;
    follower->hold.setParamValue (10.0f);
    // The length is read after a block has run with the new rate and hold: 10 ms at 48 kHz is 480
    // samples.
    runBlock (*follower, 0.5f);
    EXPECT_EQ (follower->follower.getHoldLength(), 480);
}

TEST (EnvFollAutomator, SceneRoundTripsWithItsRange)
{
    SharedTransport transport;
    Ptr source = new EnvFollAutomator();
    source->attack.setParamValue (25.0f);
    source->release.setParamValue (800.0f);
    source->attackSlope.setParamValue (40.0f);
    source->releaseSlope.setParamValue (-60.0f);
    source->hold.setParamValue (20.0f);
    source->sync.setValue (1.0f);
    source->follower.setRange (-40.0f, -6.0f);

    juce::ValueTree scene ("mod0");
    source->saveScene (scene);

    Ptr loaded = new EnvFollAutomator();
    loaded->loadScene (scene);
    for (auto [a, b] : { std::pair { &source->attack, &loaded->attack }, { &source->release, &loaded->release },
                         { &source->attackSlope, &loaded->attackSlope }, { &source->releaseSlope, &loaded->releaseSlope },
                         { &source->hold, &loaded->hold }, { &source->sync, &loaded->sync } })
        EXPECT_NEAR (AutoMod::valueOf (*b), AutoMod::valueOf (*a), 1.0e-3f) << a->name;
    EXPECT_FLOAT_EQ (loaded->follower.envRangeMin.load(), -40.0f);
    EXPECT_FLOAT_EQ (loaded->follower.envRangeMax.load(), -6.0f);

    // A stored minimum above the maximum comes down to it.
    scene.setProperty ("envRange_min", -3.0, nullptr);
    // Only the minimum was changed in the scene, so the maximum is still -6 and both ends meet
    // there. That leaves a range of no width, which the block run below must survive without a
    // NaN.
    loaded->loadScene (scene);
    EXPECT_FLOAT_EQ (loaded->follower.envRangeMin.load(), -6.0f);
    EXPECT_TRUE (std::isfinite (runBlock (*loaded, 0.5f)));
}
