#include "../AllocationCounter.h"
#include "../effectshost/HostingTestHelpers.h"
#include "../framework/PresetTestHelpers.h"
#include "LooperRig.h"
#include "effects/distortion/BitCrusherProcessor.h"
#include "effects/time/DelayProcessor.h"
#include "effects/time/HallmothProcessor.h"
#include "effects/time/RingModProcessor.h"
#include "framework/GainProcessor.h"
#include <gtest/gtest.h>

using namespace looper_testing;
using testing_helpers::runMessageLoopUntil;

namespace
{
constexpr int preparedBlock = 1024;

/** A host's audio thread: blocks of seeded random sizes from 1 to the prepared maximum, paced at
    about ten times real time, with the allocation counter armed before the first block. The
    message thread steers the looper meanwhile and waits on `processed`. */
class VaryingHost
{
public:
    explicit VaryingHost (Looper& l, bool paced = true, int longestBlock = preparedBlock) : looper (l), pace (paced), longest (longestBlock)
    {
        audio = std::thread ([this] { run(); });
    }

    ~VaryingHost() { finish(); }

    /** Stops the audio thread; its counts are final from then on. */
    void finish()
    {
        stop = true;
        if (audio.joinable())
            audio.join();
    }

    /** Pumps the message loop until the audio thread has processed `samples` more samples. */
    bool waitSamples (juce::int64 samples)
    {
        const auto target = processed.load() + samples;
        return runMessageLoopUntil ([&] { return processed.load() >= target; }, 60000);
    }

    std::atomic<juce::int64> processed { 0 };
    std::atomic<int> blocks { 0 };
    std::atomic<std::size_t> allocations { 0 }, frees { 0 }, locks { 0 };

private:
    void run()
    {
        const ProductHarness::Signal input = sine;
        juce::Random sizes (54);
        ScopedAllocationCounter counter;
        while (! stop.load())
        {
            const int n = 1 + sizes.nextInt (longest);
            looper.h.processSamples (n, input);
            processed += n;
            ++blocks;
            allocations = counter.getAllocations();
            frees = counter.getFrees();
            locks = counter.getBlockingLocks();
            if (pace)
                std::this_thread::sleep_for (std::chrono::microseconds (2 * n));
            else
                std::this_thread::yield();
        }
    }

    Looper& looper;
    const bool pace;
    const int longest;
    std::atomic<bool> stop { false };
    std::thread audio;
};

/** A press of a player's own control, as its pad or button gives it. */
void pressOnPlayer (SamplePlayer& player, int index)
{
    player.param (index).updateValue (1.0f, true, 0.0);
    player.param (index).updateValue (0.0f, true, 0.0);
}

class LooperRealTime : public preset_testing::PresetFolders
{
};
}   // namespace

