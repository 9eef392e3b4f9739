#include "../AllocationCounter.h"
#include "../framework/PresetTestHelpers.h"
#include "LooperRig.h"
#include <gtest/gtest.h>
#include <thread>

// What a host does right after a take closes: it stops, and the project is saved while it
// stands; or it loads a project or a preset at once. The take closes on a host thread whose
// blocks are all of one size (cut at the presses, as hosts cut theirs at automation points),
// against a looper prepared for shorter ones; the test's thread is the message thread.

namespace looper_take_hand_over_test
{
using namespace looper_testing;
using testing_helpers::runMessageLoopUntil;

constexpr double rate = 48000.0;
constexpr int prepared = 512;
constexpr int hostBlocks[] = { 64, 512, 1024, 2048, 4096 };
constexpr int longestBlock = 4096;
/** Long enough that the take is still being made into its loop when the host holds after the
    close's block; short enough that the room the take was readied with holds it, so it is
    made in place. */
constexpr int takeBars = 4;
constexpr juce::int64 takeIn = bar / 4 + 517;
/** Asked to end half way into its last bar, the take closes a sixteenth past its whole bars. */
constexpr juce::int64 takeOut = takeIn + (takeBars - 1) * bar + bar / 2;
constexpr juce::int64 takeClose = takeIn + takeBars * bar + bar / 16;
constexpr int loopLength = takeBars * bar;

/** The looper prepared for `prepared` samples, its harness holding room for the longest block. */
struct HandOverLooper : Looper
{
    HandOverLooper() : Looper (rate, prepared) { h.buffer.setSize (2, longestBlock); }
};

/** A host's audio thread that records one take into loop 1 through "Rec New Loop", pressed at
    takeIn and takeOut, and holds after the block in which the take closes until the test lets
    it go on, rolling or stopped, at real time divided by `speedUp`. The allocation counter is
    armed on its thread and counts the looper's blocks, not the host's parameter calls. */
class TakeHost
{
public:
    /** With `stopSample` at 0 or more the transport stops there, the block cut at it, and the
        host holds after its first stopped block instead. */
    TakeHost (Looper& l, int blockSize, ProductHarness::Signal signal, int speedUp, juce::int64 stopSample = -1)
        : looper (l), block (blockSize), input (std::move (signal)), pace (speedUp), stopAt (stopSample)
    {
        audio = std::thread ([this] { run(); });
    }

    ~TakeHost() { finish(); }

    /** Dispatches messages until the host holds after the close's block. */
    bool waitForHold() { return runMessageLoopUntil ([&] { return holding.load(); }, 60000); }

    /** Lets the held host go on, its transport rolling or stopped from its next block on. */
    void goOn (bool rolling)
    {
        looper.h.host.playing = rolling;
        holding = false;
        released = true;
    }

    /** Dispatches messages until the host has played `samples` more. */
    bool waitSamples (juce::int64 samples)
    {
        const auto target = played.load() + samples;
        return runMessageLoopUntil ([&] { return played.load() >= target; }, 60000);
    }

    void finish()
    {
        stop = true;
        if (audio.joinable())
            audio.join();
    }

    std::atomic<std::size_t> allocations { 0 }, frees { 0 }, locks { 0 };

private:
    void run()
    {
        const ScopedAllocationCounter counter;
        auto& h = looper.h;
        const std::pair<juce::int64, float> presses[] = { { takeIn, 1.0f }, { takeIn + pressLength, 0.0f },
                                                          { takeOut, 1.0f }, { takeOut + pressLength, 0.0f } };
        size_t next = 0;
        bool held = false;
        while (! stop.load())
        {
            const auto s = h.samplesProcessed;
            for (; next < std::size (presses) && presses[next].first <= s; ++next)
                looper.hostParam (VarnockProcessor::recNewLoopParam).setValueNotifyingHost (presses[next].second);
            auto n = (juce::int64) block;
            if (next < std::size (presses))
                n = juce::jmin (n, presses[next].first - s);
            const bool stops = stopAt >= 0 && s >= stopAt;
            if (stopAt > s)
                n = juce::jmin (n, stopAt - s);
            if (stops && ! held)
                h.host.playing = false;

            const auto a = counter.getAllocations(), f = counter.getFrees(), k = counter.getBlockingLocks();
            h.processSamples ((int) n, input);
            allocations += counter.getAllocations() - a;
            frees += counter.getFrees() - f;
            locks += counter.getBlockingLocks() - k;
            played = h.samplesProcessed;

            if (! held && (stopAt >= 0 ? stops : s + n > takeClose))
            {
                held = true;
                holding = true;
                while (! released.load() && ! stop.load())
                    std::this_thread::yield();
            }
            if (held)
                std::this_thread::sleep_for (std::chrono::microseconds ((juce::int64) ((double) n / rate * 1.0e6 / pace)));
        }
    }

