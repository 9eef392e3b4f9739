/*
 * Feeds sine blocks to an envelope follower, which turns the measured input level into an ADSR
 * envelope, and checks its parameters, phases, level measurement, queues and audio path. Most
 * tests use FollowerRig, which calls the processor directly, block by block, and reads back its
 * envelope and phase. The last one runs the effect inside ProductHarness, on the audio thread, to
 * check the sound and the allocations. Time is counted in blocks: the rig's default block of 480
 * samples at 48 kHz is 10 ms.
 */
#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "effects/dynamics/EnvFollowerProcessor.h"
#include "parameters/ParameterSetup.h"
#include <gtest/gtest.h>

namespace
{
/** A follower made by the factory, prepared at 48 kHz, fed blocks by hand. */
struct FollowerRig
{
    FollowerRig()
    {
        made.reset (InternalPlugin::CreatePluginInstance (EnvFollowerProcessor::envFollowerType));
        // A second, non-owning pointer to the object that made owns, giving access to the
        // follower's own members.
        follower = dynamic_cast<EnvFollowerProcessor*> (made.get());
        follower->prepareToPlay (48000.0, 480);
    }

    MidiParam& param (int i) { return *follower->getControlParameter (i); }
    void setThreshold (float dB) { param (1).updateValue (param (1).toNormalised (dB), false, 0.0); }

    /** One block of a sine of the given amplitude on `channels` channels; returns the envelope. */
    float block (float amplitude, int n = 480, int channels = 2)
    {
        juce::AudioBuffer<float> b (channels, n);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, amplitude * std::sin (0.1f * (float) (i + phase)));
        // Carries the sine on into the next block, so there is no jump at the border that could
        // disturb the level.
        phase += n;
        juce::MidiBuffer midi;
        // Goes straight to the inner processing, so the rig works although enabledParam starts at
        // 0.
        follower->processBlock_internal (b, midi);
        return follower->envelopeValue[0].load();
    }

    ADSR_Generator::EnvPhase phaseNow() const { return follower->adsr.phase.load(); }

    std::unique_ptr<InternalPlugin> made;
    EnvFollowerProcessor* follower = nullptr;
    // Samples fed so far, used as the sine's position; unrelated to the envelope phase that
    // phaseNow returns.
    int phase = 0;
};
}   // namespace

