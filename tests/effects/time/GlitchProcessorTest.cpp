/*
 * Drives the glitch processor block by block under a fake transport and checks both its sound and
 * the state it publishes, such as the current step, read position and repeat count. Chances are
 * set to 0 or 1 where a test needs to know which steps fire, and a fixed seed makes the remaining
 * random choices repeatable. Most checks read the state after a whole block, so an event is known
 * only to within one block. The later tests cover saving and loading, allocation on the audio
 * thread, and stability over sample rates and block sizes.
 */
#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "StutterRig.h"
#include "effects/time/GlitchProcessor.h"
#include "framework/StateTestHelpers.h"
#include "parameters/ParameterSetup.h"
#include <gtest/gtest.h>

namespace
{
using effect_testing::setValue;
using Rig = effect_testing::SharedTransportRig<GlitchProcessor>;

/** A seeded glitch at 48 kHz, 120 bpm 4/4: bars of 96000 samples, steps of 6000. */
struct GlitchRig : Rig
{
    // Starts with each step's chance at 0, so a test hears only the steps it switches on itself.
    GlitchRig()
    {
        effect().setSeed (1234);
        setAll (0.0f);
    }
    void setAll (float p)
    {
        for (int i = 0; i < ProbabilitySequencer::numSteps; ++i)
            effect().sequence.setProbability (i, p);
    }
    // The value depends on the sample index alone, so the expected output can be computed for a
    // position without storing the input.
    static float tone (int, juce::int64 i) { return 0.5f * std::sin (0.05f * (float) i); }
};
}   // namespace

// With no step firing, the input must come through unchanged. The first 200 blocks are not
// measured; the 400 after them are 102400 samples, more than a bar of 96000, so each of the 16
// steps is passed once while measuring.
TEST (GlitchMachine, WithoutChancesTheOutputIsTheDryStrip)
{
    GlitchRig r;
    EXPECT_EQ (r.effect().getName(), "Glitch Machine");
    EXPECT_EQ (r.effect().getNumParams(), GlitchProcessor::numParams);
    for (int b = 0; b < 200; ++b)
        r.run (GlitchRig::tone);
    double worst = 0.0;
    for (int b = 0; b < 400; ++b)
    {
        const auto start = r.rig->processed;
        auto& out = r.run (GlitchRig::tone);
        for (int i = 0; i < out.getNumSamples(); ++i)
            worst = juce::jmax (worst, (double) std::abs (out.getSample (1, i) - GlitchRig::tone (1, start + i)));
    }
    EXPECT_LT (worst, 1e-4);
    // A current step of -1 means that no step is playing.
    EXPECT_EQ (r.effect().sequence.currentStep.load(), -1);
}

TEST (GlitchMachine, AFullReverseChancePlaysBackwardsFromTheSliceEnd)
{
    GlitchRig r;
    auto& fx = r.effect();
    setValue (*fx.params[GlitchProcessor::reverseIndex], 100.0f);
    fx.sequence.setProbability (2, 1.0f);

    // Stops after the block in which step 2 fires, so part of that block may already have been
    // read from the slice.
    while (fx.sequence.currentStep.load() != 2)
        r.run (GlitchRig::tone);
    EXPECT_EQ (fx.targetRate, -1.0f);
    const float first = fx.readPosition.load();
    EXPECT_LT (first, (float) fx.sliceEnd.load());
    // At most one block of 256 samples has been read at a rate of -1, so the position is at most
    // 256 below the slice end; 300 leaves some room.
    EXPECT_GT (first, (float) fx.sliceEnd.load() - 300.0f) << "starts at the slice end";
    r.run (GlitchRig::tone);
    EXPECT_LT (fx.readPosition.load(), first) << "and reads backwards";
}

