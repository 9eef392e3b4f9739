// "Next Loop" or "Previous Loop" and a current-loop command in one host block: the command
// reaches the loop the step focused, and no other loop hears of either.
#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "HostAudioThread.h"
#include "LooperRig.h"
#include <gtest/gtest.h>
#include <functional>
#include <optional>

namespace looper_focus_step_test
{
using namespace looper_testing;
using Mode = HostAudioThread::Mode;

constexpr double rate = 48000.0, bpm = 480.0;
constexpr int barLength = 24000;

enum class Step
{
    next,
    previous
};

enum class Route
{
    host,        // both values set on the host's thread before the block, the step first
    controller   // learned controllers in the block's MIDI, the step at sample 0 and the command at 1
};

/** A current-loop command, and what the loop it reached shows. */
struct Command
{
    const char* name;
    int index;
    /** A switch keeps its value; a button is let go after a press. */
    bool isSwitch;
    /** Makes the command's effect observable on the loop it is to reach; message thread, host stopped. */
    std::function<void (SamplePlayer&)> prepare;
    std::function<bool (SamplePlayer&)> took;
};

const std::vector<Command>& commands()
{
    using P = SamplePlayer;
    static const std::vector<Command> list {
        { "Play", VarnockProcessor::playCurrentLoopParam, false, [] (P& p) { p.stop(); }, [] (P& p) { return p.isPlaying(); } },
        { "Stop", VarnockProcessor::stopCurrentLoopParam, false, {}, [] (P& p) { return ! p.isPlaying(); } },
        // On a loop that holds audio "Rec" overdubs.
        { "Rec", VarnockProcessor::recCurrentLoopParam, true, {}, [] (P& p) { return p.isStacking.load(); } },
        { "Stack", VarnockProcessor::stackCurrentLoopParam, true, {}, [] (P& p) { return p.isStacking.load(); } },
        { "Clear Current Loop", VarnockProcessor::clearCurrentLoopParam, false, {}, [] (P& p) { return p.getClipLength() == 0; } },
    };
    return list;
}

int controllerOf (int parameterIndex) { return 20 + parameterIndex; }

/** The first loop (0, empty) and loops 1 to 3, each a bar of a tone of its own, all playing
    and loop 2 focused, recorded on the message thread so every run starts alike. The loop the
    step will focus is muted, so the output is the other loops' alone. */
struct Rig
{
    Rig (int blockSize, Step s, const Command* command) : l (rate, blockSize), step (s)
    {
        l.h.host.bpm = bpm;
        std::vector<int> learned { VarnockProcessor::nextLoopParam, VarnockProcessor::previousLoopParam };
        for (const auto& c : commands())
            learned.push_back (c.index);
        for (int index : learned)
            l.looper.getControlParameter (index)->mapMidiCommand ({ {}, juce::MidiMessage::controllerEvent (1, controllerOf (index), 127), 0, 127.0f });

        l.recordTones (3, barLength);
        l.player (2).focus();
        l.settle();
        target().outNode.mute.updateValue (1.0f, true, 0.0);
        if (command != nullptr && command->prepare)
            command->prepare (target());
        l.run (barLength / 2);
        l.settle();
    }

    int targetIndex() const { return step == Step::next ? 3 : 1; }
    SamplePlayer& target() { return l.player (targetIndex()); }

