/*
 * Checks the text a slider's label shows for a parameter: its value in musical or physical units,
 * a picked value name, or the parameter's name. The tests set up the parameter first, then build a
 * slider on it and read the label's string. The last test also follows a change through the
 * message loop, where the value replaces the name until the label's timer fires.
 */
#include "ui/style/NameAndValueLabel.h"
#include "ControlTestHelpers.h"
#include "ui/style/TW_Slider.h"

#include <gtest/gtest.h>
#include <limits>

using namespace control_testing;

namespace name_and_value_label_test
{
class Caption : public ::testing::Test
{
protected:
    /** The caption's value text for a parameter whose effective value and display settings are given. */
    juce::String textFor (float value, const char* units, const char* format, int beat, juce::Range<float> fullRange = { -10000.0f, 10000.0f })
    {
        // The range decides part of the formatting, but the value below is written directly: 12000
        // lies outside the default range and still reads "12 kHz".
        MidiParam p ("Value", juce::NormalisableRange<float> (fullRange.getStart(), fullRange.getEnd()));
        auto& vo = *p.getValueObject();
        auto& props = vo.getActiveProps();
        props.units = units;
        p.valueStyle = format;
        vo.QIndex = beat;
        vo.value = value;
        TW_Slider slider (&p);
        return slider.label.getCurrentValueString();
    }

    StyleSheet& sheet = StyleSheet::installIfMissing();
};

TEST_F (Caption, ValuesReadMusically)
{
    struct Case { float value; const char* units; const char* format; int beat; const char* shown; };
    // With a beat index set, fractions become note lengths: 1/6 is 2/3 of 1/4, a triplet, and 3/8
    // is 1.5 times 1/4, dotted. With index 0 they stay decimal. The switch to seconds looks at the
    // unrounded value, so 999.9996 reads "1000 ms". The ratio is 1 / (1 - value), so 0.75 gives
    // 4.0 and 1 gives infinity. Texts without a unit keep their trailing space.
    const Case cases[] = {
        { 0.25f, "meas", "", 3, "1/4 " },
        { 1.0f / 6.0f, "meas", "", 3, "1/4 trip" },
        { 1.0f / 12.0f, "meas", "", 3, "1/8 trip" },
        { 3.0f / 8.0f, "meas", "", 3, "1/4 dot" },
        { 3.0f / 16.0f, "meas", "", 3, "1/8 dot" },
        { 0.75f, "meas", "", 3, "1/2 dot" },
        { 0.2f, "meas", "", 3, "1/5 " },
        { 2.0f, "meas", "", 3, "2 meas" },
        { -2.0f, "meas", "", 3, "-2 meas" },
        { -0.25f, "meas", "", 3, "-1/4 " },
        { 0.25f, "meas", "", 0, "0.25 meas" },
        { 1500.0f, "ms", "", 0, "1.5 s" },
        { 1000.0f, "ms", "", 0, "1 s" },
        { 999.9996f, "ms", "", 0, "1000 ms" },
        { 12000.0f, "Hz", "", 0, "12 kHz" },
        { 12.7f, "Hz", "", 0, "12 Hz" },
        { 2.96f, "Hz", "", 0, "3.0 Hz" },
        { 2.05f, "Hz", "", 0, "2 Hz" },
        { 0.005f, "Hz", "", 0, "0 Hz" },
        { 2.5f, "dB", "", 0, "2.5 dB" },
        { -0.5f, "", "", 0, "-0.50 " },
        { 0.75f, "", ":1", 0, "4.0:1 " },
        { 1.0f, "", ":1", 0, juce::CharPointer_UTF8 ("\xe2\x88\x9e:1 ") },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textFor (c.value, c.units, c.format, c.beat), juce::String (juce::CharPointer_UTF8 (c.shown))) << c.value << " " << c.units;

    // Over the range 0 to 127 semitones read as note names, with octave 60 / 12 - 1 = 4 for note
    // 60.
    EXPECT_EQ (textFor (60.0f, "semis", "", 0, { 0.0f, 127.0f }), "C4");
    EXPECT_EQ (textFor (0.0f, "semis", "", 0, { 0.0f, 127.0f }), "C-1");
}

TEST_F (Caption, ValueNamesShowOnlyThePickedName)
{
    struct Case { float value; const char* shown; };
    // The position among three names is cut off, not rounded: 0.99 * 2 = 1.98 still picks index 1,
    // and the last name needs the full 1.0.
    const Case cases[] = { { 0.0f, "Sine" }, { 0.5f, "Saw" }, { 0.99f, "Saw" }, { 1.0f, "Square" } };
    for (const auto& c : cases)
    {
        auto p = makeParam (c.value);
        p->valueNames = { "Sine", "Saw", "Square" };
        // A unit is set to prove that it is left out when names exist.
        p->getValueObject()->getActiveProps().units = "Hz";
        TW_Slider slider (p.get());
        EXPECT_EQ (slider.label.getCurrentValueString(), c.shown) << c.value;
    }
}

TEST_F (Caption, ANumberThatIsNotFiniteShowsNothing)
{
    for (auto v : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() })
        EXPECT_EQ (textFor (v, "Hz", "", 6), "") << v;
}

TEST_F (Caption, AValueChangeShowsTheValueThenTheNameReturns)
{
    auto p = makeParam (0.5f, "Cutoff");
    TW_Slider slider (p.get());
    // Puts the label into its resting state, whatever building the slider has started.
    slider.label.stopTimer();
    slider.label.setText ("Cutoff", juce::dontSendNotification);

    p->updateValue (0.25f, true, 0.0);
    // The change reaches the label through the message loop, and the value must still be up after
    // these 100 ms.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (slider.label.getText(), "0.25 ");
    EXPECT_TRUE (slider.label.isTimerRunning());

    // Calling the callback by hand stands in for waiting until the timer fires.
    slider.label.timerCallback();
    EXPECT_EQ (slider.label.getText(), "Cutoff");
}
}   // namespace name_and_value_label_test