TEST (GlitchMachine, RepeatsDecayAndTheTailCoversThem)
{
    GlitchRig r;
    auto& fx = r.effect();
    setValue (*fx.params[GlitchProcessor::decayIndex], 3.0f);
    setValue (*fx.params[GlitchProcessor::repeatsIndex], 16.0f);
    // A sixty-fourth of the 96000 sample bar is 1500 samples, so 16 repeats last 24000. Starting
    // from step 1 at 6000 they end near 30000, well inside the 200 blocks, or 51200 samples.
    setValue (*fx.params[GlitchProcessor::lengthIndex], 1.0f / 64.0f);
    fx.sequence.setProbability (1, 1.0f);

    float lastGainDb = 0.0f;
    int most = 0;
    for (int b = 0; b < 200; ++b)
    {
        r.run (GlitchRig::tone);
        // Overwritten in each block that ends in repeat 15, so the last such value is kept. The
        // floor of -200 dB stands in for a gain of zero.
        if (fx.repeatCount.load() == 15 && fx.sequence.currentStep.load() == 1)
            lastGainDb = juce::Decibels::gainToDecibels (fx.repeatGain, -200.0f);
        most = juce::jmax (most, fx.repeatCount.load());
    }
    EXPECT_EQ (most, 16);
    // Each repeat loses 3 dB, so after 15 of them the gain is 15 times -3, or -45 dB.
    EXPECT_NEAR (lastGainDb, -45.0f, 0.01f);

    setValue (*fx.params[GlitchProcessor::lengthIndex], 0.5f);
    setValue (*fx.params[GlitchProcessor::repeatsIndex], 8.0f);
    // Half a bar at 120 bpm lasts 1 second, and 8 repeats of it make 8 seconds.
    EXPECT_NEAR (fx.getTailLengthSeconds(), 8.0, 1e-3);
}

TEST (GlitchMachine, StepsCountFromPlayStartAndAStoppedHostCapturesNothing)
{
    {
        GlitchRig r;
        r.rig->host.playing = false;
        for (int b = 0; b < 50; ++b)
            r.run (GlitchRig::tone);
        // While the host is stopped the write position must stay at the start and the ring silent,
        // although the input was a tone.
        EXPECT_EQ (r.effect().writePosition.load(), 0);
        auto ring = r.effect().getCaptureForView();
        ASSERT_NE (ring, nullptr);
        EXPECT_EQ (ring->buffers[0].getMagnitude (0, ring->buffers[0].getNumSamples()), 0.0f);
        EXPECT_EQ (ring->buffers[0].getNumSamples(), 2 * 96000) << "two bars";
    }

    // Play starts in the middle of a host bar; step 1 still fires 6000 samples later.
    GlitchRig r;
    // Counted from the host's bar, step 1 would next come at beat 4.25. That is 2.88 beats or
    // 69120 samples away, far beyond the 60 blocks run here, so the loop would end with fired
    // still at -1.
    r.rig->host.ppqPosition = 1.37;
    auto& fx = r.effect();
    fx.sequence.setProbability (1, 1.0f);
    juce::int64 fired = -1;
    for (int b = 0; b < 60 && fired < 0; ++b)
    {
        const auto start = r.rig->processed;
        r.run (GlitchRig::tone);
        if (fx.sequence.currentStep.load() == 1)
            fired = start;
    }
    // fired holds the start of the block that contains sample 6000, so it may lie up to 255
    // samples before it. With blocks counted from 0 it is block 23, which starts at 5888.
    EXPECT_GE (fired, 6000 - 256);
    EXPECT_LT (fired, 6000);
}

TEST (GlitchMachine, TheSceneKeepsChancesFilterAndLengthRange)
{
    std::unique_ptr<InternalPlugin> source (InternalPlugin::CreatePluginInstance (GlitchProcessor::typeCode));
    auto& from = dynamic_cast<GlitchProcessor&> (*source);
    // Sixteen different chances from 0 to 1, so a lost or swapped step would show.
    for (int i = 0; i < 16; ++i)
        from.sequence.setProbability (i, (float) i / 15.0f);
    setValue (*from.params[GlitchProcessor::filterFreqIndex], 1234.0f);
    from.filter.filterType = AutoFilterProcessor::highPass;
    EXPECT_EQ (from.params[GlitchProcessor::firstFilterIndex]->getName (100), "Filter intPlugEnabled");
    const auto chunk = state_testing::chunkOf (from);

    std::unique_ptr<InternalPlugin> target (InternalPlugin::CreatePluginInstance (GlitchProcessor::typeCode));
    auto& to = dynamic_cast<GlitchProcessor&> (*target);
    to.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (state_testing::waitForApplied (to, 1));
    // The filter finishes loading separately from the outer state, so both its type and its
    // loading flag are awaited before its values are read.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return to.filter.filterType.load() == AutoFilterProcessor::highPass && ! to.filter.isLoading(); }, 5000));
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (to.sequence.getProbability (i), (float) i / 15.0f) << i;
    EXPECT_NEAR (ParameterSetup::valueOf (*to.params[GlitchProcessor::filterFreqIndex]), 1234.0f, 1.0f);
    // The length's range must survive loading as well, since a changed range would give the same
    // normalised value another length.
    const auto& range = to.params[GlitchProcessor::lengthIndex]->getValueObject()->getActiveProps().currentRange;
    EXPECT_FLOAT_EQ (range.start, 1.0f / 64.0f);
    EXPECT_FLOAT_EQ (range.end, 1.0f);
}

