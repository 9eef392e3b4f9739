/*
 * Drives ParameterValueObject on its own and checks how a raw value turns into a quantised one,
 * when listeners are told, and how the beat and pitch choices change type, units and range. The
 * quantisation rules run from a table of worked inputs; the other tests call the setters in
 * sequence and read the state in between.
 */
#include <gtest/gtest.h>

#include "parameters/ParameterValueObject.h"

namespace parameter_value_object_test
{
// Changes are announced inside setValue itself, so the count can be read right after the call,
// with no message loop.
struct CountingListener : ParameterValueObject::Listener
{
    int calls = 0;
    void PVO_Changed (ParameterValueObject&) override { ++calls; }
};

struct QuantCase
{
    int beat;
    int scale;
    int rootKey;
    float input;
    float expected;
};

// GoogleTest finds this through the namespace of QuantCase, so it must stay beside that type;
// without it a case would print as raw bytes.
inline void PrintTo (const QuantCase& c, std::ostream* os)
{
    *os << "beat " << c.beat << " scale " << c.scale << " root " << c.rootKey << " input " << c.input;
}

class Quantisation : public ::testing::TestWithParam<QuantCase> {};

TEST_P (Quantisation, GivesTheWorkedValue)
{
    const auto c = GetParam();
    ParameterValueObject vo;
    // The indices are written directly because setBeatQuant and setPitchQuant switch each other
    // off, and the last row needs both rules set at once.
    vo.QIndex = c.beat;
    vo.pitch_QIndex = c.scale;
    vo.pitchProps.rootKey = c.rootKey;
    EXPECT_NEAR (vo.quantizeValue (c.input), c.expected, 1.0e-6f)
        << "beat " << c.beat << " scale " << c.scale << " root " << c.rootKey << " input " << c.input;
}

// The scale rows fit a rule that drops the fraction towards zero and then moves up to the next
// scale tone: 1.9 becomes 1 and then 2, while 0.5 with root D becomes 0 and then 1, as C is not in
// D major. A triplet input of 1.0 lies midway between 2/3 and 4/3 and takes the lower one.
INSTANTIATE_TEST_SUITE_P (
    BeatAndPitch, Quantisation,
    ::testing::Values (
        // straight
        QuantCase { 3, 1, 0, 0.3f, 0.25f }, QuantCase { 3, 1, 0, 0.4f, 0.5f }, QuantCase { 3, 1, 0, 3.0f, 4.0f },
        QuantCase { 3, 1, 0, 0.002f, 0.0f }, QuantCase { 3, 1, 0, -0.3f, -0.25f },
        // dotted
        QuantCase { 2, 1, 0, 1.0f, 0.75f }, QuantCase { 2, 1, 0, 1.2f, 1.5f },
        // triplets
        QuantCase { 4, 1, 0, 1.0f, 2.0f / 3.0f }, QuantCase { 4, 1, 0, 1.2f, 4.0f / 3.0f },
        // common
        QuantCase { 5, 1, 0, 1.0f, 1.0f }, QuantCase { 5, 1, 0, 0.75f, 0.75f }, QuantCase { 5, 1, 0, 1.3f, 4.0f / 3.0f },
        QuantCase { 5, 1, 0, 1.4f, 1.5f },
        // major scale, root C and D
        QuantCase { 0, 2741, 0, 1.0f, 2.0f }, QuantCase { 0, 2741, 0, 1.9f, 2.0f }, QuantCase { 0, 2741, 0, 11.5f, 11.0f },
        QuantCase { 0, 2741, 0, 12.2f, 12.0f }, QuantCase { 0, 2741, 0, -1.0f, -1.0f }, QuantCase { 0, 2741, 2, 0.5f, 1.0f },
        // no scale, all semitones
        QuantCase { 0, 1, 0, 2.7f, 2.7f }, QuantCase { 0, 4095, 0, 2.7f, 2.0f }, QuantCase { 0, 4095, 0, -2.7f, -2.0f },
        // the beat rule wins over a scale
        QuantCase { 3, 2741, 0, 0.3f, 0.25f }));

TEST (ParameterValueObject, SetValueFlushesTinyValuesAndAnnouncesOnlyChanges)
{
    ParameterValueObject vo;
    CountingListener listener;
    vo.add_PVO_Listener (&listener);
    // Adding the same listener twice must register it once: one change gives one call, and a
    // single removal is enough.
    vo.add_PVO_Listener (&listener);

    vo.setValue (0.5f, true);
    EXPECT_EQ (listener.calls, 1);

    vo.setValue (0.5f, true);
    EXPECT_EQ (listener.calls, 1) << "the same value is not announced";

    vo.setValue (5.0e-9f, true);
    EXPECT_EQ (vo.value.load(), 0.0f);
    EXPECT_EQ (listener.calls, 2);

    vo.setValue (0.7f, false);
    EXPECT_EQ (listener.calls, 2);
    EXPECT_FLOAT_EQ (vo.value.load(), 0.7f);

    vo.remove_PVO_Listener (&listener);
    vo.setValue (0.1f, true);
    EXPECT_EQ (listener.calls, 2);
}

TEST (ParameterValueObject, BeatAndPitchChoicesSwitchEachOtherOff)
{
    ParameterValueObject vo;
    // unQProps keeps the unit to return to when quantisation ends; units is the one in force.
    vo.unQProps.units = "Hz";
    vo.units = "Hz";

    vo.setBeatQuant (BeatQuantizations::straight);
    EXPECT_EQ (vo.qType.load(), beatQuantized);
    EXPECT_EQ (vo.units, "meas");
    EXPECT_TRUE (vo.beatProps.enabled);
    EXPECT_EQ (vo.value.load(), 0.015625f) << "clamped into the beat range";

    vo.pitchProps.currentRange.start = -3.0f;
    vo.setPitchQuant (MusicalScales::major);
    EXPECT_EQ (vo.qType.load(), pitchQuantized);
    EXPECT_EQ (vo.QIndex.load(), 0);
    EXPECT_EQ (vo.units, "semis");
    EXPECT_EQ (vo.pitchProps.currentRange.start, -24.0f) << "a scale resets the pitch range";

    // The pitch index rests at 1 when pitch is switched off, whereas the beat index rests at 0.
    vo.setBeatQuant (BeatQuantizations::straight);
    EXPECT_EQ (vo.pitch_QIndex.load(), 1);

    vo.setBeatQuant (BeatQuantizations::none);
    EXPECT_EQ (vo.qType.load(), unquantized);
    EXPECT_EQ (vo.units, "Hz");

    vo.setBeatQuant (BeatQuantizations::triplets);
    vo.setBeatQuant (BeatQuantizations::allInts);
    EXPECT_TRUE (vo.integersOnly.load());
    EXPECT_EQ (vo.QIndex.load(), (int) BeatQuantizations::triplets) << "all ints only sets the integer flag";
    EXPECT_EQ (vo.qType.load(), beatQuantized);
}

TEST (ParameterValueObject, RealTimePointsStaySortedAndIgnoreRepeatedTimes)
{
    ParameterValueObject vo;
    vo.addRealTimePoint (5.0f, 5.0f);
    vo.addRealTimePoint (1.0f, 1.0f);
    vo.addRealTimePoint (3.0f, 3.0f);
    // The arguments are value, then time. Time 3 is taken, so the 9 is dropped and the earlier
    // point stays.
    vo.addRealTimePoint (9.0f, 3.0f);

    ASSERT_EQ (vo.realTimePoints.size(), 3);
    EXPECT_EQ (vo.realTimePoints[0].time, 1.0);
    EXPECT_EQ (vo.realTimePoints[1].time, 3.0);
    EXPECT_EQ (vo.realTimePoints[1].value, 3.0f);
    EXPECT_EQ (vo.realTimePoints[2].time, 5.0);
    EXPECT_EQ (vo.value.load(), 5.0f);
}

TEST (ParameterValueObject, ColourDimsTheOffOutlineUnlessAlphaIsKept)
{
    ParameterValueObject vo;
    vo.setColor (juce::Colours::red, false);
    EXPECT_EQ (vo.colour, juce::Colours::red);
    EXPECT_EQ (vo.iconStroke.colour.getAlpha(), 84);
    EXPECT_EQ (vo.onIconStroke.colour, juce::Colours::red);

    vo.setColor (juce::Colours::red, true);
    EXPECT_EQ (vo.iconStroke.colour, juce::Colours::red);

    vo.icon.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    auto drawable = vo.getIcon();
    // Stops the test on a null icon, since the next check dereferences it.
    ASSERT_NE (drawable, nullptr);
    EXPECT_EQ (drawable->getStrokeType().getStrokeThickness(), 1.75f);
}
}   // namespace parameter_value_object_test
