/*
 * Drives an EffectsHost block by block with constant signals and checks what its slots and its own
 * mix do to them. The fixture prepares the chain for 441-sample blocks, host() puts a gain effect
 * into a slot, and run() refills the buffer with known values before each block, so one output
 * sample tells how much of the effect is in it. Fades keep their position from one run() to the
 * next, so the tests count blocks to know where a fade stands. Whether an effect ran at all is
 * read from a call counter that the fixture shares with the last effect it hosted.
 */
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "framework/InternalPlugin.h"
#include "framework/MySharedData.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>
#include <future>

namespace effects_chain_pass_test
{
/** A minimal hosted plug-in: multiplies every channel by a constant and counts its calls. */
class TimesEffect : public testing_helpers::StubProcessor<juce::AudioPluginInstance>
{
public:
    // Input and output take the same channel set, so channels = 1 makes a mono effect that can be
    // put into a stereo chain.
    explicit TimesEffect (float g, int channels = 2)
        : StubProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::canonicalChannelSet (channels), true).withOutput ("Out", juce::AudioChannelSet::canonicalChannelSet (channels), true)),
          gain (g)
    {
    }
    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = "Times";
        d.pluginFormatName = "test";
        d.uniqueId = 999;
    }
    const juce::String getName() const override { return "Times"; }
    using juce::AudioPluginInstance::processBlock;
    void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override
    {
        b.applyGain (gain);
        ++(*calls);
    }
    bool acceptsMidi() const override { return false; }

    float gain;
    // Held by shared_ptr so that a test can still read the count after the slot has taken over the
    // effect, or has deleted it.
    std::shared_ptr<int> calls = std::make_shared<int> (0);
};

/** An internal effect whose state load can be switched on by hand. */
class LoadingEffect : public InternalPlugin
{
public:
    // Background work has to end here, while this class's overrides and its flag still exist; in
    // the base destructor they would already be gone.
    ~LoadingEffect() override { stopBackgroundWork(); }
    LoadingEffect()
        : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
    }
    void prepareToPlay_internal (double, int) override {}
    void processBlock_internal (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override { b.applyGain (3.0f); }
    juce::Component* createNativeUI() override { return new juce::Component(); }
    bool isLoading() override { return loading; }
    std::atomic<bool> loading { false };
};

struct ChainFixture : public ::testing::Test
{
    std::unique_ptr<EffectsHost> chain;
    // Counter of the effect most recently passed to host(); an earlier effect's counter is no
    // longer reachable from here.
    std::shared_ptr<int> calls;

    void SetUp() override
    {
        chain = std::make_unique<EffectsHost>();
        // At this rate one block of 441 samples lasts 10 ms, which is the unit the fade tests
        // count in.
        chain->prepareToPlay (44100.0, 441, 4);
    }

    // getPluginRef() adds slots up to the index asked for, so this also grows the chain. It
    // returns null for a negative index, so slot must be 0 or more.
    PluginEffect& effectAt (int slot) { return *chain->getPluginRef (slot)->getEffect(); }

    void host (int slot, float gain, int channels = 2)
    {
        auto effect = std::make_unique<TimesEffect> (gain, channels);
        // The counter is taken before the move, because the local pointer is empty afterwards.
        calls = effect->calls;
        effectAt (slot).installPlugin (std::move (effect));
    }

    /** Runs blocks of per-channel constants (channel c carries c + 1) through the chain. */
    juce::AudioBuffer<float> run (int blocks, int channels = 2, int blockSize = 441)
    {
        juce::AudioBuffer<float> b (channels, blockSize);
        juce::MidiBuffer m;
        for (int k = 0; k < blocks; ++k)
        {
            // The chain works in place, so the input is written again for every block. Without
            // this a gain of 3 would compound: 1, 3, 9.
            for (int c = 0; c < channels; ++c)
                juce::FloatVectorOperations::fill (b.getWritePointer (c), (float) (c + 1), blockSize);
            chain->processBlock (b, m);
        }
        // Only the last block comes back; the earlier ones just move the ramps on.
        return b;
    }
};

TEST_F (ChainFixture, EmptyChainPassesTheBlock)
{
    // With nothing hosted, both sides of the mix are the input, so even a 30 % mix has to give
    // back exactly the same values.
    chain->fxMix.updateValue (0.3f, false, 0.0);
    const auto out = run (3);
    EXPECT_EQ (out.getSample (0, 0), 1.0f);
    EXPECT_EQ (out.getSample (1, 440), 2.0f);
}

