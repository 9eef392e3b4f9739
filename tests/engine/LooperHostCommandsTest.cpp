#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "HostAudioThread.h"
#include "HostTimelineHelpers.h"
#include "LooperRig.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

// The looper's commands as hosts give them: set on the host's audio thread before the block
// that starts at their sample, or as learned controllers in a block's MIDI, in real time and in
// offline renders where the message thread gets no turn. A command acts at its own sample, on
// the loop that has the focus there, whether or not the message thread has run since.

namespace looper_host_commands_test
{
using namespace looper_testing;
using host_timeline::rate;
using Mode = HostAudioThread::Mode;

const char* nameOf (Mode m) { return m == Mode::realTime ? "real time" : "offline"; }

int barLengthAt (double bpm, double sampleRate = rate) { return (int) std::floor (sampleRate * 60.0 / bpm * 4.0); }

/** Output below a reference, in dB: the reference's energy over that of the difference. */
double belowDb (const std::vector<float>& x, size_t from, size_t to, size_t referenceOffset)
{
    double reference = 0.0, difference = 0.0;
    for (size_t i = from; i < to && i + referenceOffset < x.size(); ++i)
    {
        const double r = x[i + referenceOffset];
        reference += r * r;
        difference += (x[i] - r) * (x[i] - r);
    }
    return 10.0 * std::log10 (reference / juce::jmax (difference, 1.0e-30));
}

//==============================================================================
// A take of the timeline tests' tone, "Rec New Loop" pressed at 1.0 s and at 6.0 s.

constexpr juce::int64 takeIn = 48000, takeOut = 288000;

/** The loop a take pressed in and out at those samples becomes: whole bars, closing a
    sixteenth of a bar past the first whole number of them that reaches the second press. */
juce::int64 loopLengthOf (juce::int64 in, juce::int64 out, int barLength)
{
    juce::int64 bars = 1;
    while (bars * barLength + barLength / 16 < out - in)
        ++bars;
    return bars * barLength;
}

/** How a loop recorded from `in` is held against its input: from the take's first sample,
    skipping only the take's own fade in (its first 32nd of a bar), so a take that began late
    has lost music the loop is held to. */
host_timeline::LoopReference takeReference (juce::int64 loopLength, int barLength, juce::int64 in = takeIn)
{
    return { in, loopLength, barLength / 32 };
}

double takePurity (const std::vector<float>& out, const host_timeline::LoopReference& loop, juce::int64 from, juce::int64 to)
{
    return host_timeline::loopPurity (out, [] (size_t i) { return (juce::int64) i; }, loop, (size_t) from, (size_t) to);
}

/** The measure tells a loop that plays its take from the press from one whose take began late:
    by 100 ms, or by one host block of 1024 samples, of which the take's fade in hides some. */
TEST (LooperHostCommands, TheLoopMeasureTellsATakeThatBeganLate)
{
    const int barLength = barLengthAt (120.0);
    const auto length = loopLengthOf (takeIn, takeOut, barLength);
    const auto loop = takeReference (length, barLength);
    const int fadeIn = barLength / 32;

    // Two passes of the loop a take that began `late` samples after the press holds.
    const auto played = [&] (int late) {
        std::vector<float> out ((size_t) (takeIn + 3 * length));
        for (size_t h = (size_t) (takeIn + length); h < out.size(); ++h)
        {
            const auto place = (juce::int64) loop.sourceOf ((juce::int64) h) - takeIn;
            const double gain = place < late ? 0.0 : juce::jmin (1.0, (double) (place - late) / fadeIn);
            out[h] = (float) (gain * host_timeline::tone (takeIn + place));
        }
        return takePurity (out, loop, takeIn + length, takeIn + 3 * length);
    };
    EXPECT_GE (played (0), 90.0);
    EXPECT_LT (played (4800), 40.0);
    EXPECT_LT (played (1024), 60.0);
}

/** Real time and offline, at 44.1 and 48 kHz, at tempos whose bars a 1024-sample block divides
    (93.75 bpm at 48 kHz) and does not, with host blocks of 1024 cut at the presses: the take
    starts at its press, and its loop plays its input sample for sample from the bar line its
    whole bars end on. There its first pass begins, while the take still records the sixteenth
    of a bar past it, and the first pass is the second, sample for sample, wherever the close
    falls in its block. (The input ends at 6.1 s, before that bar line: what is played past it
    is heard live on the first pass and from the loop on later ones.) The offline render is the
    real-time one. */
TEST (LooperHostCommands, ATakePressedAtASampleIsRecordedFromThatSampleInRealTimeAndOffline)
{
    constexpr int block = 1024;
    for (const double sampleRate : { 44100.0, 48000.0 })
        for (const double bpm : { 93.75, 120.0, 125.0 })
        {
            const auto in = (juce::int64) sampleRate, out = (juce::int64) (6.0 * sampleRate);
            const auto toneEnd = (juce::int64) (host_timeline::toneEnd * sampleRate);
            const int barLength = barLengthAt (bpm, sampleRate);
            const auto loopLength = loopLengthOf (in, out, barLength);
            const auto barLine = in + loopLength, close = barLine + barLength / 16;
            std::vector<float> realTimeOutput;

            // The blocks after the second press start at its release, so moving the press a few
            // samples moves the close through its block; in real time it falls where it falls.
            for (const int closeInBlock : { -1, 0, 1, 2, 255, 256, 511, 767, 1022, 1023 })
                for (const auto mode : { Mode::realTime, Mode::offline })
                {
                    if (mode == Mode::realTime && closeInBlock >= 0)
                        continue;
                    const auto sinceRelease = close - out - HostAudioThread::pressLength;
                    const auto press = out + (closeInBlock < 0 ? 0 : (sinceRelease - closeInBlock) % block);
                    const auto end = closeInBlock < 0 ? in + 3 * loopLength + 4800 : in + 3 * loopLength;
                    SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + juce::String (bpm) + " bpm, " + nameOf (mode) + ", the close at "
                                  + juce::String ((close - press - HostAudioThread::pressLength) % block) + " of its block");
                    Looper l (sampleRate, block);
                    l.looper.thruNode.mute.updateValue (1.0f, false, 0.0);
                    HostAudioThread host (l, mode, bpm, block);
                    host.press (in, VarnockProcessor::recNewLoopParam);
                    host.press (press, VarnockProcessor::recNewLoopParam);
                    host.start (end, [toneEnd] (int, juce::int64 t) { return (float) host_timeline::tone (t, toneEnd); }, (size_t) end);
                    host.finish();
                    l.settle();
                    const auto& played = host.out;

                    [&] {
                        ASSERT_EQ (l.looper.players.size(), 2) << "the take's loop";
                        auto& take = l.player (1);
                        EXPECT_FALSE (take.isRecording.load());
                        EXPECT_NEAR (take.recordStartOffset.load(), (int) (in % barLength), 1) << "the take starts at the press";
                        ASSERT_EQ (take.getClipLength(), loopLength) << "whole bars, to the bar past the second press";

                        auto loop = takeReference (loopLength, barLength, in);
                        loop.lastSource = toneEnd - 256;
                        for (auto pass = barLine; pass + loopLength <= end; pass += loopLength)
                            EXPECT_GE (takePurity (played, loop, pass, pass + loopLength), 90.0) << "the pass from " << (double) pass / sampleRate << " s";

                        size_t apart = 0, firstApart = 0;
                        float most = 0.0f;
                        for (auto i = (size_t) barLine; i < (size_t) (barLine + loopLength); ++i)
                            if (const float d = std::abs (played[i] - played[i + (size_t) loopLength]); d > 1.0e-6f)
                            {
                                firstApart = apart++ == 0 ? i : firstApart;
                                most = juce::jmax (most, d);
                            }
                        EXPECT_EQ (apart, 0u) << "pass 1 leaves pass 2 from " << (double) firstApart / sampleRate << " s (the bar line at "
                                              << (double) barLine / sampleRate << " s, the close at " << (double) close / sampleRate
                                              << " s), by up to " << most;
                    }();

                    if (closeInBlock >= 0)
                        continue;
                    if (mode == Mode::realTime)
                    {
                        realTimeOutput = played;
                        continue;
                    }
                    ASSERT_EQ (played.size(), realTimeOutput.size());
                    size_t firstApart = played.size();
                    float apart = 0.0f;
                    for (size_t i = 0; i < played.size(); ++i)
                        if (const float d = std::abs (played[i] - realTimeOutput[i]); d > 1.0e-6f)
                        {
                            firstApart = juce::jmin (firstApart, i);
                            apart = juce::jmax (apart, d);
                        }
                    EXPECT_EQ (firstApart, played.size()) << "the offline render leaves the real-time one at " << (double) firstApart / sampleRate
                                                          << " s, by up to " << apart;
                }
        }
}

