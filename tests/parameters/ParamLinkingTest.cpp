/*
 * Covers how MidiParam objects share, swap and release the ParameterValueObject behind them. A
 * proxy built from another parameter reads and writes the same value object, and setParam or
 * linkToParam moves it to a different one. Since an audio callback may still be using the replaced
 * object, its release is left to the message loop. The last tests cover range, units and gesture
 * state.
 */
#include <gtest/gtest.h>

#include "ParamTestHelpers.h"

#include <thread>

using namespace param_test;

TEST (ParamLinking, ProxiesOfOneValueObjectAlwaysAgree)
{
    MidiParam volume ("Volume", { -80.0f, 6.0f });
    volume.setName ("Player Volume");
    volume.valueStyle = "1/";
    MidiParam proxy ("Loop Volume", volume);
    MidiParam second ("Other", volume);

    EXPECT_EQ (proxy.getName (0), "Player Volume");
    // The id comes from the proxy's own name without its space, the parameter ID keeps the space,
    // and the displayed name comes from the source.
    EXPECT_EQ (proxy.id, "LoopVolume");
    EXPECT_EQ (proxy.getParameterID(), "Loop Volume");
    EXPECT_EQ (proxy.valueStyle, "1/");
    EXPECT_EQ (proxy.getValueObject(), volume.getValueObject());

    for (float v : { 0.1f, 0.5f, 0.93f })
    {
        volume.updateValue (v, true, 0.0);
        EXPECT_EQ (proxy.getValue(), volume.getValue());
        EXPECT_EQ (second.getValue(), volume.getValue());
        proxy.updateValue (1.0f - v, true, 0.0);
        EXPECT_EQ (volume.getValue(), proxy.getValue());
    }

    // Inversion and the MIDI map stay each parameter's own.
    proxy.inverted = true;
    EXPECT_FALSE (volume.inverted.load());
    proxy.mapMidiCommand ({ {}, juce::MidiMessage::controllerEvent (1, 1, 0), 0, 0.0f });
    EXPECT_EQ (volume.getNumMessages(), 0);
}

TEST (ParamLinking, ProxyIdFallsBackToTheOtherIdThenInvalid)
{
    MidiParam drive ("Drive", { 0.0f, 1.0f });
    MidiParam unnamedProxy ("", drive);
    EXPECT_EQ (unnamedProxy.id, "Drive");
    EXPECT_EQ (unnamedProxy.getName (0), "Drive");

    MidiParam blank ("", { 0.0f, 1.0f });
    blank.id = "";
    // The proxy's name and the source's id are both empty, so neither can supply an id.
    MidiParam invalidProxy ("", blank);
    EXPECT_EQ (invalidProxy.id, "invalid");
}

TEST (ParamLinking, SetParamMakesAProxyFollowItsNewTarget)
{
    MidiParam first ("First", { 0.0f, 1.0f });
    // The wider range shows that the range follows the target as well: 0.3 normalised becomes 3.0
    // here, where First's range would give 0.3.
    MidiParam second ("Second", { 0.0f, 10.0f });
    MidiParam current ("Current", first);

    current.setParam (second.getValueObject());
    second.updateValue (0.3f, true, 0.0);
    EXPECT_FLOAT_EQ (current.getValue(), 0.3f);
    EXPECT_FLOAT_EQ (current.getValueObject()->value.load(), 3.0f);

    first.updateValue (0.9f, true, 0.0);
    EXPECT_FLOAT_EQ (current.getValue(), 0.3f) << "the old target no longer drives it";

    // A null target gives the parameter a new value object of its own, with value 0, an empty name
    // and the range 0 to 1.
    current.linkToParam (nullptr, true);
    EXPECT_NE (current.getValueObject(), second.getValueObject());
    EXPECT_EQ (current.getValue(), 0.0f);
    EXPECT_EQ (current.getName (0), "");
    EXPECT_EQ (current.getNormalisableRange().end, 1.0f);
}