TEST_F (ChainFixture, NewSlotFadesInOver1000SamplesThenGivesTheEffectsOutput)
{
    host (0, 3.0f);
    auto out = run (2);   // 882 samples: still fading in
    EXPECT_LT (out.getSample (0, 440), 3.0f);
    EXPECT_GT (out.getSample (0, 440), 1.0f);
    // The third block covers samples 882 to 1322, so the fade ends inside it. Only the fourth
    // block is at full gain from its first sample.
    run (1);
    out = run (1);
    EXPECT_NEAR (out.getSample (0, 0), 3.0f, 1e-5);
    EXPECT_NEAR (out.getSample (1, 440), 6.0f, 1e-5);
}

TEST_F (ChainFixture, SlotMixAndInversionSetTheSlotsShare)
{
    host (0, 3.0f);
    run (3);

    struct Case
    {
        const char* what;
        float mixNormalised;
        bool inverted;
        bool enabled;
        float left;
    };
    // With a gain of 3 and an input of 1 on the left, the 50 % case gives 0.5 + 1.5 = 2. The right
    // channel carries 2, so it has to show twice the left value in each case.
    const Case cases[] = {
        { "50 %: half input plus half effect", 0.5f, false, true, 0.5f * 1.0f + 0.5f * 3.0f },
        { "inverted 100 % passes the input", 1.0f, true, true, 1.0f },
        { "disabled passes the input", 1.0f, false, false, 1.0f },
        { "100 %", 1.0f, false, true, 3.0f },
    };
    auto& effect = effectAt (0);
    for (const auto& c : cases)
    {
        // Inversion is cleared before the value is set and applied afterwards, so the flag left by
        // the previous case plays no part in setting this one.
        effect.mix.inverted = false;
        effect.mix.updateValue (c.mixNormalised, false, 0.0);
        effect.mix.inverted = c.inverted;
        effect.enabled.updateValue (c.enabled ? 1.0f : 0.0f, false, 0.0);
        // Each case starts from the share the previous one ended with. Three blocks are 1323
        // samples, enough for a 1000-sample fade, and the fourth is the one read.
        const auto out = run (4);
        EXPECT_NEAR (out.getSample (0, 0), c.left, 1e-5) << c.what;
        EXPECT_NEAR (out.getSample (1, 440), 2.0f * c.left, 1e-5) << c.what;
    }
}

TEST_F (ChainFixture, FxEnableOffFadesOutOver50msThenStopsCallingEffects)
{
    host (0, 3.0f);
    run (3);
    ASSERT_NEAR (run (1).getSample (0, 0), 3.0f, 1e-5);

    chain->fxEnable.updateValue (0.0f, false, 0.0);
    // 2205 samples at 44.1 kHz = 5 blocks of 441.
    auto out = run (4);
    // Four blocks are 1764 of the 2205 samples, so some of the effect must still be heard.
    EXPECT_GT (out.getSample (0, 440), 1.0f);
    out = run (1);
    // The tolerance allows for the last step: a linear fade from 3 to 1 over 2205 samples moves by
    // about 0.0009 per sample.
    EXPECT_NEAR (out.getSample (0, 440), 1.0f, 2e-3);

    // Read only now, because the effects still run during the fade. The five blocks that follow
    // must not add a call.
    const int callsAfterFade = *calls;
    out = run (5);
    EXPECT_EQ (*calls, callsAfterFade);
    EXPECT_EQ (out.getSample (0, 0), 1.0f);
    EXPECT_EQ (out.getSample (1, 440), 2.0f);

    // Back on: the slots run again from the next block and fade in.
    chain->fxEnable.updateValue (1.0f, false, 0.0);
    out = run (1);
    EXPECT_EQ (*calls, callsAfterFade + 1);
    EXPECT_LT (out.getSample (0, 440), 3.0f);
}

TEST_F (ChainFixture, FxMixAtZeroStillRunsEffectsButPassesTheInput)
{
    host (0, 3.0f);
    run (3);
    chain->fxMix.updateValue (0.0f, false, 0.0);
    // Six blocks, 2646 samples, let the mix settle before the block that is measured.
    run (6);
    const int before = *calls;
    const auto out = run (1);
    // Unlike fxEnable off, a mix of zero keeps calling the effect: one more block, one more call.
    EXPECT_EQ (*calls, before + 1);
    EXPECT_NEAR (out.getSample (0, 100), 1.0f, 1e-6);
}

