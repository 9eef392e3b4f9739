// A take keeps the clock's time through blocks in which its player does not play (its clip or
// its state loading): a block it missed would pull all it recorded afterwards a block early
// against the bars.
#include "../AllocationCounter.h"
#include "LooperRig.h"
#include "PlayerRig.h"
#include "framework/GainProcessor.h"
#include <gtest/gtest.h>

using namespace looper_testing;

namespace
{
/** Noise by host sample: each recorded sample says when it was played. */
float noiseAt (int, juce::int64 t) { return 0.5f * testing_helpers::noise (t); }
}   // namespace

TEST (LooperTakeThroughLoading, EveryBarOfTheTakeLiesWhereItWasPlayed)
{
    for (const int block : { 64, 256, 1024 })
    {
        Looper l (48000.0, block);
        const auto first = l.h.samplesProcessed;
        l.press (VarnockProcessor::recNewLoopParam);
        ASSERT_EQ (l.looper.players.size(), 2);
        auto& player = l.player (1);
        l.run (bar + bar / 3, noiseAt);

        // Three blocks in the second bar in which the player's clip counts as loading.
        player.clip->isLoading = true;
        l.run (3 * block, noiseAt);
        player.clip->isLoading = false;
        l.run (bar - bar / 3, noiseAt);

        l.press (VarnockProcessor::recNewLoopParam);
        l.run (bar / 2, noiseAt);
        l.settle();
        for (int i = 0; i < 40 && player.recordBuffer.getCapacity() > 0; ++i)
        {
            l.run (bar / 8);
            l.settle();
        }

        ASSERT_EQ (player.getClipLength(), 2 * bar) << block;
        const auto& loop = player.clip->buffer;
        for (auto t = first + bar / 8; t < first + 2 * bar - bar / 8; ++t)
            ASSERT_EQ (loop.getSample (0, (int) (t % (2 * bar))), noiseAt (0, t)) << "blocks of " << block << ", played at " << t - first;
    }
}

namespace
{
/** Where the blocks a player sits out lie against the bar line its take's first pass starts on. */
enum class SatOut
{
    before,
    across,
    after
};

const char* describe (SatOut w) { return w == SatOut::before ? "before" : w == SatOut::across ? "across" : "after"; }

/** The first of `count` blocks of `block` samples that lie before, across or after the block
    holding host sample `line`. */
int firstSatOutBlock (SatOut where, int count, int block, juce::int64 line)
{
    const auto lineBlock = (int) (line / block);
    return where == SatOut::before ? lineBlock - count - 1 : where == SatOut::across ? lineBlock - count / 2 : lineBlock + 1;
}
}   // namespace

// A loop take asked to end starts its first pass at the bar line its whole bars end on, while
// it records the sixteenth past it. Blocks its player sits out (the looper hands them to
// processWhileLoading while an effect of its chain or of the master chain loads) before, across
// or after that bar line leave the loop on the host's bars to the sample once it is heard again
// (under "Sync Lock", as the looper's loops are by default).
TEST (LooperTakeThroughLoading, ALoopIsOnTheHostsBarsHoweverManyBlocksItsPlayerSatOut)
{
    using testing_helpers::PlayerRig;
    constexpr int prepared = 512;
    const int fade = (int) (PlayerRig::rate / 100.0);
    for (const int block : { 64, 256, 512 })
        for (const int count : { 0, 1, 3, 12 })
            for (const auto where : { SatOut::before, SatOut::across, SatOut::after })
                {
                    const auto name = juce::String (count) + " blocks of " + juce::String (block) + " sat out " + describe (where) + " the bar line";
                    PlayerRig rig (prepared);
                    rig.player.setLooping (true);
                    rig.player.param (SamplePlayer::syncLockParam).setParamValue (1.0f);
                    rig.input = [] (juce::int64 t) { return 0.5f * testing_helpers::noise (t); };
                    rig.player.recordNewClip();

                    // The take starts on the host's bar 0 and is asked to end half way into it.
                    const int first = firstSatOutBlock (where, count, block, bar);
                    const int blocks = 3 * bar / block;
                    rig.out.reserve ((size_t) (blocks * block));
                    std::size_t heapAndLocks = 0;
                    // On a host's audio thread of its own, the message thread dispatching meanwhile.
                    ProductHarness::onAudioThread ([&] {
                        const ScopedAllocationCounter counter;
                        for (int b = 0; b < blocks; ++b)
                        {
                            if (b == bar / 2 / block)
                                rig.player.triggerStopRecording();
                            rig.processBlock (block, b >= first && b < first + count);
                        }
                        heapAndLocks = counter.getCount();
                    });
                    EXPECT_EQ (heapAndLocks, 0u) << name << ": heap calls or blocking locks on the host's thread";
                    rig.settle();
                    ASSERT_FALSE (rig.player.isRecording.load()) << name;
                    ASSERT_EQ (rig.player.getClipLength(), bar) << name;
                    ASSERT_FALSE (rig.player.isTakeBeingMade()) << name;

                    // From the bar line on, away from the loop's folded start and from the sat-out
                    // blocks and the fade back in after them, the output is the loop at the host's place.
                    const auto satOutFrom = (juce::int64) first * block, heardAgain = satOutFrom + (juce::int64) count * block + fade;
                    int judged = 0;
                    for (juce::int64 t = bar; t < (juce::int64) rig.out.size(); ++t)
                    {
                        if (t % bar < bar / 8 || (count > 0 && t >= satOutFrom && t < heardAgain))
                            continue;
                        ++judged;
                        ASSERT_NEAR (rig.out[(size_t) t], rig.player.clip->buffer.getSample (0, (int) (t % bar)), 1.0e-5f)
                            << name << ", host sample " << t;
                    }
                    EXPECT_GT (judged, bar) << name;
                }
}

