#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "LooperRig.h"
#include "SignalTestHelpers.h"
#include <gtest/gtest.h>

using namespace looper_testing;

namespace
{
/** How a current-loop command reaches the looper. */
enum class Route
{
    host,                  // the host sets the parameter and tells its listeners
    learnedController,     // a MIDI controller learned on the parameter, in the block's MIDI
    editorButton,          // the looper editor's button: a gesture around a notified value
    hostAfterFocusMoved,   // the host, after "Previous Loop" moved the focus
    controllerAfterFocusMoved
};

const char* nameOf (Route r)
{
    switch (r)
    {
        case Route::host: return "host";
        case Route::learnedController: return "learned controller";
        case Route::editorButton: return "editor button";
        case Route::hostAfterFocusMoved: return "host after the focus moved";
        case Route::controllerAfterFocusMoved: return "controller after the focus moved";
    }
    return "";
}

struct CommandRig : Looper
{
    /** Two recorded loops (players 1 and 2) playing; the command's target has the focus. */
    explicit CommandRig (Route r) : route (r)
    {
        recordTones (2);
        if (route == Route::hostAfterFocusMoved || route == Route::controllerAfterFocusMoved)
        {
            press (VarnockProcessor::previousLoopParam);
            settle();
        }
        target = looper.getFocusedPlayerIndex();
        other = target == 2 ? 1 : 2;
    }

    bool viaController() const { return route == Route::learnedController || route == Route::controllerAfterFocusMoved; }

    /** Switches a current-loop command on (1) or off (0) the way the route does. */
    void set (int index, float value)
    {
        auto& p = *looper.getControlParameter (index);
        if (viaController())
        {
            // Learned once, then a press of the controller; a toggle flips on each press.
            const int cc = 20 + index;
            if (p.getNumMessages() == 0)
                p.mapMidiCommand ({ {}, juce::MidiMessage::controllerEvent (1, cc, 127), 0, 127.0f });
            const bool toggle = p.triggerMode.load() == 1;
            for (int v : toggle ? std::vector<int> { 127, 0 } : std::vector<int> { value != 0.0f ? 127 : 0 })
            {
                h.midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, v), 0);
                run (h.buffer.getNumSamples());
            }
        }
        else if (route == Route::editorButton)
        {
            p.startGesture();
            ProductHarness::press (p, value);
            p.endGesture();
        }
        else
        {
            p.setValueNotifyingHost (value);
        }
        settle();
    }

    /** The level of a loop's tone over the next half bar of output. */
    double levelOf (int k)
    {
        out.clear();
        run (bar / 2);
        return loopToneLevel (out.data(), (int) out.size(), k);
    }

    Route route;
    int target = -1, other = -1;
};
}   // namespace

TEST (LooperCurrentLoop, EveryCommandActsOnTheFocusedPlayerHoweverItIsSet)
{
    enum class Command { stop, stack, rec, clear };
    const auto commandName = [] (Command c) { return c == Command::stop ? "stop" : c == Command::stack ? "stack" : c == Command::rec ? "rec" : "clear"; };

    for (auto route : { Route::host, Route::learnedController, Route::editorButton, Route::hostAfterFocusMoved, Route::controllerAfterFocusMoved })
        for (auto command : { Command::stop, Command::stack, Command::rec, Command::clear })
        {
            SCOPED_TRACE (std::string (nameOf (route)) + ", " + commandName (command));
            CommandRig rig (route);
            ASSERT_GE (rig.target, 1);
            auto& target = rig.player (rig.target);
            auto& other = rig.player (rig.other);
            const int targetTone = rig.target, otherTone = rig.other;
            ASSERT_GT (rig.levelOf (targetTone), 0.1);
            const auto otherClip = other.clip->buffer;

            switch (command)
            {
                case Command::stop:
                    rig.set (VarnockProcessor::stopCurrentLoopParam, 1.0f);
                    rig.set (VarnockProcessor::stopCurrentLoopParam, 0.0f);
                    rig.run (bar / 8);   // its fade
                    EXPECT_FALSE (target.isPlaying());
                    EXPECT_LT (rig.levelOf (targetTone), 0.01) << "silent after its fade";
                    break;

                case Command::stack:
                {
                    // A new tone played for a bar while stacking is on becomes a layer.
                    const auto layer = [] (int, juce::int64 t) { return loopTone (5, t); };
                    rig.set (VarnockProcessor::stackCurrentLoopParam, 1.0f);
                    EXPECT_TRUE (target.isStacking.load());
                    rig.run (bar + bar / 4, layer);
                    rig.set (VarnockProcessor::stackCurrentLoopParam, 0.0f);
                    EXPECT_FALSE (target.isStacking.load());
                    rig.run (bar / 8);
                    EXPECT_GT (loopToneLevel (target.clip->buffer.getReadPointer (0), target.getClipLength(), 5), 0.1) << "a layer was added";
                    EXPECT_GT (rig.levelOf (5), 0.1);
                    break;
                }

                case Command::rec:
                {
                    // On an emptied player "Rec" starts a take; switched off, the take closes on
                    // its bar: a take switched off after a bar and a half is two bars long.
                    target.clear();
                    rig.run (bar / 8);
                    rig.settle();
                    ASSERT_EQ (target.getClipLength(), 0);
                    const auto take = [] (int, juce::int64 t) { return loopTone (5, t); };
                    rig.set (VarnockProcessor::recCurrentLoopParam, 1.0f);
                    EXPECT_TRUE (target.isRecording.load());
                    rig.run (bar + bar / 2, take);
                    rig.set (VarnockProcessor::recCurrentLoopParam, 0.0f);
                    EXPECT_TRUE (target.isRecording.load()) << "the take runs on to its bar";
                    rig.run (bar, take);
                    rig.settle();
                    EXPECT_FALSE (target.isRecording.load());
                    EXPECT_EQ (target.getClipLength(), 2 * bar);
                    EXPECT_GT (rig.levelOf (5), 0.1) << "the take loops";
                    break;
                }

                case Command::clear:
                    rig.set (VarnockProcessor::clearCurrentLoopParam, 1.0f);
                    rig.set (VarnockProcessor::clearCurrentLoopParam, 0.0f);
                    rig.run (bar / 8);   // its fade
                    rig.settle();
                    EXPECT_EQ (target.getClipLength(), 0) << "empty after its fade";
                    EXPECT_FALSE (target.isPlaying());
                    EXPECT_LT (rig.levelOf (targetTone), 0.01);
                    break;
            }

            // The other loop is untouched and plays on.
            EXPECT_TRUE (other.isPlaying());
            EXPECT_GT (rig.levelOf (otherTone), 0.1);
            ASSERT_EQ (other.getClipLength(), otherClip.getNumSamples());
            for (int i = 0; i < otherClip.getNumSamples(); i += 97)
                ASSERT_EQ (other.clip->buffer.getSample (0, i), otherClip.getSample (0, i)) << i;
        }

    // A clear that waited for its fade leaves its quarter-second time-out pending: it runs (and
    // finds its player gone) before the process ends, instead of ending with it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
}
