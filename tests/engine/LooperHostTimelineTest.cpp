#include "../AllocationCounter.h"
#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "HostTimelineHelpers.h"
#include "LooperRig.h"
#include "SignalTestHelpers.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// The looper under a host's timeline as a DAW hands it over, block by block: a take of a
// sine pressed in at 1.0 s and closed at 6.0 s, played back while the host's position wanders
// within its own granularity, jumps, or the loop is stopped and played again. The loop must
// play what was recorded, sample for sample, and never step faster than the sine itself.

namespace looper_host_timeline_test
{
using namespace looper_testing;

using host_timeline::rate;
using host_timeline::tone;
using host_timeline::toneEnd;
using host_timeline::toneSlope;

constexpr int block = 1024;
constexpr int longestBlock = 4096;

/** One block of a host's transport, as the plug-in received it. */
struct HostBlock
{
    int n = block;
    double ppq = 0.0, barStart = 0.0, bpm = 120.0;
    juce::int64 samples = 0;
    bool playing = true;
};

/** The looper driven by a list of host blocks; "Rec New Loop" is pressed between blocks at
    1.0 s and 6.0 s of the host's timeline, and the message thread runs between blocks as a
    host's does, at the host's sample rate. The output is the loops alone: the live input's
    strip is muted. */
struct TimelineRun
{
    explicit TimelineRun (double hostRate = rate, int prepared = block) : sampleRate (hostRate), l (hostRate, prepared)
    {
        // Room for the longest host block, beyond the prepared size.
        l.h.buffer.setSize (2, juce::jmax (prepared, longestBlock));
        l.looper.thruNode.mute.updateValue (1.0f, false, 0.0);
    }

    void step (const HostBlock& b)
    {
        if (! presses.empty() && b.playing && (double) b.samples >= presses.front() * sampleRate)
        {
            if (presses.size() == 2)
                pressSample = b.samples;
            l.press (VarnockProcessor::recNewLoopParam);
            l.settle();
            presses.erase (presses.begin());
        }

        auto& host = l.h.host;
        host.bpm = b.bpm;
        host.ppqPosition = b.ppq;
        host.ppqPositionOfLastBarStart = b.barStart;
        host.timeInSamples = b.samples;
        host.playing = b.playing;
        // The host's sample counter is the input's clock: after a jump the input is replayed.
        const auto first = l.h.samplesProcessed;
        // Made before the count starts: its captures do not fit a std::function's own room.
        const ProductHarness::Signal input = [&] (int, juce::int64 t) { return (float) tone (b.samples + (t - first), toneEndSample); };
        {
            const ScopedAllocationCounter counter;
            l.h.processBlockOfSize (b.n, input);
            if (out.size() >= countFrom)
                heapAndLocks += counter.getCount();
        }
        for (int i = 0; i < b.n; ++i)
        {
            out.push_back (l.h.buffer.getSample (0, i));
            hostSample.push_back (b.samples + i);
        }
        // The message thread has its turn about every 1024 samples, as between a host's cycles.
        unsettled += b.n;
        if (unsettled >= block)
        {
            l.settle();
            unsettled = 0;
        }
    }

    void run (const std::vector<HostBlock>& blocks)
    {
        for (const auto& b : blocks)
            step (b);
    }

    /** The host sample the take began at: its place in the bar, nearest to the press. */
    juce::int64 takeStart()
    {
        const auto barLength = (juce::int64) l.player (1).readHostBar().barLength;
        const auto offset = (juce::int64) l.player (1).recordStartOffset.load();
        auto s = pressSample - ((pressSample % barLength) + barLength) % barLength + offset;
        if (s < pressSample - barLength / 2)
            s += barLength;
        if (s > pressSample + barLength / 2)
            s -= barLength;
        return s;
    }

    /** Noise and distortion below the tone, in dB, over the output samples [from, to): each
        against the input the loop recorded at the same place in its bars, away from the take's
        seam (its first sixteenth of a bar) and from the tone's end. */
    double purity (size_t from, size_t to)
    {
        const auto barLength = (juce::int64) l.player (1).readHostBar().barLength;
        const juce::int64 guard = block;
        const host_timeline::LoopReference loop { takeStart(), (juce::int64) l.player (1).getClipLength(), barLength / 16 + guard,
                                                  toneEndSample - guard };
        return host_timeline::loopPurity (out, [this] (size_t i) { return hostSample[i]; }, loop, from, to);
    }