    /** Two bars on a host's thread in real time from here, the command (if any) in the fourth
        block; every block is of the prepared size, in both runs. Channel 0 of the output. */
    std::vector<float> play (const Command* command, Route route)
    {
        const int n = l.h.buffer.getNumSamples();
        HostAudioThread host (l, Mode::realTime, bpm, n);
        host.speedUp = 8;
        const auto first = l.h.samplesProcessed;
        const auto at = first + 3 * n;
        const auto release = at + n * ((HostAudioThread::pressLength + n - 1) / n);
        const auto end = at + 2 * barLength;
        if (command != nullptr)
        {
            const int stepIndex = step == Step::next ? VarnockProcessor::nextLoopParam : VarnockProcessor::previousLoopParam;
            if (route == Route::host)
            {
                host.set (at, stepIndex, 1.0f);
                host.set (at, command->index, 1.0f);
                host.set (release, stepIndex, 0.0f);
                if (! command->isSwitch)
                    host.set (release, command->index, 0.0f);
            }
            else
            {
                host.controller (at, controllerOf (stepIndex), 127, 0);
                host.controller (at, controllerOf (command->index), 127, 1);
                host.controller (release, controllerOf (stepIndex), 0);
                host.controller (release, controllerOf (command->index), 0);
            }
        }
        host.start (end, ProductHarness::silence, (size_t) (end - first));
        host.finish();
        l.settle();
        commandAt = (size_t) (at - first);
        return host.out;
    }

    Looper l;
    Step step;
    size_t commandAt = 0;
};

/** What a loop is and does. */
juce::String describe (SamplePlayer& p)
{
    return describeLoop (p) + ", record switch " + juce::String (p.valueOf (SamplePlayer::recordParam)) + ", stack switch "
           + juce::String (p.valueOf (SamplePlayer::stackParam));
}

/** At host blocks of 64, 256 and 1024, every current-loop command after "Next Loop" and after
    "Previous Loop" in one block, from the host and from learned controllers: the loop the step
    focused takes the command, the others keep what they were, and the output of every loop but
    that one is, sample for sample, the output of the same run without the commands. */
TEST (LooperFocusStep, ACommandAfterAStepInOneBlockReachesOnlyTheNewlyFocusedLoop)
{
    for (const int blockSize : { 64, 256, 1024 })
        for (const auto step : { Step::next, Step::previous })
        {
            // What a command prepares it prepares on the muted loop only: one run without the
            // commands stands for them all.
            std::vector<float> without;
            {
                Rig reference (blockSize, step, nullptr);
                without = reference.play (nullptr, Route::host);
            }
            for (const auto& command : commands())
                for (const auto route : { Route::host, Route::controller })
                {
                    SCOPED_TRACE (juce::String (blockSize) + "-sample blocks, \"" + command.name + "\" after " + (step == Step::next ? "\"Next Loop\"" : "\"Previous Loop\"")
                                  + (route == Route::host ? ", from the host" : ", from learned controllers"));
                    Rig r (blockSize, step, &command);
                    std::vector<juce::String> before;
                    for (int k = 0; k < r.l.looper.players.size(); ++k)
                        before.push_back (describe (r.l.player (k)));
                    const auto with = r.play (&command, route);

                    // A clear waits out its fade on a quarter-second time-out.
                    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return command.took (r.target()); }, 2000)) << describe (r.target());
                    ASSERT_EQ (r.l.looper.players.size(), 4);
                    EXPECT_EQ (r.l.looper.getFocusedPlayerIndex(), r.targetIndex());
                    for (int k = 0; k < 4; ++k)
                        if (k != r.targetIndex())
                            EXPECT_EQ (describe (r.l.player (k)), before[(size_t) k]) << "loop " << k;

                    ASSERT_EQ (with.size(), without.size());
                    size_t firstApart = with.size();
                    float apart = 0.0f;
                    for (size_t i = 0; i < with.size(); ++i)
                        if (const float d = std::abs (with[i] - without[i]); d > 0.0f)
                        {
                            firstApart = juce::jmin (firstApart, i);
                            apart = juce::jmax (apart, d);
                        }
                    EXPECT_EQ (firstApart, with.size()) << "the other loops leave their run without the commands "
                                                        << ((double) firstApart - (double) r.commandAt) << " samples after the commands' block began, by up to "
                                                        << apart;
                }
        }
    // A clear's quarter-second time-out runs (and finds its player gone) before the process ends.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
}
}   // namespace looper_focus_step_test