TEST (GlitchMachine, NothingAllocatesWithEveryChanceAtOneWhileTheTempoMoves)
{
    testing_helpers::ProductHarness h (48000.0, 256);
    auto* fx = dynamic_cast<GlitchProcessor*> (h.loadEffect (GlitchProcessor::typeCode, 0));
    ASSERT_NE (fx, nullptr);
    for (int i = 0; i < 16; ++i)
        fx->sequence.setProbability (i, 1.0f);
    setValue (*fx->params[GlitchProcessor::pitchChanceIndex], 50.0f);
    setValue (*fx->params[GlitchProcessor::reverseIndex], 50.0f);
    setValue (*fx->params[GlitchProcessor::pitchShiftIndex], 7.0f);
    const auto noise = [] (int, juce::int64 i) { return 0.3f * std::sin (0.7f * (float) (i % 977)); };
    h.runBars (1.0, noise);

    // A bar at 48 kHz is 96000 samples at 120 bpm, 128000 at 90 and about 82286 at 140, so each
    // change also alters the lengths of bar and step.
    for (double bpm : { 120.0, 90.0, 140.0 })
    {
        h.host.bpm = bpm;
        // Blocks alternate with the message loop here, so work that the new tempo hands to the
        // message thread can finish before the counting starts.
        for (int b = 0; b < 8; ++b)
        {
            h.processBlock (noise);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        std::size_t count = 0;
        testing_helpers::ProductHarness::onAudioThread ([&] {
            ScopedAllocationCounter counter;
            // 400 blocks are 102400 samples, which is more than twelve steps even at 90 bpm, where
            // a step is 8000.
            for (int b = 0; b < 400; ++b)
                h.processBlock (noise);
            // Read inside the lambda, because the counter ends with it.
            count = counter.getCount();
        });
        EXPECT_EQ (count, 0u) << bpm << " bpm";
    }
}

TEST (GlitchMachine, OutputStaysFiniteAtEveryRateAndBlockSize)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int block : { 1, 64, 4096 })
        {
            Rig r (rate, block);
            auto& fx = r.effect();
            fx.setSeed (5);
            for (int i = 0; i < 16; ++i)
                fx.sequence.setProbability (i, 1.0f);
            setValue (*fx.params[GlitchProcessor::pitchChanceIndex], 50.0f);
            setValue (*fx.params[GlitchProcessor::pitchShiftIndex], 12.0f);
            juce::Random random (7);
            const auto noise = [&random] (int, juce::int64) { return random.nextFloat() * 2.0f - 1.0f; };
            // About one second of sound whatever the block size: 44100 blocks of a single sample,
            // or 10 blocks of 4096 at 44100 Hz.
            const int blocks = juce::jmax (4, (int) (rate / block));
            bool finite = true;
            for (int b = 0; b < blocks && finite; ++b)
            {
                // Each third block is silent, so the effect also meets sudden stops and starts of
                // the input.
                auto& out = r.run (b % 3 == 2 ? Rig::Signal (Rig::silence) : Rig::Signal (noise));
                // The limit of 100 catches a runaway level long before it reaches infinity. Once
                // finite turns false it stays false and ends the run.
                for (int c = 0; c < out.getNumChannels(); ++c)
                    for (int i = 0; i < out.getNumSamples(); ++i)
                        finite = finite && std::isfinite (out.getSample (c, i)) && std::abs (out.getSample (c, i)) < 100.0f;
            }
            EXPECT_TRUE (finite) << rate << " Hz, block " << block;
        }
}
