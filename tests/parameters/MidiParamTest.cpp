/*
 * Takes a parameter along its value path and its link to the host. An input from 0 to 1 is
 * inverted, limited, snapped and stored in a value object as a real value and a normalised base,
 * and modulation moves the former only. Changes and gestures from other threads wait for the
 * message thread, so tests pump the message loop before they count what the host was told. The
 * recorder files host calls as 'v' for values, 'b' for gesture begins and 'e' for ends.
 * DawSupportsSyncAutomation is a global that changes gesture timing, so tests set it before they
 * rely on it.
 */
#include <gtest/gtest.h>

#include "ParamTestHelpers.h"
#include "framework/globals.h"

#include <thread>

using namespace param_test;

TEST (MidiParam, ConstructionTakesNameIdAndRange)
{
    MidiParam p ("Low Cut", { 20.0f, 20000.0f });
    auto& vo = *p.getValueObject();

    EXPECT_EQ (vo.unQProps.fullRange.start, 20.0f);
    EXPECT_EQ (vo.unQProps.currentRange.end, 20000.0f);
    EXPECT_EQ (p.getName (3), "Low Cut");
    EXPECT_EQ (p.id, "LowCut");
    // The parameter ID keeps the space that the learner's id drops.
    EXPECT_EQ (p.getParameterID(), "Low Cut");
    EXPECT_EQ (p.getValue(), 0.0f);
    // The start value of -1 lies outside 0 to 1, so a first input in that range cannot look like a
    // repeat.
    EXPECT_EQ (p.lastUpdateInput.load(), -1.0f);
    EXPECT_FALSE (p.isRegistered());
}