// The same through the whole product, its master chain loading an effect's state (which the
// looper sits out) around the bar line where the take's first pass starts, in host blocks of
// 64 to 4096 samples against a looper prepared for 512: once it plays again, the loop is on the
// host's bars to the sample.
TEST (LooperTakeThroughLoading, ALoopIsOnTheHostsBarsAfterTheMasterChainLoadsAnEffect)
{
    constexpr int prepared = 512;
    const auto noiseIn = [] (int, juce::int64 t) { return 0.25f * testing_helpers::noise (t); };
    for (const int block : { 64, 256, 1024, 4096 })
    {
        Looper l (48000.0, prepared);
        l.h.buffer.setSize (2, 4096);
        l.looper.thruNode.mute.updateValue (1.0f, false, 0.0);
        auto* gain = l.h.loadEffect (GainProcessor::gainType, 0);
        ASSERT_NE (gain, nullptr);
        juce::MemoryBlock gainState;
        gain->getStateInformation (gainState);

        std::vector<float> out;
        out.reserve ((size_t) (5 * bar));
        const auto play = [&] (juce::int64 samples) {
            for (juce::int64 done = 0; done < samples;)
            {
                const int n = (int) juce::jmin ((juce::int64) block, samples - done);
                auto& b = l.h.processSamples (n, noiseIn);
                out.insert (out.end(), b.getReadPointer (0), b.getReadPointer (0) + n);
                done += n;
                if (l.looper.isLoading())
                    juce::Thread::sleep (1);   // the load's thread has its turns, as in real time
                testing_helpers::runPostedMessages();
            }
        };
        const auto takeFrom = l.h.samplesProcessed;
        l.press (VarnockProcessor::recNewLoopParam);
        play (bar / 2);
        l.press (VarnockProcessor::recNewLoopParam);
        play (bar / 2 - 4 * block - prepared);
        // The gain's state loads again and again from shortly before the bar line to past the
        // take's close: the looper sits out while each load runs, the blocks between them it plays.
        juce::int64 loadFrom = -1, loadedAt = -1, satOut = 0;
        const auto loadsEnd = takeFrom + bar + bar / 16 + 4 * block;
        while ((juce::int64) out.size() < loadsEnd || l.looper.isLoading())
        {
            if (! l.looper.isLoading() && (juce::int64) out.size() < loadsEnd)
                gain->setStateInformation (gainState.getData(), (int) gainState.getSize());
            const bool loading = l.looper.isLoading();
            if (loading && loadFrom < 0)
                loadFrom = (juce::int64) out.size();
            satOut += loading ? block : 0;
            play (block);
        }
        loadedAt = (juce::int64) out.size();
        ASSERT_GE (loadFrom, 0) << block;
        ASSERT_LT (loadFrom, takeFrom + bar) << block << ": the loads began after the bar line";
        EXPECT_GE (satOut, 2 * block) << block;
        play (2 * bar);
        l.settle();
        auto& p = l.player (1);
        ASSERT_EQ (p.getClipLength(), bar) << block;
        ASSERT_FALSE (p.isTakeBeingMade()) << block;

        // Past the fade back in, the loop's samples at the host's place, scaled by the strips'
        // gain: found from the first judged sample, then held to it.
        const auto expectedAt = [&] (juce::int64 t) { return p.clip->buffer.getSample (0, (int) ((t - takeFrom) % bar)); };
        const auto from = juce::jmax (loadedAt, takeFrom + bar) + 2 * prepared + 960;
        double num = 0.0, den = 0.0;
        for (auto t = from; t < from + 4096; ++t)
        {
            num += (double) out[(size_t) t] * expectedAt (t);
            den += (double) expectedAt (t) * expectedAt (t);
        }
        const auto g = (float) (num / den);
        EXPECT_GT (g, 0.1f) << block;
        int judged = 0;
        for (auto t = from; t < (juce::int64) out.size(); ++t)
        {
            if ((t - takeFrom) % bar < bar / 8)
                continue;
            ++judged;
            ASSERT_NEAR (out[(size_t) t], g * expectedAt (t), 1.0e-4f)
                << block << "-sample blocks, the looper sat out from " << loadFrom - takeFrom << " to " << loadedAt - takeFrom
                << " samples into the take; at " << t - takeFrom;
        }
        EXPECT_GT (judged, bar) << block;
    }
}