/** What is heard of the live input is what "Thru" lets through, at every sample from the host's
    start on, and the take's loop comes in as smoothly as the input moves: at 44.1 and 48 kHz,
    real time and offline, "Thru" at its default, "Rec New Loop" pressed at 1.0 s and 6.0 s. The
    output is the input at the "Thru" level up to the bar line where the loop's first pass
    begins, through the take's start and the press that adds its player; after it no step is
    larger than the input's own. */
TEST (LooperHostCommands, TheLiveInputIsHeardAtTheThruLevelFromTheFirstBlock)
{
    constexpr int block = 1024;
    for (const double sampleRate : { 44100.0, 48000.0 })
        for (const auto mode : { Mode::realTime, Mode::offline })
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, " + nameOf (mode));
            const auto in = (juce::int64) sampleRate, out = (juce::int64) (6.0 * sampleRate);
            const int barLength = barLengthAt (120.0, sampleRate);
            const auto barLine = in + loopLengthOf (in, out, barLength);
            const auto end = barLine + 2 * barLength;
            const auto toneEnd = (juce::int64) (host_timeline::toneEnd * sampleRate);
            const auto input = [toneEnd] (juce::int64 t) { return (float) host_timeline::tone (t, toneEnd); };

            Looper l (sampleRate, block);
            l.hostParam (VarnockProcessor::thruParam).setValueNotifyingHost (0.05f);
            l.settle();
            // The host starts playing: the looper is prepared again, and its first block follows.
            l.h.get().prepareToPlay (sampleRate, block);
            const float thru = l.looper.thruNode.gainLeft.getTargetValue();
            ASSERT_NEAR (juce::Decibels::gainToDecibels (thru), -48.8f, 0.1f);

            HostAudioThread host (l, mode, 120.0, block);
            host.press (in, VarnockProcessor::recNewLoopParam);
            host.press (out, VarnockProcessor::recNewLoopParam);
            host.start (end, [input] (int, juce::int64 t) { return input (t); }, (size_t) end);
            host.finish();
            l.settle();
            const auto& played = host.out;
            ASSERT_EQ (l.looper.players.size(), 2);

            size_t louder = 0, firstLouder = 0;
            float most = 0.0f;
            for (juce::int64 t = 0; t < barLine; ++t)
                if (const float d = std::abs (played[(size_t) t] - thru * input (t)); d > 1.0e-6f)
                {
                    firstLouder = louder++ == 0 ? (size_t) t : firstLouder;
                    most = juce::jmax (most, d);
                }
            EXPECT_EQ (louder, 0u) << "the output leaves the input at the \"Thru\" level from " << (double) firstLouder / sampleRate
                                   << " s, by up to " << most << " (the input at \"Thru\" peaks at " << 0.5f * thru << ")";

            float ownStep = 0.0f, largest = 0.0f;
            juce::int64 where = 0;
            for (juce::int64 t = 1; t < end; ++t)
            {
                ownStep = juce::jmax (ownStep, std::abs (input (t) - input (t - 1)));
                if (const float d = std::abs (played[(size_t) t] - played[(size_t) t - 1]); d > largest)
                {
                    largest = d;
                    where = t;
                }
            }
            EXPECT_LE (largest, ownStep * 1.05f) << "at " << (double) where / sampleRate << " s (the bar line at " << (double) barLine / sampleRate << " s)";
        }
}