namespace
{
// One input and what it should leave behind. The current limits and expectedValue are in the units
// of the full range, while input and expectedBase are normalised to 0 to 1.
struct ValuePathCase
{
    const char* what;
    juce::NormalisableRange<float> full;
    float currentStart, currentEnd;
    bool inverted;
    float input;
    float expectedValue;
    float expectedBase;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
inline void PrintTo (const ValuePathCase& c, std::ostream* os) { *os << c.what; }

class ValuePath : public ::testing::TestWithParam<ValuePathCase> {};
} // namespace

TEST_P (ValuePath, StoresSnappedValueAndBase)
{
    const auto c = GetParam();
    MidiParam p ("p", c.full);
    auto& vo = *p.getValueObject();
    // The current range is narrowed after construction and limits the value, but the base is still
    // measured against the full range.
    vo.unQProps.currentRange.start = c.currentStart;
    vo.unQProps.currentRange.end = c.currentEnd;
    p.inverted = c.inverted;

    p.updateValue (c.input, false, 0.0);

    EXPECT_FLOAT_EQ (vo.value.load(), c.expectedValue) << c.what;
    // The base is compared exactly, because the cases about lost last bits would pass unnoticed
    // with a tolerance.
    EXPECT_EQ (vo.normalisedBase.load(), c.expectedBase) << c.what;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, ValuePath,
    ::testing::Values (
        ValuePathCase { "interval snaps", { 0.0f, 10.0f, 1.0f }, 0.0f, 10.0f, false, 0.44f, 4.0f, 0.4f },
        ValuePathCase { "current range limits", { 0.0f, 10.0f }, 2.0f, 8.0f, false, 0.9f, 8.0f, 0.8f },
        ValuePathCase { "inverted stores the complement", { 0.0f, 1.0f }, 0.0f, 1.0f, true, 0.25f, 0.75f, 0.75f },
        ValuePathCase { "0.25 kept exactly", { 0.0f, 1.0f }, 0.0f, 1.0f, false, 0.25f, 0.25f, 0.25f },
        ValuePathCase { "0.2 loses its last bits", { 0.0f, 1.0f }, 0.0f, 1.0f, false, 0.2f, 0.2f, 0.20000002f },
        ValuePathCase { "tiny bases become 0", { 0.0f, 1.0f }, 0.0f, 1.0f, false, 3.0e-9f, 0.0f, 0.0f },
        ValuePathCase { "out of range is clamped", { 0.0f, 10.0f }, 0.0f, 10.0f, false, 1.5f, 10.0f, 1.0f },
        ValuePathCase { "empty current range yields its start", { 0.0f, 10.0f }, 6.0f, 6.0f, false, 0.9f, 6.0f, 0.6f }));

TEST (MidiParam, InvertedParameterReportsTheHostValue)
{
    MidiParam p ("p", { 0.0f, 1.0f });
    p.inverted = true;
    // The store holds 0.75, but the host reads back the 0.25 it would have sent. As MIDI that is
    // 0.25 * 127 = 31.75, cut to 31.
    p.updateValue (0.25f, false, 0.0);
    EXPECT_EQ (p.getValue(), 0.25f);
    EXPECT_EQ (p.getMidiValue(), 31);
}

TEST (MidiParam, IntegersOnlyCutsTheModulatedValue)
{
    MidiParam p ("p", { 0.0f, 10.0f });
    auto& vo = *p.getValueObject();
    vo.integersOnly = true;
    vo.modOffset = 0.07f;
    // Base and offset add up to 0.37, or 3.7 in the range, and the cut leaves 3.
    p.updateValue (0.3f, false, 0.0);
    EXPECT_EQ (vo.value.load(), 3.0f);
    EXPECT_FLOAT_EQ (vo.normalisedBase.load(), 0.3f) << "the base excludes modulation";
}

TEST (MidiParam, IntegersOnlyKeepsWholeNumbersThroughASkewedRange)
{
    MidiParam p ("Steps", { 1.0f, 128.0f, 0.0f, 0.3f });
    p.getValueObject()->integersOnly = true;
    for (float steps : { 2.0f, 16.0f, 37.0f, 100.0f, 128.0f })
    {
        // The trip through the skewed curve and back may land a hair below the whole number, say
        // 36.99999 for 37, and a bare cut would then give 36.
        p.updateValue (p.toNormalised (steps), false, 0.0);
        EXPECT_EQ (p.getValueObject()->value.load(), steps);
    }
    p.updateValue (p.toNormalised (16.6f), false, 0.0);
    EXPECT_EQ (p.getValueObject()->value.load(), 16.0f) << "a value between whole numbers is still cut";
}

TEST (MidiParam, BeatQuantisationAppliesInTheValuePath)
{
    MidiParam p ("Len", { 0.0f, 1.0f });
    p.setQProps (beatQuantized, { 0.015625f, 4.0f }, 0);
    p.getValueObject()->setBeatQuant (BeatQuantizations::straight);

    // The range is in measures, from 1/64 to 4, and with straight lengths 0.3 goes to the quarter
    // at 0.25.
    p.updateValue (p.toNormalised (0.3f), false, 0.0);
    EXPECT_EQ (p.getValueObject()->value.load(), 0.25f);
    EXPECT_EQ (p.getLabel(), "meas");
}

TEST (MidiParam, HostFaceTextAndDefaults)
{
    MidiParam p ("p", { 0.0f, 100.0f });
    EXPECT_EQ (p.getText (0.5f, 4), "50");
    // The unit after the number is ignored, and 50 in a range of 0 to 100 is 0.5 normalised.
    EXPECT_FLOAT_EQ (p.getValueForText ("50 %"), 0.5f);
    p.setParamValue (50.0f);
    EXPECT_EQ (p.getCurrentValueAsText(), "50.00");

    auto& vo = *p.getValueObject();
    // The two property sets get different defaults so that the result shows which one was used.
    // QIndex makes the choice: at 3 the beat set answers.
    vo.unQProps.defaultValue = 0.3f;
    vo.beatProps.defaultValue = 0.7f;
    EXPECT_FLOAT_EQ (p.getDefaultValue(), 0.3f);
    vo.QIndex = 3;
    EXPECT_FLOAT_EQ (p.getDefaultValue(), 0.7f);

    MidiParam flag ("flag", { 0.0f, 1.0f });
    // A range of 0 to 1 alone does not make a switch; the parameter must also be limited to whole
    // numbers.
    EXPECT_FALSE (flag.isBoolean());
    flag.getValueObject()->integersOnly = true;
    EXPECT_TRUE (flag.isBoolean());
}

TEST (MidiParam, HostValueIsNotEchoedAndNotificationsAreCoalesced)
{
    HostedParam hosted ("Gain");
    auto* p = hosted.param;
    auto& recorder = hosted.recorder;
    ChangeCounter changes;
    p->addChangeListener (&changes);

    // setValue is the host's own way in, so neither the host nor the change listeners should hear
    // of it.
    p->setValue (0.6f);
    drainMessages();
    EXPECT_FLOAT_EQ (p->getValue(), 0.6f);
    EXPECT_EQ (recorder.count ('v'), 0) << "a host value is not sent back";
    EXPECT_EQ (changes.count, 0);

    // Many changes from another thread reach the host as one message with the latest value.
    std::thread audio ([p] {
        for (int i = 1; i <= 100; ++i)
            p->updateValue ((float) i / 100.0f, true, 0.0);
    });
    audio.join();
    // Host message and state property are both awaited, since either may still be on its way when
    // the other has arrived.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] {
        return recorder.count ('v') >= 1 && (double) p->paramState.getProperty ("value") == 1.0;
    }));
    drainMessages();
    // A hundred changes may cost two messages at most, and the last one has to carry the final
    // value.
    EXPECT_LE (recorder.count ('v'), 2);
    EXPECT_FLOAT_EQ (recorder.last ('v')->value, 1.0f);
    EXPECT_DOUBLE_EQ ((double) p->paramState.getProperty ("value"), 1.0) << "state follows on the message thread";

    // The counter is destroyed before the hosted parameter, so it must be taken off the listener
    // list first.
    p->removeChangeListener (&changes);
}

