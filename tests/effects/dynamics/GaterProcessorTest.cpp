/*
 * Tests the chance gate from the factory that makes it, through its step timing and its gain, to
 * its saved state and its behaviour on the audio thread. The timing tests drive the whole product
 * through GateRig: run() feeds blocks to the harness and looks at the gate's envelope after each
 * one to tell whether a swell has just begun. Onsets are therefore known to the block and not to
 * the sample, so the expected positions allow for one block of lateness. The gain and state tests
 * work on bare plugin instances without the harness.
 */
#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "effects/dynamics/GaterProcessor.h"
#include "framework/StateTestHelpers.h"
#include "parameters/ParameterSetup.h"
#include <gtest/gtest.h>

namespace gater_processor_test
{
using state_testing::chunkOf;
using state_testing::waitForApplied;
using testing_helpers::ProductHarness;

/** The product with a chance gate in the first master slot, a tone going in, and a record of
    every step the gate started: the sample at which the block that started it began. */
struct GateRig
{
    // The cast leaves gate null if the slot holds another type, so a test has to assert on it
    // before relying on the rig.
    explicit GateRig (double rate = 48000.0, int blockSize = 256) : h (rate, blockSize)
    {
        gate = dynamic_cast<GaterProcessor*> (h.loadEffect (GaterProcessor::gaterType, 0));
    }

    void setAll (float probability)
    {
        for (int i = 0; i < ProbabilitySequencer::numSteps; ++i)
            gate->sequencer.setProbability (i, probability);
    }

    // The channel is ignored, so both sides carry the same tone. Its RMS is 0.5 / sqrt (2), about
    // 0.35 or -9 dB.
    static float tone (int, juce::int64 i) { return 0.5f * std::sin (0.05f * (float) i); }

    /** Runs blocks until `samples` more have passed, noting each block in which a swell began. */
    void run (juce::int64 samples, bool withTone = true)
    {
        // Only whole blocks are run, so the end may be passed: 3000 samples in blocks of 256 take
        // 12 blocks, which is 3072 samples.
        const auto end = h.samplesProcessed + samples;
        while (h.samplesProcessed < end)
        {
            // Read before processBlock, which moves samplesProcessed on to the next block.
            const auto start = h.samplesProcessed;
            auto& out = h.processBlock (withTone ? ProductHarness::Signal (tone) : ProductHarness::Signal (ProductHarness::silence));
            if (startedThisBlock (out.getNumSamples()))
                onsets.push_back (start);
        }
    }

    /** A swell began from silence in the last block: its attack has run for that block alone. */
    bool startedThisBlock (int numSamples) const
    {
        // A block of 256 samples at 48 kHz lasts 5.33 ms.
        const double blockMs = numSamples * 1000.0 / h.rate;
        // The phase alone would hold for every block of a long attack. The time in the phase must
        // equal one block, and the level must be what the attack curve gives after one block, so
        // each swell is counted once. The time tolerance is relative for blocks over 1 ms and
        // absolute below that, where a single sample at 48 kHz lasts only 0.02 ms.
        return gate->envelope.phase.load() == ADSR_Generator::attack
               && std::abs (gate->envelope.phaseTimeMs.load() - blockMs) < 1.0e-3 * juce::jmax (1.0, blockMs)
               && std::abs (gate->envelope.value.load() - gate->envelope.getEnvelopeAtTime (ADSR_Generator::attack, (float) blockMs)) < 1.0e-5f;
    }