/** A host that cuts no cycle at its automation (Ardour's 1024-sample cycles) hands the presses
    over as points of the block's parameter queue, each with its offset: at 44.1 and 48 kHz, in
    real time and offline, with the opening press a whole press (1, then 0) inside one block and
    the closing press at each place of its block, the take starts at its press's sample and
    closes to the whole bars the press asks for. */
TEST (LooperHostCommands, PressesInsideAHostCycleActAtTheirSamples)
{
    constexpr int cycle = 1024, shortPress = 96;
    for (const double r : { 44100.0, 48000.0 })
    {
        const int barLength = (int) std::floor (r * 2.0);   // 120 bpm
        // The opening press at 1 s: at 44.1 kHz it falls inside the cycle 44032-45055.
        const auto in = (juce::int64) r;
        for (const int closeAt : { 0, 517, cycle - shortPress - 1 })
            for (const auto mode : { Mode::realTime, Mode::offline })
            {
                SCOPED_TRACE (juce::String (r) + " Hz, close at " + juce::String (closeAt) + " of its cycle, " + nameOf (mode));
                const auto out = (juce::int64) (6.0 * r) / cycle * cycle + closeAt;
                const auto loopLength = loopLengthOf (in, out, barLength);
                Looper l (r, cycle);
                l.looper.thruNode.mute.updateValue (1.0f, false, 0.0);
                HostAudioThread host (l, mode, 120.0, cycle);
                host.queuesInsideBlocks = true;
                host.press (in, VarnockProcessor::recNewLoopParam, shortPress);
                host.press (out, VarnockProcessor::recNewLoopParam, shortPress);
                const auto end = in + 2 * loopLength + barLength / 4;
                host.start (end, [] (int, juce::int64 t) { return (float) host_timeline::tone (t); }, (size_t) end);
                host.finish();
                l.settle();

                ASSERT_EQ (l.looper.players.size(), 2) << "the take's loop";
                auto& take = l.player (1);
                EXPECT_FALSE (take.isRecording.load()) << "the closing press was heard";
                EXPECT_NEAR (take.recordStartOffset.load(), (int) (in % barLength), 1) << "the take starts at the press";
                EXPECT_EQ (take.getClipLength(), loopLength) << "whole bars, to the bar past the second press";
                const host_timeline::LoopReference loop { in, loopLength, barLength / 32 };
                EXPECT_GE (takePurity (host.out, loop, in + loopLength, end), 90.0) << "the loop plays its take from the press, from its first pass on";
                EXPECT_EQ (host.callAllocations.load(), 0u);
                EXPECT_EQ (host.blockAllocations.load(), 0u);
                EXPECT_EQ (host.blockLocks.load(), 0u);
            }
    }
}