// Storing a value drops its last bits. A listener that sets again the value it heard (a loop
// player's tempo and bar count do) must not hear it once more: the two would wake each other at
// every tick of the deferred work for as long as the process runs.
TEST (MidiParam, AValueSetAgainTellsTheHostNothing)
{
    HostedParam hosted ("Tempo", { 0.125f, 8.0f });
    auto* p = hosted.param;
    auto& recorder = hosted.recorder;
    const float heard = 0.0123456f;
    p->updateValue (heard, true, 0.0);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return recorder.count ('v') >= 1; }));
    drainMessages();
    // Guards the test itself: if the store kept this value exactly, setting it again would prove
    // nothing about dropped bits.
    ASSERT_NE (p->getValue(), heard) << "a value whose last bits the store drops";
    const int told = recorder.count ('v');

    // Both forms of the value are tried, the one first sent and the one the store kept, and
    // neither may raise the count.
    for (const float again : { heard, p->getValue() })
    {
        p->updateValue (again, true, 0.0);
        drainMessages();
        EXPECT_EQ (recorder.count ('v'), told) << again;
    }
    // A truly new value still goes out, so the silence above does not come from a dead connection.
    p->updateValue (0.5f, true, 0.0);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return recorder.count ('v') > told; }));
}

TEST (MidiParam, ModulationDepthKeepsSharedChangesFromTheHost)
{
    HostedParam hosted ("Cut");
    auto* p = hosted.param;
    auto& recorder = hosted.recorder;
    auto& vo = *p->getValueObject();
    vo.mod_scalars.add (0.5f);

    // A modulator moves the effective value only: nothing for the host.
    vo.modOffset = 0.2f;
    // The base is set to what it already is, so only the offset of 0.2 is new.
    p->updateValue (p->getValue(), true, 0.0);
    drainMessages();
    EXPECT_EQ (recorder.count ('v'), 0);

    // A real change of the base value still reaches it.
    p->updateValue (0.5f, true, 0.0);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return recorder.count ('v') >= 1; }));
    drainMessages();
    ASSERT_EQ (recorder.count ('v'), 1);
    // The host gets the base, 0.5, while the effective value is 0.5 + 0.2 = 0.7.
    EXPECT_FLOAT_EQ (recorder.last ('v')->value, 0.5f);
    EXPECT_FLOAT_EQ (vo.value.load(), 0.7f);

}

TEST (MidiParam, UnregisteredParameterNeverCallsTheHost)
{
    // Both settings of the flag are tried, because gestures take a different route to the host in
    // each.
    for (bool sync : { false, true })
    {
        struct GestureCounter : juce::AudioProcessorParameter::Listener
        {
            int gestures = 0;
            void parameterValueChanged (int, float) override {}
            void parameterGestureChanged (int, bool) override { ++gestures; }
        } counter;

        DawSupportsSyncAutomation = sync;
        MidiParam p ("p", { 0.0f, 1.0f });
        p.addListener (&counter);
        p.startGesture();
        p.updateValue (0.5f, true, 0.0);
        p.endGesture();
        // 150 ms outlasts the 100 ms by which a gesture end is delayed under sync automation, so a
        // late call would still be counted.
        drainMessages (150);
        EXPECT_FALSE (p.getValueObject()->isGestureOn());
        EXPECT_EQ (counter.gestures, 0) << "sync " << sync;
        p.removeListener (&counter);
    }
    // The flag is global and would otherwise stay on for the tests that run after this one.
    DawSupportsSyncAutomation = false;
}