    ProductHarness h;
    GaterProcessor* gate = nullptr;
    std::vector<juce::int64> onsets;
};

// Assumes 120 beats a minute: at 48 kHz a quarter note is 24000 samples and a sixteenth, one step,
// is 6000.
double samplesPerQuarter (double rate) { return rate * 60.0 / 120.0; }

TEST (ChanceGate, IsMadeByTheFactoryButNotListed)
{
    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (32));
    auto* gate = dynamic_cast<GaterProcessor*> (made.get());
    ASSERT_NE (gate, nullptr);
    EXPECT_EQ (gate->getName(), "Chance Gate");
    EXPECT_EQ (gate->getPluginDescription().uniqueId, 32);
    EXPECT_TRUE (gate->hasEditor());
    ASSERT_EQ (gate->getNumParams(), 2);
    EXPECT_EQ (gate->getControlParameter (0)->getName (100), "Attack");
    EXPECT_EQ (gate->getControlParameter (1)->getName (100), "Release");
    EXPECT_EQ (gate->getControlParameter (0)->getValueObject(), gate->envelope.attackParam.getValueObject());
    EXPECT_EQ (gate->getControlParameter (1)->getValueObject(), gate->envelope.releaseParam.getValueObject());
    EXPECT_NEAR (ParameterSetup::valueOf (*gate->getControlParameter (0)), 108.5f, 0.5f);
    EXPECT_NEAR (ParameterSetup::valueOf (*gate->getControlParameter (1)), 500.0f, 0.5f);
    EXPECT_FALSE (gate->envelope.decaySustainEnabled.load());
    EXPECT_EQ (gate->mixParam.getValue(), 1.0f);

    // The known list is read from a running product, where the gate's id must not turn up among
    // the types on offer.
    testing_helpers::ProductHarness h;
    for (const auto& d : h.get().sharedData->knownPluginList.getTypes())
        EXPECT_NE (d.uniqueId, 32) << d.name;

    // A slot that holds one can still find it again by the identifier it saved.
    auto found = findUnlistedNative (gate->getPluginDescription().createIdentifierString());
    ASSERT_NE (found, nullptr);
    EXPECT_EQ (found->uniqueId, 32);
    // The identifier ends in the id in hexadecimal: 2b is 43, the id asked for in the next line. A
    // lookup for a plugin that is not an unlisted one gives null.
    EXPECT_EQ (findUnlistedNative ("custom-Gain-0-2b"), nullptr);
    EXPECT_EQ (describeUnlistedNative (43), nullptr);
}

TEST (ChanceGate, AllStepsOnSwellOncePerSixteenthAllOffStaysEightyDecibelsDown)
{
    GateRig all;
    ASSERT_NE (all.gate, nullptr);
    all.setAll (1.0f);
    // 48000 samples are eight sixteenths. The run takes 188 blocks and the last begins at 47872,
    // before step 8 is due at 48000, so eight onsets and a current step of 7 are expected.
    all.run (48000);
    ASSERT_EQ (all.onsets.size(), 8u);
    for (size_t i = 0; i < all.onsets.size(); ++i)
    {
        // A step is taken from the position at the start of a block. Step 1 is due at 6000, inside
        // the block that begins at 5888, so it starts with the next one, at 6144.
        EXPECT_GE (all.onsets[i], (juce::int64) i * 6000) << i;
        EXPECT_LT (all.onsets[i], (juce::int64) i * 6000 + 256) << i;
    }
    EXPECT_EQ (all.gate->sequencer.currentStep.load(), 7);

    GateRig none;
    none.setAll (0.0f);
    none.run (4800);   // the first 100 ms
    for (int block = 0; block < 200; ++block)
    {
        auto& out = none.h.processBlock (GateRig::tone);
        // The input is rebuilt to compare levels over the same samples. The harness has already
        // moved on, so the block's first sample is samplesProcessed less the block's length.
        juce::AudioBuffer<float> in (2, out.getNumSamples());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < in.getNumSamples(); ++i)
                in.setSample (c, i, GateRig::tone (c, none.h.samplesProcessed - in.getNumSamples() + i));
        // With about -9 dB going in, about -89 dB comes out. The floor of -200 dB keeps that
        // reading well clear of the default floor of -100 dB, and the limit of -79.99 leaves 0.01
        // dB for rounding.
        for (int c = 0; c < 2; ++c)
            ASSERT_LE (juce::Decibels::gainToDecibels (out.getRMSLevel (c, 0, out.getNumSamples()), -200.0f)
                           - juce::Decibels::gainToDecibels (in.getRMSLevel (c, 0, in.getNumSamples())),
                       -79.99f)
                << block;
    }
    EXPECT_TRUE (none.onsets.empty());
    // The run has crossed nine sixteenths by now, yet the step still reads -1: it tells of steps
    // that fired, not of the position.
    EXPECT_EQ (none.gate->sequencer.currentStep.load(), -1);
}