//==============================================================================
/** True once player 1 holds a closed take's loop and plays it. */
bool holdsClosedTake (Looper& l)
{
    if (l.looper.players.size() != 2)
        return false;
    auto& p = l.player (1);
    return ! p.isRecording.load() && ! p.takeClosing.load() && p.getClipLength() > 0 && p.isPlaying();
}

juce::String describeTake (Looper& l)
{
    if (l.looper.players.size() < 2)
        return juce::String (l.looper.players.size()) + " players";
    auto& p = l.player (1);
    return juce::String (p.isRecording.load() ? "recording" : "not recording") + (p.takeClosing.load() ? ", closing" : "") + ", "
           + juce::String (p.getClipLength()) + " samples, " + (p.isPlaying() ? "playing" : "not playing");
}

/** At a quarter-second bar, take after take on one host thread whose blocks change size every
    call: one press opens a take and the next closes it, a bar or two later. Each closes to a
    loop of whole bars; the user then empties it ("Clear Current Loop") and, once it is empty,
    removes it with a second press, so the looper never holds more than the take's player. */
TEST (LooperHostCommands, TwoHundredTakesInARowAllClose)
{
    constexpr double bpm = 960.0;
    const int barLength = barLengthAt (bpm);
    Looper l (rate, 1024);
    HostAudioThread host (l, Mode::realTime, bpm, 1024, 2026);
    // Every wait below is for the message thread, which runs between blocks all the same.
    host.speedUp = 8;
    host.start();
    juce::Random lengths (11);

    // Each take takes a tenth of a second; sanitized builds run fewer of them.
    for (int k = 0; k < 200 / testing_helpers::slowdown; ++k)
    {
        const auto in = host.soon();
        const auto out = in + barLength / 2 + lengths.nextInt (barLength * 5 / 4);
        host.press (in, VarnockProcessor::recNewLoopParam);
        host.press (out, VarnockProcessor::recNewLoopParam);
        ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return host.played() > out && holdsClosedTake (l); }, 5000))
            << "take " << k << ": " << describeTake (l);
        const int length = l.player (1).getClipLength();
        EXPECT_TRUE (length == barLength || length == 2 * barLength) << "take " << k << ": " << length << " samples";

        host.press (host.soon(), VarnockProcessor::clearCurrentLoopParam);
        ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return l.looper.players.size() == 2 && l.player (1).getClipLength() == 0; }, 5000))
            << "take " << k << ": " << describeTake (l);
        host.press (host.soon(), VarnockProcessor::clearCurrentLoopParam);
        ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return l.looper.players.size() == 1; }, 5000)) << "take " << k << ": " << describeTake (l);
    }
    host.finish();
    // The last clear's quarter-second time-out for its fade runs (and finds its player gone)
    // before the process ends, instead of ending with it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
}