    static constexpr juce::int64 pressLength = 960;   // a host's button press lasts 20 ms
    Looper& looper;
    const int block;
    const ProductHarness::Signal input;
    const int pace;
    const juce::int64 stopAt;
    std::atomic<bool> holding { false }, released { false }, stop { false };
    std::atomic<juce::int64> played { 0 };
    std::thread audio;
};

float takenTone (int, juce::int64 t) { return loopTone (3, t); }
float savedTone (int, juce::int64 t) { return loopTone (1, t); }

/** The held host's loop 1: the take closed into a loop of its whole bars. */
::testing::AssertionResult takeClosed (Looper& l)
{
    if (l.looper.players.size() != 2)
        return ::testing::AssertionFailure() << l.looper.players.size() << " players";
    auto& p = l.player (1);
    if (p.isRecording.load() || p.getClipLength() != loopLength)
        return ::testing::AssertionFailure() << (p.isRecording.load() ? "recording, " : "") << p.getClipLength() << " samples";
    return ::testing::AssertionSuccess();
}

/** Loop 1 holds exactly `expected`, sample for sample on both channels. */
::testing::AssertionResult holdsExactly (SamplePlayer& p, const juce::AudioBuffer<float>& expected)
{
    if (p.clip->buffer.getNumSamples() != expected.getNumSamples() || p.clip->buffer.getNumChannels() < 2)
        return ::testing::AssertionFailure() << p.clip->buffer.getNumSamples() << " samples, " << expected.getNumSamples() << " expected";
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            if (p.clip->buffer.getSample (c, i) != expected.getSample (c, i))
                return ::testing::AssertionFailure() << "channel " << c << ", sample " << i << ": " << p.clip->buffer.getSample (c, i) << ", "
                                                     << expected.getSample (c, i) << " expected; the taken tone at "
                                                     << loopToneLevel (p.clip->buffer.getReadPointer (c), p.getClipLength(), 3);
    return ::testing::AssertionSuccess();
}

bool allocatesNothing (const TakeHost& host)
{
    return host.allocations.load() == 0 && host.frees.load() == 0 && host.locks.load() == 0;
}

/** The held host's take is saved while the host stands, before its next block or while its
    stopped blocks go on; the take becomes its loop all the same, the host's thread allocates
    nothing, and the saved project, opened in a new instance, holds the loop exactly. */
void expectSavedWhole (Looper& l, TakeHost& host, bool whileBlocksRun, int hostBlock)
{
    auto& take = l.player (1);
    juce::MemoryBlock state;
    if (whileBlocksRun)
    {
        host.goOn (false);
        l.looper.getStateInformation (state);
    }
    else
    {
        l.looper.getStateInformation (state);
        host.goOn (false);
    }

    // A closed take is made into its loop whether or not the host plays.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! take.isTakeBeingMade(); }, 20000));
    ASSERT_TRUE (host.waitSamples (2 * hostBlock));
    host.finish();
    l.settle();
    EXPECT_TRUE (allocatesNothing (host)) << host.allocations.load() << " allocations, " << host.frees.load() << " frees, "
                                          << host.locks.load() << " locks on the host's thread";
    const juce::AudioBuffer<float> loop (take.clip->buffer);
    ASSERT_EQ (loop.getNumSamples(), loopLength);
    EXPECT_GT (loopToneLevel (loop.getReadPointer (0) + bar, bar, 3), 0.1) << "the loop holds the take";

    HandOverLooper reopened;
    reopened.looper.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        return ! reopened.looper.isLoading() && reopened.looper.players.size() == 2 && ! reopened.player (1).isLoading()
               && reopened.player (1).getClipLength() > 0;
    }, 20000)) << reopened.looper.players.size() << " players";
    EXPECT_TRUE (holdsExactly (reopened.player (1), loop));
}

//==============================================================================
// The host stops in the block after the close and the project is saved while it stands: before
// the looper's next block, or while its stopped blocks go on. The take becomes the loop all the
// same, and the saved project, opened in a new instance, holds the loop exactly.
TEST (LooperTakeHandOver, ATakeClosedJustBeforeTheHostStopsIsSavedWhole)
{
    for (const int hostBlock : hostBlocks)
        for (const bool whileBlocksRun : { false, true })
        {
            SCOPED_TRACE (juce::String (hostBlock) + "-sample host blocks, saved " + (whileBlocksRun ? "while the stopped host runs" : "before its next block"));
            HandOverLooper l;
            TakeHost host (l, hostBlock, takenTone, 1);
            ASSERT_TRUE (host.waitForHold());
            ASSERT_TRUE (takeClosed (l));
            expectSavedWhole (l, host, whileBlocksRun, hostBlock);
        }
}