TEST (ChanceGate, FollowsTheSharedTransportThroughStopsJumpsAndMetres)
{
    GateRig rig;
    rig.setAll (1.0f);
    rig.run (3000);
    ASSERT_EQ (rig.onsets.size(), 1u) << "a start at 0 decides step 0";
    EXPECT_EQ (rig.onsets[0], 0);

    // Stopped, the position stands still: no step starts, the swell runs out.
    rig.h.host.playing = false;
    // One second is long enough for the swell to fall to exactly 0, which the jump below needs in
    // order to be seen as a fresh onset.
    rig.run (48000);
    EXPECT_EQ (rig.onsets.size(), 1u);
    EXPECT_EQ (rig.gate->envelope.value.load(), 0.0f);

    // A jump to another slot starts that step in the next block.
    rig.h.host.ppqPosition = 2.3;
    const auto jumpedAt = rig.h.samplesProcessed;
    rig.run (256);
    ASSERT_EQ (rig.onsets.size(), 2u);
    EXPECT_EQ (rig.onsets[1], jumpedAt);
    EXPECT_EQ (rig.gate->sequencer.currentStep.load(), 9);

    // A jump by exactly four quarter notes lands on the same step: nothing starts.
    rig.h.host.ppqPosition = 6.3;
    rig.run (2560);
    EXPECT_EQ (rig.onsets.size(), 2u);

    // In 3/4 the sixteen steps still cover four quarter notes.
    GateRig waltz;
    waltz.h.host.numerator = 3;
    // Only step 0 is set. The other steps keep their initial chances, and the count of four below
    // holds only if none of them fires.
    waltz.gate->sequencer.setProbability (0, 1.0f);
    const double cycle = 4.0 * samplesPerQuarter (48000.0);
    // Three and a half cycles of 96000 samples hold the starts of cycles 0 to 3. A pattern of
    // three quarter notes would restart every 72000 samples and give five onsets.
    waltz.run ((juce::int64) (3.5 * cycle));
    ASSERT_EQ (waltz.onsets.size(), 4u);
    for (size_t i = 0; i < waltz.onsets.size(); ++i)
        EXPECT_NEAR ((double) waltz.onsets[i], (double) i * cycle, 256.0) << i;
}

TEST (ChanceGate, TheStripFollowsTheEnvelopeFromMinusEightyToPlusSix)
{
    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (32));
    auto& gate = dynamic_cast<GaterProcessor&> (*made);
    struct Case
    {
        float level, dB;
    };
    // The middle case shows that the scale is not straight in dB: halfway between -80 and 6 would
    // be -37, not -12.
    for (const auto& c : { Case { 0.0f, -80.0f }, Case { 0.5f, -12.0f }, Case { 1.0f, 6.0f } })
    {
        gate.envelope.value = c.level;
        gate.envelope.phase = ADSR_Generator::sustain;   // holds the level through the block
        gate.envelope.sustainLevel = c.level;
        juce::AudioBuffer<float> b (2, 64);
        // Silence is enough here, because the test reads the strip's volume setting and not the
        // audio.
        b.clear();
        juce::MidiBuffer midi;
        gate.processBlock_internal (b, midi);
        EXPECT_NEAR (ParameterSetup::valueOf (gate.gateStrip.volume), c.dB, 0.05f) << c.level;
    }
}