/** The focus moves to another loop while a take records, as a project's load or a click on a
    pad moves it: the next "Rec New Loop" still closes that take, and starts no other. */
TEST (LooperHostCommands, ATakeClosesOnItsNextPressWhereverTheFocusWent)
{
    constexpr double bpm = 960.0;
    const int barLength = barLengthAt (bpm);
    Looper l (rate, 1024);
    HostAudioThread host (l, Mode::realTime, bpm, 1024, 2028);
    host.start();

    host.press (host.soon(), VarnockProcessor::recNewLoopParam);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return l.looper.players.size() == 2 && l.player (1).isRecording.load(); }, 5000));
    l.player (0).focus();
    l.settle();
    ASSERT_EQ (l.looper.getFocusedPlayerIndex(), 0);

    host.press (host.soon() + barLength, VarnockProcessor::recNewLoopParam);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return holdsClosedTake (l); }, 5000)) << describeTake (l);
    host.waitFor (host.played() + 2 * barLength);
    host.finish();
    l.settle();
    EXPECT_EQ (l.looper.players.size(), 2) << "no second take";
    EXPECT_FALSE (l.player (0).isRecording.load());
    EXPECT_EQ (l.player (1).getClipLength() % barLength, 0);
}

//==============================================================================
enum class Step
{
    next,
    previous
};

enum class Route
{
    host,         // both values set on the host's thread before the block, in that order
    controller    // two learned controllers, in that order, in the block's MIDI
};

/** Three loops (0, 1 and 2), each recorded from a tone of its own through a host thread and
    playing, loop 1 focused, at a quarter-second bar. Loop k holds tone k + 1, in whole cycles
    of a bar, so of the whole bars its take makes: a tone whose cycles the loop cut would jump
    in phase where the loop wraps, and its level over a stretch holding the wrap would read low
    (a third of it, with the wrap halfway) while the loop plays on untouched. */
struct ThreeLoops
{
    ThreeLoops()
    {
        // The current-loop commands and the steps, learned before the host plays.
        std::vector<int> learned { VarnockProcessor::nextLoopParam, VarnockProcessor::previousLoopParam };
        for (int index = VarnockProcessor::recCurrentLoopParam; index <= VarnockProcessor::syncLoopParam; ++index)
            learned.push_back (index);
        for (int index : learned)
            l.looper.getControlParameter (index)->mapMidiCommand ({ {}, juce::MidiMessage::controllerEvent (1, controllerOf (index), 127), 0, 127.0f });
        // Recording the loops is not what is tested: the host plays them in fast.
        host.speedUp = 32;
        host.start (HostAudioThread::forever, [this] (int, juce::int64 t) { return recording.load() > 0 ? tone (recording.load(), t) : 0.0f; },
                    (size_t) (120.0 * rate));
        for (int k = 0; k < 3; ++k)
            record (k);
        l.press (VarnockProcessor::previousLoopParam);
        l.settle();
        // Sanitized code runs the message thread several times slower: the host slows with it,
        // so the message thread is as late against the audio as in the plain build.
        host.speedUp = juce::jmax (1, 4 / testing_helpers::slowdown);
    }