TEST_F (ChainFixture, OnlyTheFirstTwoChannelsTakeSlotOutputButAllTakeTheChainMix)
{
    host (0, 3.0f);
    // The four channels carry 1, 2, 3 and 4. The first two come out tripled, the others exactly as
    // they went in.
    auto out = run (4, 4);
    EXPECT_NEAR (out.getSample (0, 0), 3.0f, 1e-5);
    EXPECT_NEAR (out.getSample (1, 0), 6.0f, 1e-5);
    EXPECT_EQ (out.getSample (2, 0), 3.0f);
    EXPECT_EQ (out.getSample (3, 0), 4.0f);

    chain->fxMix.updateValue (0.5f, false, 0.0);
    run (6, 4);
    out = run (1, 4);
    EXPECT_NEAR (out.getSample (0, 0), 2.0f, 1e-5);   // half of 3, half of 1
    EXPECT_NEAR (out.getSample (2, 0), 3.0f, 1e-5);   // bypassed the slot: both halves are 3

    // A mono block: only channel 0 exists and is mixed.
    out = run (4, 1);
    EXPECT_NEAR (out.getSample (0, 0), 2.0f, 1e-5);
}

TEST_F (ChainFixture, OneChannelEffectFeedsBothSidesOfAStereoChain)
{
    host (0, 3.0f, 1);
    const auto out = run (4);
    EXPECT_NEAR (out.getSample (0, 0), 3.0f, 1e-5);
    // The right input is 2, so a separate pass would give 6. Getting 3 shows that the left result
    // is used on both sides.
    EXPECT_NEAR (out.getSample (1, 0), 3.0f, 1e-5);
}

TEST_F (ChainFixture, AudioThreadNeverWaitsForABusySlot)
{
    host (0, 3.0f);
    // Brings the slot to its full share first, so that an output of 1 later can only mean the slot
    // was passed over.
    run (4);

    // A worker restoring the instance's state holds the slot's lock: the block passes
    // that slot instead of waiting for it.
    const juce::ScopedLock busy (effectAt (0).slotLock);
    // The block has to run on another thread: a JUCE critical section is re-entrant, so this
    // thread would get the lock again and prove nothing.
    auto done = std::async (std::launch::async, [&] { return run (1); });
    ASSERT_EQ (done.wait_for (std::chrono::seconds (5)), std::future_status::ready);
    EXPECT_EQ (done.get().getSample (0, 0), 1.0f);
}

TEST_F (ChainFixture, SlotsChangedWhileTheAudioThreadRuns)
{
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> b (2, 441);
        juce::MidiBuffer m;
        while (! stop)
        {
            b.clear();
            chain->processBlock (b, m);
            ++blocks;
        }
    });

    // Installs, adds and removes while blocks are running. Only the first three slots are touched,
    // but 50 calls to addEffect() go far past the slot limit checked at the end.
    for (int i = 0; i < 50; ++i)
    {
        host (i % 3, 2.0f);
        chain->addEffect();
        effectAt (i % 3).removePlugin();
    }
    testing_helpers::runMessageLoopUntil ([&] { return blocks > 100; }, 2000);
    stop = true;
    // The thread uses the chain and the locals by reference, so it must be joined before any of
    // them goes away.
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    // A chain holds at most as many slots as a scene restores.
    EXPECT_EQ (chain->getNumSlots(), EffectsHost::maxSlots);
}

TEST_F (ChainFixture, InternalEffectLoadingStateFadesItsShareOutOver1000Samples)
{
    auto created = std::make_unique<LoadingEffect>();
    // Kept to switch the flag later, once the slot owns the effect.
    auto* native = created.get();
    native->prepareToPlay (44100.0, 441);
    effectAt (0).installPlugin (std::move (created));
    EXPECT_TRUE (effectAt (0).isNativeEffect());
    run (4);
    EXPECT_EQ (effectAt (0).wetRamp.getCurrentValue(), 1.0f);

    native->loading = true;
    // 882 samples into the fade the target is already 0 while the current value is still on its
    // way; the third block passes sample 1000 and reaches it.
    run (2);
    EXPECT_EQ (effectAt (0).wetRamp.getTargetValue(), 0.0f);
    EXPECT_GT (effectAt (0).wetRamp.getCurrentValue(), 0.0f);
    run (1);
    EXPECT_EQ (effectAt (0).wetRamp.getCurrentValue(), 0.0f);
    EXPECT_EQ (run (1).getSample (0, 0), 1.0f);
}
}   // namespace effects_chain_pass_test