// The audio thread of a host whose block size changes from call to call neither allocates nor
// waits on a lock from its very first block, through everything a user does with the looper.
// Each step waits for what it asked for, so every one of them has happened under the counter.
TEST_F (LooperRealTime, NothingAllocatesOrLocksFromTheFirstBlockThroughAUsersSession)
{
    Looper l (48000.0, preparedBlock);
    auto& looper = l.looper;
    VaryingHost host (l);

    struct Step
    {
        const char* name;
        std::function<void()> act;
        std::function<bool()> done;
    };
    juce::File preset;
    bool stacked = false;
    const std::vector<Step> steps {
        { "record a take", [&] { l.press (VarnockProcessor::recNewLoopParam); },
          [&] { return looper.players.size() == 2 && l.player (1).isRecording.load(); } },
        { "close it on its bar", [&] {
             host.waitSamples (2 * bar);
             l.press (VarnockProcessor::recNewLoopParam);
         },
          [&] { return ! l.player (1).isRecording.load() && l.player (1).getClipLength() > 0 && l.player (1).isPlaying(); } },
        { "save it as a preset", [&] {
             looper.metaTree.setProperty ("name", "Real Time Take", nullptr);
             preset = looper.saveCurrentPreset();
         },
          [&] { return preset.existsAsFile(); } },
        { "stack a layer", [&] {
             l.player (1).param (SamplePlayer::stackParam).updateValue (1.0f, true, 0.0);
             stacked = runMessageLoopUntil ([&] { return l.player (1).isStacking.load(); }, 5000);
             host.waitSamples (2 * bar);
             l.player (1).param (SamplePlayer::stackParam).updateValue (0.0f, true, 0.0);
         },
          [&] { return stacked && ! l.player (1).isStacking.load(); } },
        { "stop it", [&] { pressOnPlayer (l.player (1), SamplePlayer::stopParam); }, [&] { return ! l.player (1).isPlaying(); } },
        { "relaunch it", [&] { pressOnPlayer (l.player (1), SamplePlayer::launchParam); }, [&] { return l.player (1).isPlaying(); } },
        { "clear it", [&] { l.player (1).param (SamplePlayer::clearParam).updateValue (1.0f, true, 0.0); },
          [&] { return l.player (1).getClipLength() == 0; } },
        { "add a player", [&] { l.press (VarnockProcessor::addNewLoopParam); }, [&] { return looper.players.size() == 3; } },
        { "load the preset", [&] { looper.loadPreset ("Real Time Take", true); },
          [&] { return ! looper.isLoading() && looper.players.size() == 2 && l.player (1).getClipLength() > 0 && ! l.player (1).isLoading(); } },
    };

    ASSERT_TRUE (host.waitSamples (bar / 2));
    for (const auto& step : steps)
    {
        step.act();
        EXPECT_TRUE (runMessageLoopUntil (step.done, 20000)) << step.name;
        // Blocks of every size run through what the step set going.
        EXPECT_TRUE (host.waitSamples (bar / 2)) << step.name;
    }
    host.finish();
    preset.deleteFile();

    EXPECT_GT (host.blocks.load(), 500);
    EXPECT_EQ (host.allocations.load(), 0u);
    EXPECT_EQ (host.frees.load(), 0u);
    EXPECT_EQ (host.locks.load(), 0u);
}

// A host with no beat position (JUCE's standalone device, which counts samples only) leaves the
// looper on its own clock. In blocks up to four times the prepared size, a take that closes on
// its bar, a stop and a launch on the next bar neither allocate nor wait on a lock.
TEST_F (LooperRealTime, OnItsOwnClockInLongBlocksNothingAllocatesOrLocks)
{
    Looper l (48000.0, preparedBlock);
    testing_helpers::DevicePlayHead device (l.h.samplesProcessed, 48000.0);
    l.h.hostPlayHead = &device;
    l.h.buffer.setSize (2, 4 * preparedBlock);
    VaryingHost host (l, true, 4 * preparedBlock);

    ASSERT_TRUE (host.waitSamples (bar / 2));
    l.press (VarnockProcessor::recNewLoopParam);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return l.looper.players.size() == 2 && l.player (1).isRecording.load(); }, 20000));
    ASSERT_TRUE (host.waitSamples (bar));
    l.press (VarnockProcessor::recNewLoopParam);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! l.player (1).isRecording.load() && l.player (1).isPlaying(); }, 20000));
    // The close lands on a bar line; which one depends on when the busy machine's message
    // thread passes the press on, so only its grid is asserted here.
    EXPECT_GT (l.player (1).getClipLength(), 0);
    EXPECT_EQ (l.player (1).getClipLength() % bar, 0);
    pressOnPlayer (l.player (1), SamplePlayer::stopParam);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! l.player (1).isPlaying(); }, 20000));
    pressOnPlayer (l.player (1), SamplePlayer::launchParam);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return l.player (1).isPlaying(); }, 20000));
    ASSERT_TRUE (host.waitSamples (bar / 2));
    host.finish();

    EXPECT_GT (host.blocks.load(), 100);
    EXPECT_EQ (host.allocations.load(), 0u);
    EXPECT_EQ (host.frees.load(), 0u);
    EXPECT_EQ (host.locks.load(), 0u);
}

// A host may break its promise and send a longer block than it prepared for. That must not
// crash or lose the output; allocating for it is allowed.
TEST_F (LooperRealTime, ABlockLongerThanPreparedIsProcessedWhole)
{
    Looper l (48000.0, 256);
    l.run (bar / 4, sine);
    juce::AudioBuffer<float> longBlock (2, 3000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < longBlock.getNumSamples(); ++i)
            longBlock.setSample (c, i, sine (c, l.h.samplesProcessed + i));
    l.h.get().processBlock (longBlock, l.h.midi);
    // The thru strip passes the input at unity: every sample of the long block comes out.
    for (int i = 0; i < longBlock.getNumSamples(); ++i)
        ASSERT_NEAR (longBlock.getSample (0, i), sine (0, l.h.samplesProcessed + i), 1.0e-3f) << i;
}