    /** The largest step between neighbouring output samples in [from, to), and where. */
    float largestStep (size_t from, size_t to, size_t& where) const
    {
        float m = 0.0f;
        for (size_t i = juce::jmax ((size_t) 1, from); i < juce::jmin (to, out.size()); ++i)
            if (const float d = std::abs (out[i] - out[i - 1]); d > m)
            {
                m = d;
                where = i;
            }
        return m;
    }

    size_t at (double seconds) const { return (size_t) (seconds * sampleRate); }

    const double sampleRate;
    // The input ends at 6.1 s of the host's rate, before the bar line the take's whole bars end on.
    const juce::int64 toneEndSample = (juce::int64) (toneEnd * sampleRate);
    Looper l;
    std::vector<double> presses { 1.0, 6.0 };
    std::vector<float> out;
    std::vector<juce::int64> hostSample;
    juce::int64 pressSample = 0;
    int unsettled = 0;
    /** Heap calls and blocking locks of the looper's blocks from output sample countFrom on. */
    size_t countFrom = std::numeric_limits<size_t>::max();
    std::size_t heapAndLocks = 0;
};

/** A host whose position is exact: every block starts where the last one ended. */
std::vector<HostBlock> exactTimeline (double bpm, double seconds, int size = block)
{
    std::vector<HostBlock> blocks;
    for (juce::int64 s = 0; s < (juce::int64) (seconds * rate); s += size)
    {
        HostBlock b;
        b.n = size;
        b.bpm = bpm;
        b.samples = s;
        b.ppq = (double) s / rate * bpm / 60.0;
        b.barStart = std::floor (b.ppq / 4.0) * 4.0;
        blocks.push_back (b);
    }
    return blocks;
}

/** Host positions Ardour 7.3 handed the plug-in, block by block, from a log: the beat position
    rounded to 1/1920-quarter ticks, the bar start one bar late, a first cycle cut in pieces
    before time 0, and (where a sixth column says so) cycles in which the transport stood. */
std::vector<HostBlock> ardourTimeline (const juce::String& name)
{
    std::vector<HostBlock> blocks;
    juce::StringArray lines;
    lines.addLines (juce::File (VARNOCK_HOST_LOGS_DIR).getChildFile ("ardour-" + name + ".txt").loadFileAsString());
    for (const auto& line : lines)
    {
        if (line.startsWithChar ('#') || line.trim().isEmpty())
            continue;
        const auto f = juce::StringArray::fromTokens (line, false);
        HostBlock b;
        b.n = f[0].getIntValue();
        b.ppq = f[1].getDoubleValue();
        b.barStart = f[2].getDoubleValue();
        b.bpm = f[3].getDoubleValue();
        b.samples = f[4].getLargeIntValue();
        b.playing = f.size() < 6 || f[5].getIntValue() != 0;
        blocks.push_back (b);
    }
    return blocks;
}

/** Ardour's positions at another sample rate, made as Ardour makes them: 1024-sample cycles
    after a first piece of 272 samples, each at its transport sample's beat position rounded to
    the nearest 1/1920-quarter tick, with the bar start one bar late. */
std::vector<HostBlock> tickedTimeline (double bpm, double sampleRate, double seconds)
{
    std::vector<HostBlock> blocks;
    for (juce::int64 s = 0; s < (juce::int64) (seconds * sampleRate); s += (s == 0 ? 272 : block))
    {
        HostBlock b;
        b.n = s == 0 ? 272 : block;
        b.bpm = bpm;
        b.samples = s;
        b.ppq = std::round ((double) s / sampleRate * bpm / 60.0 * 1920.0) / 1920.0;
        b.barStart = std::floor (b.ppq / 4.0) * 4.0 + 4.0;
        blocks.push_back (b);
    }
    return blocks;
}

/** Ardour's positions at tempos whose ticks 1024-sample cycles divide (93.75 bpm at 48 kHz) and
    do not (120, 125, and every tempo at 44.1 kHz), logged at 48 kHz and made as Ardour rounds
    them at 44.1 kHz: the loop plays what was recorded wherever the rounding falls, through
    the wraps of its clip at its bar lines as anywhere else. */
TEST (LooperHostTimeline, ALoopPlaysWhatWasRecordedUnderArdoursTickedPositions)
{
    struct Case { double sampleRate; const char* bpm; };
    for (const auto& c : { Case { rate, "93.75" }, Case { rate, "120" }, Case { rate, "125" },
                           Case { 44100.0, "93.75" }, Case { 44100.0, "120" }, Case { 44100.0, "125" } })
    {
        const auto bpm = juce::String (c.bpm) + " bpm at " + juce::String (c.sampleRate) + " Hz";
        TimelineRun r (c.sampleRate);
        const auto blocks = c.sampleRate == rate ? ardourTimeline (juce::String (c.bpm) + "-bpm")
                                                 : tickedTimeline (juce::String (c.bpm).getDoubleValue(), c.sampleRate, 16.0);
        ASSERT_GT (blocks.size(), 680u) << bpm;
        r.run (blocks);
        ASSERT_GT (r.l.player (1).getClipLength(), 0) << bpm;

        // From a quarter of a second into the loop's first pass (the take closes a sixteenth past
        // its third bar, and the loop starts once the take is folded) to the end.
        const auto firstPass = (size_t) (std::find (r.hostSample.begin(), r.hostSample.end(), r.takeStart() + r.l.player (1).getClipLength())
                                         - r.hostSample.begin()) + r.at (0.25);
        ASSERT_LT (firstPass + r.at (4.0), r.out.size()) << bpm;
        EXPECT_GE (r.purity (firstPass, r.out.size()), 90.0) << bpm;
        size_t where = 0;
        EXPECT_LE (r.largestStep (firstPass, r.out.size(), where), toneSlope() * 1.05f)
            << bpm << ", at " << (double) r.hostSample[where] / c.sampleRate << " s";
    }
}

/** Engaging a host's loop range while rolling: at 9.5 s the transport goes back to 2.0 s, at
    once, or as a locate that stops it for a few cycles first (the loop fades out there). */
TEST (LooperHostTimeline, AHostJumpMovesTheLoopThroughAFade)
{
    for (const int stoppedCycles : { 0, 3 })
    {
        TimelineRun r;
        auto blocks = exactTimeline (120.0, 9.5);
        const auto at = [] (juce::int64 samples, bool playing) {
            HostBlock b;
            b.samples = samples;
            b.ppq = (double) samples / rate * 2.0;
            b.barStart = std::floor (b.ppq / 4.0) * 4.0;
            b.playing = playing;
            return b;
        };
        // Stopped where it was, then at its new place, before it rolls again.
        for (int k = 0; k < stoppedCycles; ++k)
            blocks.push_back (at (k + 1 < stoppedCycles ? blocks.back().samples + (k == 0 ? block : 0) : (juce::int64) (2.0 * rate), false));
        const auto jumpAt = blocks.size() * block;
        for (const auto& b : exactTimeline (120.0, 4.0))
            blocks.push_back (at (b.samples + (juce::int64) (2.0 * rate), true));
        r.run (blocks);
        ASSERT_GT (r.l.player (1).getClipLength(), 0);

        // From the jump on the loop plays what it holds for the host's new place.
        size_t where = 0;
        EXPECT_LE (r.largestStep (jumpAt - (size_t) (stoppedCycles + 1) * block, jumpAt + 2 * block, where), toneSlope() * 1.05f)
            << stoppedCycles << " stopped cycles; at " << ((double) where - (double) jumpAt) / rate * 1000.0 << " ms from the jump";
        EXPECT_GE (r.purity (r.at (8.0), jumpAt - (size_t) stoppedCycles * block), 90.0) << stoppedCycles << " stopped cycles, before";
        EXPECT_GE (r.purity (jumpAt + r.at (0.02), r.out.size()), 90.0) << stoppedCycles << " stopped cycles, after";
    }
}

/** Ardour engaging its loop range (2..8 s) at 9.5 s while rolling, as it did it: three stopped
    cycles at the old place, then a pre-roll from just before 2.0 s, and the loop's own wraps
    from 8 s back to 2 s after that. Whatever the host's tap records, the plug-in's own output
    never steps faster than the sine, and the loop plays what it holds for each place. */
TEST (LooperHostTimeline, ArdoursLoopRangeEngagedWhileRollingFadesTheLoopAcross)
{
    const auto blocks = ardourTimeline ("loop-2-8-s");
    ASSERT_GT (blocks.size(), 800u);

    TimelineRun r;
    r.run (blocks);
    ASSERT_GT (r.l.player (1).getClipLength(), 0);

    size_t engaged = 0;
    for (size_t i = 0, at = 0; i < blocks.size() && engaged == 0; at += (size_t) blocks[i].n, ++i)
        if (! blocks[i].playing && blocks[i].samples > (juce::int64) (9.0 * rate))
            engaged = at;
    ASSERT_GT (engaged, 0u);

    size_t where = 0;
    EXPECT_LE (r.largestStep (r.at (7.3), r.out.size(), where), toneSlope() * 1.05f)
        << "at output sample " << where << ", host sample " << r.hostSample[where] << "; the engage is at output sample " << engaged;
    EXPECT_GE (r.purity (r.at (7.3), engaged), 90.0) << "before the engage";
    EXPECT_GE (r.purity (engaged + (size_t) (4 * block) + r.at (0.02), r.out.size()), 90.0) << "after the engage";
}

/** A click on the host's timeline while the loop plays: from `from` seconds the play head goes
    to `to` and rolls on from there for two seconds, backwards or forwards, at a place of the loop
    that differs from the one it left. Whatever the host's block size, against a looper prepared
    for 512 samples, the loop crosses to the host's new place through a fade: no step in the
    output is steeper than the sine's own, and past the fade the loop plays what it holds for
    the new place. */
TEST (LooperHostTimeline, AJumpOfThePlayHeadWhileTheLoopPlaysIsCrossfaded)
{
    struct Jump { double from, to; };
    for (const int hostBlock : { 64, 256, 1024, 4096 })
        for (const auto jump : { Jump { 9.5, 3.3 }, Jump { 9.5, 2.0 }, Jump { 11.2, 8.45 }, Jump { 9.5, 12.7 }, Jump { 10.1, 15.35 } })
        {
            const auto name = juce::String (hostBlock) + "-sample blocks, " + juce::String (jump.from) + " s to " + juce::String (jump.to) + " s";
            TimelineRun r (rate, 512);
            auto blocks = exactTimeline (120.0, jump.from, hostBlock);
            const auto jumpAt = (size_t) blocks.size() * (size_t) hostBlock;
            const auto offset = (juce::int64) (jump.to * rate);
            for (auto b : exactTimeline (120.0, 2.0, hostBlock))
            {
                b.samples += offset;
                b.ppq = (double) b.samples / rate * 2.0;
                b.barStart = std::floor (b.ppq / 4.0) * 4.0;
                blocks.push_back (b);
            }
            r.out.reserve (blocks.size() * (size_t) hostBlock);
            r.hostSample.reserve (blocks.size() * (size_t) hostBlock);
            r.countFrom = jumpAt - 4 * (size_t) hostBlock;
            r.run (blocks);
            ASSERT_GT (r.l.player (1).getClipLength(), 0) << name;
            EXPECT_EQ (r.heapAndLocks, 0u) << name << ": heap calls or blocking locks in the blocks around the jump";

            size_t where = 0;
            EXPECT_LE (r.largestStep (jumpAt - (size_t) hostBlock, jumpAt + r.at (0.05), where), toneSlope() * 1.05f)
                << name << "; at " << ((double) where - (double) jumpAt) / rate * 1000.0 << " ms from the jump";
            EXPECT_GE (r.purity (r.at (8.0), jumpAt), 90.0) << name << ", before";
            EXPECT_GE (r.purity (jumpAt + r.at (0.02), r.out.size()), 90.0) << name << ", after";
        }
}

/** "Stop Current Loop", then "Play Current Loop" two and a half bars later: the loop comes back
    at the host's place in its bars, at once, through a fade and without a step. */
TEST (LooperHostTimeline, PlayAfterStopStartsAtTheHostsPlaceInTheBars)
{
    TimelineRun r;
    const auto stopAt = (juce::int64) (9.0 * rate), playAt = (juce::int64) (11.5 * rate);
    size_t playIndex = 0;
    for (const auto& b : exactTimeline (120.0, 16.0))
    {
        if (b.samples >= stopAt && b.samples - stopAt < block)
        {
            r.l.press (VarnockProcessor::stopCurrentLoopParam);
            r.l.settle();
        }
        if (b.samples >= playAt && b.samples - playAt < block)
        {
            r.l.press (VarnockProcessor::playCurrentLoopParam);
            r.l.settle();
            playIndex = r.out.size();
        }
        r.step (b);
    }
    ASSERT_GT (playIndex, 0u);
    ASSERT_GT (r.l.player (1).getClipLength(), 0);

    size_t where = 0;
    EXPECT_LE (r.largestStep (playIndex - 1, playIndex + 4 * block, where), toneSlope() * 1.05f)
        << "at " << (double) (where - playIndex) / rate * 1000.0 << " ms after the press";
    // Past the 10 ms fade in, what plays is the loop at the host's place: the whole first 25 ms.
    EXPECT_GE (r.purity (playIndex + r.at (0.011), playIndex + r.at (0.035)), 90.0);
    EXPECT_GE (r.purity (playIndex + r.at (0.011), r.out.size()), 90.0);
    EXPECT_LT (r.largestStep (r.at (9.0) + r.at (0.02), playIndex, where), 1.0e-6f) << "silent while stopped";
}
}   // namespace looper_host_timeline_test