    /** Records loop k from the message thread, as a user does: loop 0 through its own record
        button, the others through "Rec New Loop"; each take is pressed out a bar and a quarter in. */
    void record (int k)
    {
        recording = k + 1;
        const auto pressIt = [&] (float value) {
            if (k == 0)
                l.player (0).param (SamplePlayer::recordParam).updateValue (value, true, 0.0);
            else
                l.press (VarnockProcessor::recNewLoopParam);
        };
        pressIt (1.0f);
        ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return l.looper.players.size() > k && l.player (k).isRecording.load(); })) << k;
        host.waitFor (host.played() + barLength + barLength / 4);
        pressIt (0.0f);
        // Until the take is made into the loop, the loop's audio is the host thread's to write:
        // the test reads it once it is done.
        ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] {
            auto& p = l.player (k);
            return ! p.isRecording.load() && ! p.isTakeBeingMade() && p.getClipLength() > 0 && p.isPlaying();
        })) << k;
        ASSERT_EQ (l.player (k).getClipLength() % barLength, 0) << k;
        recording = 0;
    }

    /** The controller learned on the looper's parameter. */
    static int controllerOf (int parameterIndex) { return 20 + parameterIndex; }

    /** Tone k, near the rig's own, at whole cycles in a bar. */
    double radians (int k) const
    {
        constexpr double twoPi = juce::MathConstants<double>::twoPi;
        return twoPi * std::round (loopToneRadians (k) * barLength / twoPi) / barLength;
    }
    float tone (int k, juce::int64 t) const { return 0.3f * (float) std::sin (radians (k) * (double) t); }
    /** The level of loop k's tone (its tone k + 1) in the output's `length` samples from `from`. */
    double level (int k, size_t from, int length) const
    {
        return signal_helpers::binAmplitude (host.out.data() + from, length, radians (k + 1) * length / juce::MathConstants<double>::twoPi);
    }

    static constexpr double bpm = 960.0;
    const int barLength = barLengthAt (bpm);
    Looper l { rate, 512 };
    HostAudioThread host { l, Mode::realTime, bpm, 512, 77 };
    std::atomic<int> recording { 0 };
};

/** What a loop is and does, to see that a command left it alone. */
juce::String describe (SamplePlayer& p)
{
    return describeLoop (p) + "; speed " + juce::String (p.valueOf (SamplePlayer::speedParam)) + ", pitch " + juce::String (p.valueOf (SamplePlayer::pitchParam))
           + ", tempo " + juce::String (p.valueOf (SamplePlayer::tempoParam), 3) + ", sync " + juce::String (p.valueOf (SamplePlayer::syncLockParam))
           + ", resync " + juce::String (p.valueOf (SamplePlayer::resyncParam)) + ", record switch " + juce::String (p.valueOf (SamplePlayer::recordParam));
}

/** A current-loop command, the normalised value the host sets (a controller sends it times
    127), and what the loop it reaches shows. */
struct Command
{
    const char* name;
    int index;
    float value;
    /** A button: let go 20 ms later. A switch or a setting keeps its value. */
    bool released;
    /** Makes the command's effect observable on every loop; message thread, the host playing. */
    std::function<void (ThreeLoops&)> prepare;
    /** The loop the command reached shows it. */
    std::function<bool (SamplePlayer&)> took;
    /** Whether the loop it reached, and the one that had the focus before, sound afterwards. */
    std::optional<std::pair<bool, bool>> sounding;
};

void forEachLoop (ThreeLoops& r, const std::function<void (SamplePlayer&)>& fn)
{
    for (int k = 0; k < 3; ++k)
        fn (r.l.player (k));
    r.l.settle();
}

/** Settings stick only on a loop that does not follow the host's tempo. */
void unsync (ThreeLoops& r)
{
    forEachLoop (r, [] (SamplePlayer& p) { p.param (SamplePlayer::syncLockParam).updateValue (0.0f, true, 0.0); });
}

bool near (float a, float b) { return std::abs (a - b) <= 0.01f; }