TEST (ChanceGate, OnsetsStayOnTheGridAtEveryRateAndBlockSize)
{
    struct Case
    {
        double rate;
        int block;
    };
    // The blocks run from one sample to 4096, which at 48 kHz is more than half of a sixteenth.
    for (const auto& c : { Case { 44100.0, 256 }, Case { 96000.0, 256 }, Case { 192000.0, 256 }, Case { 48000.0, 1 },
                           Case { 48000.0, 4096 }, Case { 192000.0, 4096 }, Case { 44100.0, 1 }, Case { 96000.0, 4096 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.block));
        GateRig rig (c.rate, c.block);
        rig.setAll (1.0f);
        const double sixteenth = samplesPerQuarter (c.rate) / 4.0;
        // No tone is needed, since onsets are read from the envelope.
        rig.run ((juce::int64) (6.0 * sixteenth), false);
        // A block longer than a sixteenth's remainder sees a step late, never twice or early.
        ASSERT_GE (rig.onsets.size(), 5u);
        // At 48 kHz in blocks of 4096, steps start at 0, 8192, 12288, 20480, 24576 and 32768: late
        // by 0, 2192, 288, 2480, 576 and 2768 samples, and 8192 or 4096 apart where a sixteenth is
        // 6000. The small term added before the floor keeps an onset exactly on a boundary from
        // counting as a full sixteenth late.
        for (size_t i = 0; i < rig.onsets.size(); ++i)
        {
            // The sixteenth the onset belongs to begins at most one block before it.
            const double late = (double) rig.onsets[i] - std::floor ((double) rig.onsets[i] / sixteenth + 1.0e-9) * sixteenth;
            EXPECT_GE (late, 0.0) << i;
            EXPECT_LE (late, (double) c.block) << i;
            if (i > 0)
            {
                EXPECT_NEAR ((double) (rig.onsets[i] - rig.onsets[i - 1]), sixteenth, (double) c.block) << i;
            }
        }
    }
}

TEST (ChanceGate, TheSixteenChancesSurviveTheHostState)
{
    std::unique_ptr<InternalPlugin> source (InternalPlugin::CreatePluginInstance (32));
    auto& from = dynamic_cast<GaterProcessor&> (*source);
    // Sixteen different values from 0 to 1, so a lost or swapped step shows.
    for (int i = 0; i < 16; ++i)
        from.sequencer.setProbability (i, (float) i / 15.0f);
    const auto chunk = chunkOf (from);

    std::unique_ptr<InternalPlugin> target (InternalPlugin::CreatePluginInstance (32));
    auto& to = dynamic_cast<GaterProcessor&> (*target);
    to.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // The chances are read back only after the state is reported as applied.
    ASSERT_TRUE (waitForApplied (to, 1));
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (to.sequencer.getProbability (i), (float) i / 15.0f) << i;
}

TEST (ChanceGate, MixIsHeldAtItsMaximumAndEnabledOffPassesTheDrySignal)
{
    GateRig rig;
    // With each chance at 0 the gate is shut, so a loud output later can come only from the dry
    // path.
    rig.setAll (0.0f);
    rig.run (9600);
    // The lower mix lasts until the next block, which puts it back to 1.
    rig.gate->mixParam.updateValue (0.2f, true, 0.0);
    rig.run (256);
    EXPECT_EQ (rig.gate->mixParam.getValue(), 1.0f);

    rig.gate->enabledParam.updateValue (0.0f, true, 0.0);
    rig.run (256);
    auto& out = rig.h.processBlock (GateRig::tone);
    // The dry tone has an RMS of about 0.35, while the shut gate would leave some 80 dB less.
    EXPECT_GT (out.getRMSLevel (0, 0, out.getNumSamples()), 0.2f);
}

TEST (ChanceGate, SteadyBlocksAllocateAndLockNothingFiringStepsIncluded)
{
    GateRig rig;
    rig.setAll (0.6f);
    std::size_t allocations = 0, frees = 0, locks = 0;
    ProductHarness::onAudioThread ([&] {
        // A warm-up that is not counted; the short sleeps leave other threads time to run between
        // blocks.
        for (int block = 0; block < 100; ++block)
        {
            rig.h.processBlock (GateRig::tone);
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
        for (int block = 0; block < 400; ++block)
        {
            const auto start = rig.h.samplesProcessed;
            ScopedAllocationCounter counter;
            rig.h.processBlock (GateRig::tone);
            // The counts are read before the onset is stored, because push_back may allocate and
            // would otherwise be charged to the gate.
            allocations += counter.getAllocations();
            frees += counter.getFrees();
            locks += counter.getBlockingLocks();
            if (rig.startedThisBlock (256))
                rig.onsets.push_back (start);
        }
    });
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_EQ (locks, 0u);
    // The counted blocks cross 17 sixteenths, so a chance of 0.6 gives about ten onsets on
    // average. Without this check the zero counts could come from blocks in which nothing fired.
    EXPECT_GT (rig.onsets.size(), 5u) << "steps fired in the counted blocks";
}
}   // namespace gater_processor_test