//==============================================================================
// The host stops inside the sixteenth of a bar past the take's whole bars, where the loop's
// first pass already plays while the take records on to its close. After one stopped block
// the take is closed, it becomes the loop while the host stands, and a project saved then
// holds it whole: before the looper's next block, or while its stopped blocks go on.
TEST (LooperTakeHandOver, AStopInsideTheTakesLastSixteenthClosesItAndASaveKeepsItWhole)
{
    const juce::int64 barLine = takeClose - bar / 16;
    for (const int hostBlock : { 64, 256, 1024, 4096 })
        for (const juce::int64 intoSixteenth : { (juce::int64) 0, (juce::int64) 1, (juce::int64) 517, (juce::int64) bar / 32,
                                                 (juce::int64) bar / 16 - 64, (juce::int64) bar / 16 - 1 })
            for (const bool whileBlocksRun : { false, true })
            {
                SCOPED_TRACE (juce::String (hostBlock) + "-sample host blocks, stopped " + juce::String (intoSixteenth)
                              + " samples past the bar line, saved " + (whileBlocksRun ? "while the stopped host runs" : "before its next block"));
                HandOverLooper l;
                TakeHost host (l, hostBlock, takenTone, 1, barLine + intoSixteenth);
                ASSERT_TRUE (host.waitForHold());
                ASSERT_TRUE (takeClosed (l));
                expectSavedWhole (l, host, whileBlocksRun, hostBlock);
            }
}

//==============================================================================
class LooperTakeHandOverLoads : public preset_testing::PresetFolders
{
};

// A project's state or a preset is loaded in the block after a take closes, while the host plays
// on: its loop 1, as long as the take's, holds exactly its own audio, with nothing of the take
// written over it.
TEST_F (LooperTakeHandOverLoads, ALoadJustAfterATakeClosesKeepsTheLoadedLoop)
{
    // The loop to load: a take of another tone, made into its loop, saved as a state and a preset.
    HandOverLooper saved;
    {
        TakeHost host (saved, prepared, savedTone, 8);
        ASSERT_TRUE (host.waitForHold());
        host.goOn (true);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! saved.player (1).isTakeBeingMade(); }, 20000));
        host.finish();
    }
    saved.settle();
    juce::MemoryBlock state;
    saved.looper.getStateInformation (state);
    saved.looper.metaTree.setProperty ("name", "Take Hand Over", nullptr);
    ASSERT_TRUE (saved.looper.saveCurrentPreset().existsAsFile());
    const auto savedFile = saved.player (1).clip->getFile();
    ASSERT_TRUE (savedFile.existsAsFile());
    const juce::AudioBuffer<float> savedLoop (saved.player (1).clip->buffer);
    ASSERT_EQ (savedLoop.getNumSamples(), loopLength);

    for (const bool preset : { false, true })
        for (const int hostBlock : hostBlocks)
        {
            SCOPED_TRACE (juce::String (hostBlock) + "-sample host blocks, " + (preset ? "a preset" : "a project's state"));
            HandOverLooper l;
            TakeHost host (l, hostBlock, takenTone, 8);
            ASSERT_TRUE (host.waitForHold());
            ASSERT_TRUE (takeClosed (l));

            if (preset)
                l.looper.loadPreset ("Take Hand Over", true);
            else
                l.looper.setStateInformation (state.getData(), (int) state.getSize());
            host.goOn (true);

            auto& loop = l.player (1);
            ASSERT_TRUE (runMessageLoopUntil ([&] {
                return ! l.looper.isLoading() && l.looper.players.size() == 2 && ! loop.isLoading() && loop.getClipLength() == loopLength
                       && loop.clip->getFile() == savedFile;
            }, 20000)) << l.looper.players.size() << " players";
            // Blocks that a take still being made would write into.
            ASSERT_TRUE (host.waitSamples (bar));
            host.finish();
            l.settle();

            EXPECT_TRUE (allocatesNothing (host)) << host.allocations.load() << " allocations, " << host.frees.load() << " frees, "
                                                  << host.locks.load() << " locks on the host's thread";
            EXPECT_FALSE (loop.isRecording.load());
            EXPECT_FALSE (loop.isTakeBeingMade());
            EXPECT_TRUE (holdsExactly (loop, savedLoop));
        }
}
}   // namespace looper_take_hand_over_test