// A player added while the audio thread runs is prepared before that thread can see it. Under
// ThreadSanitizer an audio block running an unprepared player, while its preparation writes
// the same members, is a reported race; here it is given a thousand chances. ThreadSanitizer
// sees a race from the order of the two threads' accesses, not only when they collide, so a
// sanitized build, which runs each pass many times slower, needs fewer of them.
TEST_F (LooperRealTime, APlayerAddedWhileAudioRunsIsPreparedBeforeTheAudioThreadSeesIt)
{
    Looper l (48000.0, preparedBlock);
    auto& looper = l.looper;
    VaryingHost host (l, false);
    ASSERT_TRUE (host.waitSamples (preparedBlock));

    for (int k = 0; k < 1000 / testing_helpers::slowdown; ++k)
    {
        const int blocksBefore = host.blocks.load();
        auto* added = looper.addNewLoop();
        ASSERT_NE (added, nullptr) << k;
        // The audio thread runs the new player for a few blocks before it goes again.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return host.blocks.load() >= blocksBefore + 3; }, 10000)) << k;
        for (int guard = 0; guard < 4 && looper.players.size() > 1; ++guard)
        {
            l.press (VarnockProcessor::clearCurrentLoopParam);
            runMessageLoopUntil ([&] { return looper.players.indexOf (added) < 0 || added->getClipLength() == 0; }, 2000);
        }
        ASSERT_EQ (looper.players.size(), 1) << k;
    }
    host.finish();
    EXPECT_EQ (host.allocations.load(), 0u);
}

// Every effect slot, of the product's chain and of a loop's, is sized for the longest block it
// was prepared for: while the host's blocks vary up to that size, no block allocates or locks,
// the first ones after an effect is put into a slot included. Prepared at 512, where the
// slot's wet buffer built by JUCE's constructor was 8 bytes short of what the block's own
// resize asks for, so the first long block after a shorter one reallocated.
TEST_F (LooperRealTime, EffectsPutIntoSlotsWhileBlockSizesVaryAllocateNothing)
{
    constexpr int prepared = 512;
    Looper l (48000.0, prepared);
    auto& loopChain = *l.player (0).getEffectsHost();
    auto& masterChain = l.h.chain();

    struct Effect
    {
        const char* name;
        int internalType;   // 0 for a hosted plug-in
        std::function<juce::PluginDescription()> hosted;
    };
    const std::vector<Effect> effects {
        { "Gain", GainProcessor::gainType, {} },
        { "Bit Crusher", BitCrusherProcessor::typeCode, {} },
        { "Delay", DelayProcessor::delayType, {} },
        { "Hallmoth", HallmothProcessor::hallmothType, {} },
        { "Ring Mod (its LFO renders a block)", RingModProcessor::typeCode, {} },
        { "ZamComp LV2", 0, [] { return hosting_testing::zamComp(); } },
    };

    VaryingHost host (l, true, prepared);
    ASSERT_TRUE (host.waitSamples (8 * prepared));
    for (const auto& effect : effects)
        for (auto* chain : { &masterChain, &loopChain })
        {
            SCOPED_TRACE (juce::String (effect.name) + (chain == &masterChain ? " in the product's chain" : " in a loop's chain"));
            const int slot = chain->getNumSlots();
            if (effect.internalType != 0)
                ASSERT_NE (l.h.loadEffect (effect.internalType, slot, *chain), nullptr);
            else
                ASSERT_NE (hosting_testing::loadInto (*chain, slot, effect.hosted()), nullptr);
            // Some hundred blocks of every size run through the newly filled slot.
            ASSERT_TRUE (host.waitSamples (100 * prepared));
            EXPECT_EQ (host.allocations.load(), 0u);
            EXPECT_EQ (host.locks.load(), 0u);
        }
    host.finish();
    EXPECT_EQ (host.allocations.load(), 0u);
    EXPECT_EQ (host.frees.load(), 0u);
    EXPECT_EQ (host.locks.load(), 0u);
}