const std::vector<Command>& commands()
{
    using P = SamplePlayer;
    // Settings are judged by the normalised value the loop's parameter took: loop 0's "Pitch"
    // spans twice the semitones of the others'. Speed and pitch go to the top of their ranges,
    // where a controller's 127 lands on a whole semitone as the host's 1 does.
    constexpr float fastest = 1.0f, highest = 1.0f, tempo = 0.5f;
    static const std::vector<Command> list {
        // A take leaves its loop's record switch on; every loop's is off before the press.
        { "Rec Current Loop", VarnockProcessor::recCurrentLoopParam, 1.0f, false,
          [] (ThreeLoops& r) { forEachLoop (r, [] (P& p) { p.param (P::recordParam).updateValue (0.0f, true, 0.0); }); },
          [] (P& p) { return p.isStacking.load(); }, {} },
        { "Play Current Loop", VarnockProcessor::playCurrentLoopParam, 1.0f, true,
          [] (ThreeLoops& r) {
              forEachLoop (r, [] (P& p) { p.stop(); });
              testing_helpers::runMessageLoopUntil ([&] { return ! r.l.player (0).isPlaying() && ! r.l.player (1).isPlaying() && ! r.l.player (2).isPlaying(); });
          },
          [] (P& p) { return p.isPlaying(); }, std::pair { true, false } },
        { "Stop Current Loop", VarnockProcessor::stopCurrentLoopParam, 1.0f, true, {}, [] (P& p) { return ! p.isPlaying(); }, std::pair { false, true } },
        { "Stack Current Loop", VarnockProcessor::stackCurrentLoopParam, 1.0f, false, {}, [] (P& p) { return p.isStacking.load(); }, {} },
        { "Clear Current Loop", VarnockProcessor::clearCurrentLoopParam, 1.0f, true, {}, [] (P& p) { return p.getClipLength() == 0; }, std::pair { false, true } },
        { "Play Speed", VarnockProcessor::playSpeedParam, fastest, false, unsync, [=] (P& p) { return near (p.param (P::speedParam).getValue(), fastest); }, {} },
        { "Pitch", VarnockProcessor::pitchParam, highest, false, unsync, [=] (P& p) { return near (p.param (P::pitchParam).getValue(), highest); }, {} },
        { "Tempo", VarnockProcessor::tempoParam, tempo, false, unsync, [=] (P& p) { return near (p.param (P::tempoParam).getValue(), tempo); }, {} },
        // Resync, a switch, puts a loop's speed back to the host's as it goes on.
        { "Resync", VarnockProcessor::resyncParam, 1.0f, false,
          [] (ThreeLoops& r) {
              unsync (r);
              forEachLoop (r, [] (P& p) {
                  p.param (P::speedParam).setParamValue (5.0f);
                  p.param (P::resyncParam).updateValue (0.0f, true, 0.0);
              });
          },
          [] (P& p) { return p.valueOf (P::speedParam) == 0.0f; }, {} },
        { "Sync Loop", VarnockProcessor::syncLoopParam, 0.0f, false, {}, [] (P& p) { return p.valueOf (P::syncLockParam) == 0.0f; }, {} },
    };
    return list;
}

/** "Next Loop" or "Previous Loop" and then a current-loop command, in one block: the loop the
    step focuses gets the command, the one focused before and the third are left alone. */