TEST (ParamLinking, RepointingWhileTheAudioThreadUpdatesIsSafe)
{
    MidiParam a ("A", { 0.0f, 1.0f }), b ("B", { 0.0f, 1.0f });
    MidiParam focused ("Focused", a);
    std::atomic<bool> stop { false };

    std::thread audio ([&] {
        float v = 0.0f;
        while (! stop)
        {
            focused.updateValue (v, false, 0.0);
            // The test for 1.0 comes after the update, so one value slightly above the range is
            // also sent before v wraps.
            v = v > 1.0f ? 0.0f : v + 0.01f;
        }
    });

    // Re-point repeatedly, including onto fresh objects that nobody else holds.
    for (int i = 0; i < 2000; ++i)
    {
        // The next pass replaces the object made here, which had no other owner, so the audio
        // thread may be inside it just as its last regular reference goes.
        if (i % 3 == 0)
            focused.linkToParam (nullptr, false);
        else
            focused.setParam ((i % 3 == 1 ? a : b).getValueObject());
    }

    stop = true;
    audio.join();
    // The loop ends at i = 1999, and 1999 % 3 is 1, which selects a.
    EXPECT_EQ (focused.getValueObject(), a.getValueObject()) << "the last re-point (to A) holds";
}

TEST (ParamLinking, ReplacedValueObjectIsReleasedLaterOnTheMessageThread)
{
    MidiParam target ("Target", { 0.0f, 1.0f });
    MidiParam p ("p", { 0.0f, 1.0f });
    // A weak reference does not keep the object alive, so it turns null at the moment of deletion.
    juce::WeakReference<ParameterValueObject> old (p.getValueObject());

    p.setParam (target.getValueObject());
    EXPECT_NE (old.get(), nullptr) << "an audio callback may still be using it";

    // Nothing is released until messages are dispatched, so the loop has to run here.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return old.get() == nullptr; }));
}

