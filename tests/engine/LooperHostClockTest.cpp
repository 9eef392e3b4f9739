#include "LooperRig.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

// Where the looper's bars come from, as hosts differ: blocks longer than it was prepared for,
// and hosts that give no beat position at all (JUCE's standalone device counts samples only).
// Takes close on the bars and launched loops enter on them either way.

namespace looper_host_clock_test
{
using namespace looper_testing;
using testing_helpers::DevicePlayHead;

constexpr double rate = 48000.0;
constexpr int prepared = 512;

/** The looper with its live input muted, so that the output is the loops alone. */
struct QuietLooper : Looper
{
    QuietLooper() : Looper (rate, prepared) { looper.thruNode.mute.updateValue (1.0f, false, 0.0); }

    /** Runs host blocks of hostBlock samples for `samples` samples, and notes where each block
        starts on the beats of the looper's own clock: where the clock stands before it, as
        the clock's position counts the whole of its last piece. */
    void runBlocks (int samples, int hostBlock, const ProductHarness::Signal& input = ProductHarness::silence)
    {
        for (int done = 0; done < samples; done += hostBlock)
        {
            blockStarts.push_back ({ out.size(), *looper.sharedData->playHead.getPositionInfo().getPpqPosition() });
            h.processBlockOfSize (hostBlock, input);
            out.insert (out.end(), h.buffer.getReadPointer (0), h.buffer.getReadPointer (0) + hostBlock);
        }
    }

    /** Stops loop 1 and presses its pad: it enters on the next bar. */
    void stopAndLaunch()
    {
        player (1).stop();
        player (1).armed = false;
        run (bar / 4);
        player (1).param (SamplePlayer::launchParam).updateValue (1.0f, true, 0.0);
    }

    void releasePad() { player (1).param (SamplePlayer::launchParam).updateValue (0.0f, true, 0.0); }

    /** Where in its bar loop 1 enters, as a share of the bar: its in point's place there (a
        take's in point is where the take closed, a sixteenth past its bar). */
    double entranceInBar()
    {
        const double at = player (1).getLoopMeasures() * (double) player (1).loopPointParams[0]->getValueObject()->value.load();
        return at - std::floor (at);
    }

    /** The first output sample from `from` on that is not silent, or -1. */
    long firstSound (size_t from) const
    {
        for (size_t i = from; i < out.size(); ++i)
            if (std::abs (out[i]) > 1.0e-5f)
                return (long) i;
        return -1;
    }

    struct BlockStart
    {
        size_t index;
        double ppq;
    };
    std::vector<BlockStart> blockStarts;
};

// Prepared at 512, a stopped loop launched 1200 samples before bar 16 enters on the bar, at
// the same host sample whatever size of block the host gives: each piece of a long block
// sees the host's position at its own place in the block.
TEST (LooperHostClock, ALaunchedLoopEntersOnTheBarWhateverTheHostsBlockSize)
{
    for (const int hostBlock : { 64, 512, 1024, 2048, 4096 })
    {
        QuietLooper l;
        l.recordTones (1);
        l.stopAndLaunch();
        l.h.host.ppqPosition = 4.0 * 16.0 - 1200.0 / 24000.0;
        l.out.clear();
        l.runBlocks (hostBlock, hostBlock);
        l.releasePad();
        l.runBlocks (bar, hostBlock);

        // The fade in starts from silence on the entrance's own sample.
        const auto entrance = 1200 + (long) std::ceil (l.entranceInBar() * bar - 1.0e-6) + 1;
        EXPECT_EQ (l.firstSound (0), entrance) << hostBlock << "-sample blocks";
        EXPECT_GT (rms (l.out, (size_t) entrance + 960, (size_t) entrance + bar / 2), 0.1f) << hostBlock << "-sample blocks";
    }
}

// A host with no beat position leaves the looper on its own clock, as with "Sync to DAW" off:
// a take pressed twice closes on its bar and plays, and a stopped loop launched from its pad
// enters on the next bar, in blocks up to eight times the prepared size.
TEST (LooperHostClock, WithoutABeatPositionTakesCloseOnTheirBarsAndLoopsEnterOnThem)
{
    enum Host { device, none, noPosition, tempoOnly, timeStandingStill };
    struct Case { Host host; const char* name; int hostBlock; };
    for (const auto& c : { Case { device, "the standalone's device", 512 }, Case { device, "the standalone's device", 4096 },
                           Case { none, "no play head", 512 }, Case { noPosition, "no position", 2048 },
                           Case { tempoOnly, "a tempo alone", 1024 }, Case { timeStandingStill, "a time standing still", 512 } })
    {
        QuietLooper l;
        DevicePlayHead devicePlayHead (l.h.samplesProcessed, rate);
        auto& host = l.h.host;
        host.givesPpq = host.givesTimeSignature = false;
        host.givesTempo = c.host == tempoOnly;
        host.bpm = 100.0;
        host.playing = c.host == tempoOnly;
        host.hasPosition = c.host != noPosition;
        l.h.hostPlayHead = c.host == device ? static_cast<juce::AudioPlayHead*> (&devicePlayHead) : c.host == none ? nullptr : &host;
        const int barLength = c.host == tempoOnly ? 115200 : bar;

        const auto tone = [] (int, juce::int64 t) { return loopTone (1, t); };
        l.press (VarnockProcessor::recNewLoopParam);
        l.runBlocks (barLength, c.hostBlock, tone);
        l.press (VarnockProcessor::recNewLoopParam);
        l.runBlocks (barLength / 4, c.hostBlock, tone);
        l.settle();
        ASSERT_FALSE (l.player (1).isRecording.load()) << c.name;
        ASSERT_EQ (l.player (1).getClipLength(), barLength) << c.name;
        l.out.clear();
        l.runBlocks (barLength, c.hostBlock);
        EXPECT_GT (loopToneLevel (l.out.data(), barLength / 2, 1), 0.1) << c.name << ": the loop plays its take";

        l.stopAndLaunch();
        l.out.clear();
        l.blockStarts.clear();
        l.runBlocks (c.hostBlock, c.hostBlock);
        l.releasePad();
        l.runBlocks (2 * barLength, c.hostBlock);

        const auto entered = l.firstSound (0);
        ASSERT_GE (entered, 0) << c.name << " in " << c.hostBlock << "-sample blocks";
        EXPECT_LE (entered, barLength) << c.name;
        // The block it entered in, and its place there on the looper's own beats.
        const auto* start = &l.blockStarts.front();
        for (const auto& b : l.blockStarts)
            if (b.index <= (size_t) entered)
                start = &b;
        const double beatsPerSample = (c.host == tempoOnly ? 100.0 : 120.0) / 60.0 / rate;
        const double ppq = start->ppq + (double) ((size_t) entered - start->index) * beatsPerSample;
        const double inBar = ppq - 4.0 * l.entranceInBar();
        EXPECT_NEAR (inBar - 4.0 * std::round (inBar / 4.0), 0.0, 1.5 * beatsPerSample) << c.name << ": enters at beat " << ppq;
    }
}

}   // namespace looper_host_clock_test