TEST (MidiParam, GesturesGoToTheHostAtOnceWithoutSyncAutomation)
{
    DawSupportsSyncAutomation = false;
    HostedParam hosted ("p");
    auto* p = hosted.param;
    auto& recorder = hosted.recorder;
    // The proxy is built on the first parameter and shares its value object, and with it the
    // gesture state.
    MidiParam proxy ("proxy", *p);

    p->startGesture();
    proxy.startGesture();
    // Counted before the message loop runs, which shows that the begin was sent directly from
    // startGesture.
    EXPECT_EQ (recorder.count ('b'), 1) << "one gesture per shared value object";
    EXPECT_TRUE (proxy.isEnabled());
    p->endGesture();
    EXPECT_EQ (recorder.count ('e'), 1);
    // The counts are taken again after the loop has run, to catch a begin or end sent a second
    // time from there.
    drainMessages();
    EXPECT_EQ (recorder.count ('b'), 1);
    EXPECT_EQ (recorder.count ('e'), 1);

}

// A host tearing an instance down closes the link before it terminates its controller: from
// then on nothing of the parameter reaches the host, neither the work already waiting in the
// shared timer nor what the message thread starts, while the parameter's own state follows.
// Open again, the link lets the waiting work through, its gestures balanced.
TEST (MidiParam, AClosedHostLinkHoldsWhatTheParameterTellsTheHost)
{
    DawSupportsSyncAutomation = false;
    HostedParam hosted ("Gain");
    auto* p = hosted.param;
    auto& recorder = hosted.recorder;
    auto link = std::make_shared<HostLink>();
    p->attachHostLink (link);

    // This thread is the message thread and dispatches nothing here: the timer has not run.
    std::thread audio ([p] {
        p->startGesture();
        p->updateValue (0.7f, true, 0.0);
        p->endGesture();
    });
    audio.join();
    // The link closes after the other thread has left its work but before the message loop runs,
    // so this work is held while it waits.
    link->close();
    // This gesture starts on the message thread, the direct route to the host, and the closed link
    // has to stop it too.
    p->startGesture();
    p->endGesture();
    drainMessages (100);
    EXPECT_EQ (recorder.count ('v'), 0);
    EXPECT_EQ (recorder.count ('b'), 0);
    EXPECT_EQ (recorder.count ('e'), 0);
    EXPECT_DOUBLE_EQ ((double) p->paramState.getProperty ("value"), (double) p->getValue()) << "the parameter's own state follows";

    link->reopen();
    // Reopening only lifts the block; this call sets the held work going again.
    p->resumeHostWork();
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return recorder.count ('e') >= 1; }));
    drainMessages();
    // One value, one begin and one end come through although two gestures were made, so the second
    // leaves no unpaired call behind.
    ASSERT_EQ (recorder.count ('v'), 1);
    EXPECT_FLOAT_EQ (recorder.last ('v')->value, 0.7f);
    EXPECT_EQ (recorder.count ('b'), 1);
    EXPECT_EQ (recorder.count ('e'), 1);
}

TEST (MidiParam, SyncAutomationDelaysTheGestureEndUntil100msAfterTheLastChange)
{
    DawSupportsSyncAutomation = true;
    HostedParam hosted ("p");
    auto* p = hosted.param;
    auto& recorder = hosted.recorder;

    // A busy machine can hold this thread up past the 100 ms window before the later change is
    // made. Such a round still checks the delay; another round then checks the push-back.
    bool pushedBack = false;
    // The loop ends with the first round that got its later change in; five rounds without one
    // fail the test at the end.
    for (int round = 0; round < 5 && ! pushedBack; ++round)
    {
        const int endsBefore = recorder.count ('e');

        p->startGesture();
        // Each earlier round sent one begin, so a count equal to the round number means that this
        // one has not gone out yet.
        EXPECT_EQ (recorder.count ('b'), round) << "the begin comes from the message thread";
        ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return recorder.count ('b') == round + 1; }));

        // The values alternate between rounds because setting the same value again tells the host
        // nothing.
        p->updateValue (round % 2 == 0 ? 0.3f : 0.6f, true, 0.0);
        auto lastChange = p->lastUpdateMs.load();
        p->endGesture();

        // A modulator-like change 50 ms after the end pushes the end back. The end goes out
        // on this thread, so while it has not gone out yet the change surely comes first.
        testing_helpers::runMessageLoopFor (50);
        if (recorder.count ('e') == endsBefore)
        {
            p->updateValue (round % 2 == 0 ? 0.4f : 0.7f, true, 0.0);
            const auto laterChange = p->lastUpdateMs.load();
            // The 50 ms wait may measure a little short between two millisecond readings, so 45 is
            // accepted.
            EXPECT_GE (laterChange - lastChange, 45u);
            lastChange = laterChange;
            pushedBack = true;
        }

        ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return recorder.count ('e') == endsBefore + 1; }));
        const auto endAt = recorder.last ('e')->ms;
        // The delay runs from the last change, not from endGesture. The lower limit is the rule
        // being tested, and the upper one leaves room for a slow machine.
        EXPECT_GE (endAt - lastChange, 100u);
        EXPECT_LE (endAt - lastChange, 1000u);

        // Another full delay passes with no new change, long enough for a timer still running to
        // send a second end.
        testing_helpers::runMessageLoopFor (100);
        EXPECT_EQ (recorder.count ('e'), endsBefore + 1) << "the timer stops after sending the end";
    }
    EXPECT_TRUE (pushedBack) << "no round got its later change in before the end";

    DawSupportsSyncAutomation = false;
}