// A host that closes every instance shuts JUCE's shared objects down, and may then open new
// instances in the same process: their replaced value objects must still outlive the audio
// callbacks that may be reading them.
TEST (ParamLinking, ReplacedValueObjectIsStillKeptOnceEveryInstanceHasClosedAndANewOneOpens)
{
    // A fresh process: the shut-down takes every shared object with it.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The statement runs in a child process, so deleteAll cannot take shared objects away from the
    // other tests. The inner scope destroys first before the shut-down, while target lives on as
    // the new session's link target. std::_Exit skips static destructors, so the exit code reports
    // just the two checks.
    EXPECT_EXIT (
        {
            MidiParam target ("Target", { 0.0f, 1.0f });
            {
                // The first instance's session replaces a value object, then the host closes it.
                MidiParam first ("first", { 0.0f, 1.0f });
                first.setParam (target.getValueObject());
            }
            juce::DeletedAtShutdown::deleteAll();

            MidiParam p ("p", { 0.0f, 1.0f });
            juce::WeakReference<ParameterValueObject> old (p.getValueObject());
            p.setParam (target.getValueObject());
            const bool kept = old.get() != nullptr;
            const bool releasedLater = testing_helpers::runMessageLoopUntil ([&] { return old.get() == nullptr; });
            std::_Exit (kept && releasedLater ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

namespace param_linking_test
{
struct RangeCase
{
    const char* what;
    float fullStart, fullEnd;
    float startValue;
    float min, max;
    float expectFullStart, expectFullEnd;
    float expectValue;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
// RangeCase.
inline void PrintTo (const RangeCase& c, std::ostream* os) { *os << c.what; }

class SetRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P (SetRange, NarrowsOrReplaces)
{
    const auto c = GetParam();
    MidiParam p ("p", { c.fullStart, c.fullEnd });
    // The value is set in real units before the range changes, so any clamping by setRange shows
    // in the final value.
    p.setParamValue (c.startValue);
    p.setRange (c.min, c.max);

    const auto& props = p.getValueObject()->unQProps;
    EXPECT_EQ (props.fullRange.start, c.expectFullStart) << c.what;
    EXPECT_EQ (props.fullRange.end, c.expectFullEnd) << c.what;
    EXPECT_EQ (props.currentRange.start, c.min) << c.what;
    EXPECT_EQ (props.currentRange.end, c.max) << c.what;
    EXPECT_FLOAT_EQ (p.getValueObject()->value.load(), c.expectValue) << c.what;
}

// A new range inside the full one narrows just currentRange: 2 to 8 within 0 to 10 clamps 9 to 8.
// A range reaching outside replaces the full range too: 20 to 200 lifts 0 to 20, while -5 to 5
// leaves 3 as it is.
INSTANTIATE_TEST_SUITE_P (
    Cases, SetRange,
    ::testing::Values (RangeCase { "unit full range is replaced", 0.0f, 1.0f, 0.0f, 20.0f, 200.0f, 20.0f, 200.0f, 20.0f },
                       RangeCase { "inside narrows the current range", 0.0f, 10.0f, 9.0f, 2.0f, 8.0f, 0.0f, 10.0f, 8.0f },
                       RangeCase { "outside replaces the full range", 0.0f, 10.0f, 3.0f, -5.0f, 5.0f, -5.0f, 5.0f, 3.0f }));

TEST (ParamLinking, SetRangeKeepsTheHostSpanAndIgnoresRepeats)
{
    MidiParam p ("p", { 0.0f, 10.0f });
    p.setParamValue (9.0f);
    p.setRange (2.0f, 8.0f);
    // The clamped value 8 is normalised against the full range 0 to 10, which gives 0.8. Against
    // the current range 2 to 8 it would be 1.0.
    EXPECT_FLOAT_EQ (p.getValue(), 0.8f);

    ChangeCounter changes;
    p.addChangeListener (&changes);
    const auto before = p.lastUpdateMs.load();
    // The pause lets the millisecond clock move on, so a rewritten time stamp would differ from
    // the saved one.
    juce::Thread::sleep (5);
    p.setRange (2.0f, 8.0f);
    // Change messages arrive asynchronously, so without this the count would be 0 even if a change
    // had been sent.
    drainMessages();
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (p.lastUpdateMs.load(), before);
    // changes is destroyed before p, so it must be removed or p would keep a dangling listener.
    p.removeChangeListener (&changes);
}

TEST (ParamLinking, UnitsRefuseMeasuresWithoutTheBeatKind)
{
    MidiParam p ("p", { 0.0f, 1000.0f });
    p.setUnits ("meas");
    EXPECT_EQ (p.getLabel(), "");

    p.setUnits ("ms");
    EXPECT_EQ (p.getLabel(), "ms");
    EXPECT_EQ (p.getValueObject()->unQProps.units, "ms");

    // Once the parameter is beat quantised, the same "meas" that was refused above is accepted, so
    // the kind has to be set before the units.
    p.setQProps (beatQuantized, { 0.25f, 4.0f }, 0);
    p.setUnits ("meas");
    EXPECT_EQ (p.getLabel(), "meas");
}

TEST (ParamLinking, DisabledParameterCountsAsEnabledDuringAGesture)
{
    MidiParam p ("p", { 0.0f, 1.0f });
    MidiParam proxy ("proxy", p);
    p.setEnabled (false);
    EXPECT_FALSE (p.isEnabled());
    // The gesture starts on the proxy but shows on p, so its state is shared. It masks the
    // disabled flag without clearing it, and p reads as disabled again once the gesture ends.
    proxy.startGesture();
    EXPECT_TRUE (p.isEnabled());
    proxy.endGesture();
    EXPECT_FALSE (p.isEnabled());
}
}   // namespace param_linking_test