TEST (EnvelopeFollowerEffect, EightParametersAndStartsSwitchedOff)
{
    FollowerRig rig;
    auto& f = *rig.follower;
    EXPECT_EQ (f.getName(), "Envelope Follower");
    EXPECT_EQ (f.getPluginDescription().uniqueId, 1);
    EXPECT_EQ (f.enabledParam.getValue(), 0.0f);

    const char* names[] = { "Mode", "Threshold", "A", "D", "S", "R", "A Slope", "R Slope" };
    ASSERT_EQ (f.getNumParams(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (rig.param (i).getName (100), names[i]) << i;

    // Listed in the same order as parameters 2 to 7. Both sides must refer to the same value
    // object, so that a change made through the effect's parameter list reaches the envelope
    // generator.
    MidiParam* shared[] = { &f.adsr.attackParam, &f.adsr.decayParam, &f.adsr.sustainParam,
                            &f.adsr.releaseParam, &f.adsr.attackSlopeParam, &f.adsr.releaseSlopeParam };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (rig.param (i + 2).getValueObject(), shared[i]->getValueObject()) << i;

    EXPECT_EQ (ParameterSetup::valueOf (rig.param (1)), -40.0f);
    EXPECT_EQ (rig.param (1).getLabel(), "dB");
    EXPECT_NEAR (rig.param (1).toNormalised (-40.0f), 0.5f, 1e-4f);
    EXPECT_TRUE (f.adsr.decaySustainEnabled.load());

    // "Mode" switches between whole values and changes nothing in the processing.
    rig.param (0).updateValue (0.7f, false, 0.0);
    // 0.7 reads back as 0, where rounding to the nearest whole value would give 1.
    EXPECT_EQ (ParameterSetup::valueOf (rig.param (0)), 0.0f);
    rig.param (0).updateValue (1.0f, false, 0.0);
    EXPECT_EQ (ParameterSetup::valueOf (rig.param (0)), 1.0f);

    // Not in the list of effects offered.
    testing_helpers::ProductHarness h;
    for (const auto& d : h.get().sharedData->knownPluginList.getTypes())
        EXPECT_NE (d.uniqueId, 1) << d.name;
    // Although it is not listed, the effect can still be found through its identifier string.
    auto found = findUnlistedNative (f.getPluginDescription().createIdentifierString());
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->uniqueId, 1);
}

TEST (EnvelopeFollowerEffect, ATonePassesThroughAttackDecayAndSustainThenReleases)
{
    FollowerRig rig;
    rig.setThreshold (-40.0f);

    // Silence against a threshold of -100 dB is level with it: nothing moves.
    rig.setThreshold (-100.0f);
    // levelToDecibels turns silence into exactly -100, so this is the case of equality: the level
    // has to exceed the threshold to start an attack.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (rig.block (0.0f), 0.0f);
    EXPECT_EQ (rig.phaseNow(), ADSR_Generator::idle);

    rig.setThreshold (-40.0f);
    float previous = 0.0f;
    bool sawAttack = false, sawDecay = false;
    for (int i = 0; i < 150; ++i)   // 1.5 s
    {
        const float v = rig.block (0.5f);
        sawAttack |= rig.phaseNow() == ADSR_Generator::attack;
        sawDecay |= rig.phaseNow() == ADSR_Generator::decay;
        // Rising is required only during the attack, as the decay that follows brings the envelope
        // down.
        if (rig.phaseNow() == ADSR_Generator::attack)
        {
            EXPECT_GE (v, previous);
        }
        previous = v;
    }
    EXPECT_TRUE (sawAttack);
    EXPECT_TRUE (sawDecay);
    EXPECT_EQ (rig.phaseNow(), ADSR_Generator::sustain);
    // The untouched sustain level is -12 dB, a gain of about 0.251.
    EXPECT_NEAR (previous, juce::Decibels::decibelsToGain (-12.0f), 1e-3f);
    for (int i = 0; i < 50; ++i)
        EXPECT_NEAR (rig.block (0.5f), previous, 1e-6f) << "held while above";

    // Below the threshold it releases from where it stands, without a jump.
    const float released = rig.block (0.001f);
    EXPECT_EQ (rig.phaseNow(), ADSR_Generator::release);
    EXPECT_LT (released, previous);
    EXPECT_GT (released, previous * 0.9f);

    // Back above during the release: a new attack from 0.
    rig.block (0.001f);
    const float fromZero = rig.block (0.5f);
    EXPECT_EQ (rig.phaseNow(), ADSR_Generator::attack);
    // One block after the restart the envelope must equal the attack curve at 10 ms. Had the
    // attack continued from the level left by the release, the value would differ.
    EXPECT_NEAR (fromZero, rig.follower->adsr.getEnvelopeAtTime (ADSR_Generator::attack, 10.0f), 1e-5f);

    // A release that reaches 0 leaves it idle with its gate closed.
    for (int i = 0; i < 100; ++i)
        rig.block (0.0f);
    EXPECT_EQ (rig.phaseNow(), ADSR_Generator::idle);
    EXPECT_FALSE (rig.follower->adsr.gate.load());
    EXPECT_EQ (rig.follower->envelopeValue[1].load(), 0.0f);
}

TEST (EnvelopeFollowerEffect, MeasuresTheMeanOfTwoChannelsAndMonoAgainstSilence)
{
    FollowerRig rig;
    // With one channel the second level is 0 but still counts in the mean, which halves the level:
    // 20 log10 (0.5) is -6.0206 dB.
    rig.block (0.5f, 480, 1);
    const float mono = rig.follower->channelLevels[0];
    EXPECT_EQ (rig.follower->channelLevels[1], 0.0f);

    auto* levels = rig.follower->levelQueue.get();
    float values[4] {};
    ASSERT_EQ (levels->getNumReady(), 1);
    // Reading removes the entry, so the next read returns the level of the stereo block.
    levels->readFrom (values, 1);
    EXPECT_NEAR (values[0], EnvFollowerProcessor::levelToDecibels (mono) - 6.0206f, 1e-3f);

    rig.block (0.5f, 480, 2);
    levels->readFrom (values, 1);
    EXPECT_EQ (rig.follower->channelLevels[0], rig.follower->channelLevels[1]);
    EXPECT_NEAR (values[0], EnvFollowerProcessor::levelToDecibels (rig.follower->channelLevels[0]), 1e-3f);

    struct Case
    {
        float level, dB;
    };
    // Covers the floor at -100 dB: zero and negative levels, which have no logarithm, and 1.0e-7,
    // which would be -140 dB, all give -100.
    for (const auto& c : { Case { 1.0f, 0.0f }, Case { 0.0f, -100.0f }, Case { -1.0f, -100.0f }, Case { 1.0e-7f, -100.0f }, Case { 0.1f, -20.0f } })
        EXPECT_NEAR (EnvFollowerProcessor::levelToDecibels (c.level), c.dB, 1e-4f) << c.level;
}

TEST (EnvelopeFollowerEffect, EveryBlockFeedsBothQueuesAndAnEmptyBlockAdvancesNothing)
{
    FollowerRig rig;
    rig.setThreshold (-40.0f);
    for (int i = 0; i < 5; ++i)
        rig.block (0.5f);
    EXPECT_EQ (rig.follower->levelQueue->getNumReady(), 5);
    EXPECT_EQ (rig.follower->envelopeQueue->getNumReady(), 5);

    float envelopes[5] {};
    // Empties the envelope queue but leaves five entries in the level queue, hence the different
    // counts expected below.
    rig.follower->envelopeQueue->readFrom (envelopes, 5);
    // Five blocks are only 50 ms, so the envelope is still in its attack and each entry must
    // exceed the one before.
    for (int i = 1; i < 5; ++i)
        EXPECT_GT (envelopes[i], envelopes[i - 1]);
    EXPECT_EQ (envelopes[4], rig.follower->envelopeValue[0].load());

    const float time = rig.follower->adsr.phaseTimeMs.load();
    const float value = rig.follower->adsr.value.load();
    // Zero samples have no level to measure. Taking them for silence would start a release, so
    // phase, time and value must all stay as they were.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    rig.follower->processBlock_internal (empty, midi);
    EXPECT_EQ (rig.follower->adsr.phaseTimeMs.load(), time);
    EXPECT_EQ (rig.follower->adsr.value.load(), value);
    EXPECT_EQ (rig.phaseNow(), ADSR_Generator::attack) << "an empty block is no silence";
    EXPECT_EQ (rig.follower->envelopeQueue->getNumReady(), 0);

    rig.block (0.5f);
    // Six is the five earlier entries plus this block, which shows that the empty block added no
    // level either.
    EXPECT_EQ (rig.follower->levelQueue->getNumReady(), 6);
    EXPECT_EQ (rig.follower->envelopeQueue->getNumReady(), 1);
}

TEST (EnvelopeFollowerEffect, AudioPassesUnchangedAndSteadyBlocksAllocateNothing)
{
    testing_helpers::ProductHarness h;
    auto* follower = dynamic_cast<EnvFollowerProcessor*> (h.loadEffect (EnvFollowerProcessor::envFollowerType, 0));
    ASSERT_NE (follower, nullptr);
    // The effect starts switched off, so it has to be enabled before the harness runs it.
    follower->enabledParam.updateValue (1.0f, true, 0.0);
    auto& threshold = *follower->getControlParameter (1);
    threshold.updateValue (threshold.toNormalised (-30.0f), false, 0.0);

    // Alternates 12000 samples of sine with 12000 of silence, so that the level crosses the
    // threshold in both directions. It depends only on the position, so the expected output can be
    // computed again later.
    const auto tone = [] (int, juce::int64 i) { return (i / 12000) % 2 == 0 ? 0.4f * std::sin (0.03f * (float) i) : 0.0f; };
    std::size_t count = 0;
    bool outputMatched = true;
    testing_helpers::ProductHarness::onAudioThread ([&] {
        // These blocks run before counting begins, so allocations made while things settle are not
        // held against the steady state.
        h.processBlocks (50, tone);
        for (int block = 0; block < 300; ++block)
        {
            ScopedAllocationCounter counter;
            auto& out = h.processBlock (tone);
            // Read directly after the block, before the comparison below, so that only the
            // processing is counted.
            count += counter.getCount();
            // Every 17th sample is checked. samplesProcessed already includes this block, so its
            // length is subtracted to find the position of the first sample: a total of 960 after
            // a block of 480 gives 480.
            for (int i = 0; i < out.getNumSamples(); i += 17)
                outputMatched &= std::abs (out.getSample (0, i) - tone (0, h.samplesProcessed - out.getNumSamples() + i)) < 1.0e-4f;
        }
    });
    EXPECT_EQ (count, 0u);
    EXPECT_TRUE (outputMatched);
    EXPECT_GT (follower->levelQueue->getNumReady(), 0);
}