namespace
{
// The value before the trigger, the trigger itself and the value expected after it, for one
// trigger mode.
struct TriggerCase
{
    int mode;
    float start;
    float trigger;
    float expected;
};
inline void PrintTo (const TriggerCase& c, std::ostream* os)
{
    *os << "mode " << c.mode << " from " << c.start << " trigger " << c.trigger;
}

class TriggerModes : public ::testing::TestWithParam<TriggerCase> {};
} // namespace

TEST_P (TriggerModes, ApplyAMatchedTrigger)
{
    const auto c = GetParam();
    MidiParam p ("p", { 0.0f, 1.0f });
    p.triggerMode = c.mode;
    p.updateValue (c.start, false, 0.0);
    p.onMidiMatched (c.trigger, 0.0);
    EXPECT_FLOAT_EQ (p.getValueObject()->value.load(), c.expected) << "mode " << c.mode << " from " << c.start << " trigger " << c.trigger;
    // The trigger opens and closes its own gesture, so none may be left open on the value object.
    EXPECT_FALSE (p.getValueObject()->isGestureOn()) << "the trigger is a complete gesture";
}

// Mode 0 takes over the trigger value, zero included. Mode 1 toggles on a trigger above zero, so
// 0.3 goes to 1 and 0.7 to 0, and a trigger of zero, such as a note-off, leaves 0.7 alone. Mode 2
// follows the trigger down to zero on release.
INSTANTIATE_TEST_SUITE_P (
    Modes, TriggerModes,
    ::testing::Values (TriggerCase { 0, 0.3f, 0.8f, 0.8f }, TriggerCase { 0, 0.3f, 0.0f, 0.0f },
                       TriggerCase { 1, 0.3f, 0.8f, 1.0f }, TriggerCase { 1, 0.7f, 0.8f, 0.0f },
                       TriggerCase { 1, 0.7f, 0.0f, 0.7f },
                       TriggerCase { 2, 0.3f, 0.6f, 0.6f }, TriggerCase { 2, 1.0f, 0.0f, 0.0f }));

// Two notes are mapped to one momentary parameter. It must stay on until the last held note is
// released, so a note-off alone is not enough to switch it off.
TEST (MidiParam, MomentaryReleaseWaitsForEveryHeldTrigger)
{
    MidiParam p ("Play", { 0.0f, 1.0f });
    p.triggerMode = 2;
    p.mapMidiCommand ({ {}, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0, 1.0f });
    p.mapMidiCommand ({ {}, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 127), 0, 1.0f });

    juce::MidiBuffer out;
    // Each message gets a buffer of its own and the parameter's present value, as successive audio
    // blocks would bring them.
    auto play = [&] (const juce::MidiMessage& m) {
        juce::MidiBuffer in;
        in.addEvent (m, 0);
        p.processMidi (in, out, {}, p.getValue());
    };

    play (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127));
    play (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 127));
    play (juce::MidiMessage::noteOff (1, 60));
    EXPECT_EQ (p.getValueObject()->value.load(), 1.0f) << "the other trigger still holds";
    // No mapped note is held any more, so this release brings the value to 0.
    play (juce::MidiMessage::noteOff (1, 62));
    EXPECT_EQ (p.getValueObject()->value.load(), 0.0f);
}