TEST (LooperHostCommands, ACommandActsOnTheLoopFocusedWhenItActs)
{
    for (const auto& command : commands())
        for (const auto step : { Step::next, Step::previous })
            for (const auto route : { Route::host, Route::controller })
            {
                SCOPED_TRACE (juce::String (command.name) + " after " + (step == Step::next ? "Next Loop" : "Previous Loop") + ", from "
                              + (route == Route::host ? "the host" : "learned controllers"));
                ThreeLoops r;
                auto& l = r.l;
                ASSERT_EQ (l.looper.players.size(), 3);
                for (int k = 0; k < 3; ++k)
                    ASSERT_TRUE (l.player (k).isPlaying()) << k;
                ASSERT_EQ (l.looper.getFocusedPlayerIndex(), 1);
                if (command.prepare)
                    command.prepare (r);

                const int target = step == Step::next ? 2 : 0, other = 2 - target;
                const auto before = describe (l.player (1)), otherBefore = describe (l.player (other));
                const int stepIndex = step == Step::next ? VarnockProcessor::nextLoopParam : VarnockProcessor::previousLoopParam;
                const auto ccOf = ThreeLoops::controllerOf;
                const auto at = r.host.soon();
                if (route == Route::host)
                {
                    r.host.set (at, stepIndex, 1.0f);
                    r.host.set (at, command.index, command.value);
                    r.host.set (at + HostAudioThread::pressLength, stepIndex, 0.0f);
                    if (command.released)
                        r.host.set (at + HostAudioThread::pressLength, command.index, 0.0f);
                }
                else
                {
                    r.host.controller (at, ccOf (stepIndex), 127);
                    r.host.controller (at, ccOf (command.index), juce::roundToInt (command.value * 127.0f));
                    r.host.controller (at + HostAudioThread::pressLength, ccOf (stepIndex), 0);
                    if (command.released)
                        r.host.controller (at + HostAudioThread::pressLength, ccOf (command.index), 0);
                }
                ASSERT_TRUE (r.host.waitFor (at + r.barLength));
                testing_helpers::runMessageLoopUntil ([&] { return command.took (l.player (target)) || r.host.played() > at + 3 * r.barLength; });
                // A command the message thread runs acts when it gets there, which a busy machine delays.
                const auto acted = r.host.played();
                ASSERT_TRUE (r.host.waitFor (acted + r.barLength));
                r.host.finish();
                l.settle();

                ASSERT_EQ (l.looper.players.size(), 3);
                EXPECT_EQ (l.looper.getFocusedPlayerIndex(), target);
                EXPECT_TRUE (command.took (l.player (target))) << "loop " << target << ": " << describe (l.player (target));
                EXPECT_EQ (describe (l.player (1)), before) << "the loop focused before";
                EXPECT_EQ (describe (l.player (other)), otherBefore) << "the third loop";
                if (command.sounding)
                {
                    // Half a bar from half a bar after the command, and a quarter after it took: past every fade.
                    const auto from = (size_t) (juce::jmax (at + r.barLength / 2, acted + r.barLength / 4) - r.host.firstSample());
                    ASSERT_LE (from + (size_t) r.barLength / 2, r.host.out.size());
                    const auto level = [&] (int loop) { return r.level (loop, from, r.barLength / 2); };
                    const auto [targetSounds, previousSounds] = *command.sounding;
                    EXPECT_EQ (level (target) > 0.1, targetSounds) << "loop " << target << "'s tone at " << level (target);
                    EXPECT_EQ (level (1) > 0.1, previousSounds) << "loop 1's tone at " << level (1);
                }
            }
}

//==============================================================================
/** A take opened by a press and closed by the next, blocks changing size every call, the
    counter armed on the host's thread before its first block: neither the looper's blocks nor
    its answers to the host's calls allocate, and its blocks take no lock. The host's calls
    take only JUCE's listener lock, one each. */
TEST (LooperHostCommands, TakesStartAndCloseWithoutAllocatingOrLockingOnTheAudioThread)
{
    for (const auto mode : { Mode::realTime, Mode::offline })
    {
        SCOPED_TRACE (nameOf (mode));
        Looper l (rate, 1024);
        HostAudioThread host (l, mode, 120.0, 1024, 4242);
        const juce::int64 in = bar / 4 + 517, out = in + bar + bar / 2;
        host.press (in, VarnockProcessor::recNewLoopParam);
        host.press (out, VarnockProcessor::recNewLoopParam);
        host.start (in + 3 * bar, looper_testing::sine);
        host.finish();
        l.settle();

        EXPECT_EQ (host.blockAllocations.load(), 0u);
        EXPECT_EQ (host.blockFrees.load(), 0u);
        EXPECT_EQ (host.blockLocks.load(), 0u);
        EXPECT_EQ (host.callAllocations.load(), 0u);
        EXPECT_EQ (host.callLocks.load(), host.calls.load());
        ASSERT_EQ (l.looper.players.size(), 2);
        EXPECT_FALSE (l.player (1).isRecording.load());
        EXPECT_EQ (l.player (1).getClipLength(), 2 * bar);
    }
}
}   // namespace looper_host_commands_test
