/*
 * Drives the parameter editing panel as a user would and checks what reaches the parameter: its
 * current range, its MIDI mappings and their fine flags. Thumb moves count only between a press
 * and a release on the panel, so the tests send mouseDown, the change and mouseUp in that order.
 * Changes outside a press must leave the parameter alone. Some notifications arrive
 * asynchronously, so several tests run the message loop before they compare. The last test removes
 * the parameter while its panel is still open.
 */
#include "ControlTestHelpers.h"
#include "StyleTestHelpers.h"
#include "ui/style/ParameterEditor.h"

#include <gtest/gtest.h>

using namespace control_testing;

namespace parameter_editor_test
{
class ParameterEditorTest : public ::testing::Test
{
protected:
    /** Moves the thumbs as a drag does: inside a press on the panel. */
    static void dragThumbs (ParameterEditor& editor, double lo, double hi)
    {
        editor.mouseDown (mouseEvent (editor, { 20, 20 }, { 20, 20 }));
        editor.rangeSlider.setMinAndMaxValues (lo, hi, juce::sendNotificationSync);
        editor.mouseUp (mouseEvent (editor, { 20, 20 }, { 20, 20 }));
    }

    static juce::Range<float> currentRange (MidiParam& p)
    {
        const auto& r = p.getValueObject()->getActiveProps().currentRange;
        return { r.start, r.end };
    }

    // The outer limits of the parameter, which narrowing the current range must not touch.
    static juce::Range<float> fullRange (MidiParam& p)
    {
        const auto& r = p.getValueObject()->getActiveProps().fullRange;
        return { r.start, r.end };
    }

    static void addController (MidiParam& p, int channel, int number)
    {
        p.mapMidiCommand (MidiMessageParsed ({}, juce::MidiMessage::controllerEvent (channel, number, 64), 0, 64.0f));
    }

    /** True when the row of the list shows text in green. */
    static bool rowIsGreen (const juce::Image& image, int row)
    {
        // Rows repeat every 22 px from y = 2, and the top 20 px of a row are scanned: row 1 covers
        // y = 24 to 43. The image height bounds the scan for rows beyond the picture.
        for (int y = 2 + 22 * row; y < 22 + 22 * row && y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Green has to lead both other channels by more than 50, so white or grey text
                // does not count.
                if (c.getGreen() > c.getRed() + 50 && c.getGreen() > c.getBlue() + 50)
                    return true;
            }
        return false;
    }

    StyleSheet& sheet = StyleSheet::installIfMissing();
};

TEST_F (ParameterEditorTest, ThumbsSetTheCurrentRangeInsideTheFullRange)
{
    struct Case
    {
        float start, end;
        double lo, hi;
        float expectedLo, expectedHi;
    };
    // The result keeps at least 1% of the full range between the ends, and the upper end stays at
    // least 10% above the start. Both at 0.5 give 0.5 to 0.51, and both at 1.0 push the lower end
    // down to 0.99 instead. From -24 to 24 the length is 48, so an upper thumb at -20 is raised to
    // -24 + 4.8 = -19.2.
    const Case cases[] = {
        { 0.0f, 1.0f, 0.5, 0.5, 0.5f, 0.51f },   // thumbs together
        { 0.0f, 1.0f, 1.0, 1.0, 0.99f, 1.0f },   // lower thumb at the right end
        { 0.0f, 1.0f, 0.0, 0.02, 0.0f, 0.1f },   // upper thumb near the left end
        { 0.0f, 1.0f, 0.2, 0.8, 0.2f, 0.8f },
        { 0.0f, 100.0f, 50.0, 50.0, 50.0f, 51.0f },
        { -24.0f, 24.0f, -24.0, -20.0, -24.0f, -19.2f },
    };
    for (const auto& c : cases)
    {
        MidiParam p ("Drive", juce::NormalisableRange<float> (c.start, c.end));
        ParameterEditor editor (&p);
        dragThumbs (editor, c.lo, c.hi);
        const auto range = currentRange (p);
        EXPECT_NEAR (range.getStart(), c.expectedLo, 1.0e-4f) << c.lo << " " << c.hi;
        EXPECT_NEAR (range.getEnd(), c.expectedHi, 1.0e-4f) << c.lo << " " << c.hi;
        // The full range stays, so the range can be widened again.
        EXPECT_EQ (fullRange (p), juce::Range<float> (c.start, c.end));
    }
}

TEST_F (ParameterEditorTest, DraggingTheLowerThumbPastTheUpperOneLeavesAHundredthBetween)
{
    MidiParam p ("Drive", juce::NormalisableRange<float> (0.0f, 1.0f));
    p.setCurrentRange (0.2f, 0.6f);
    ParameterEditor editor (&p);
    auto& slider = editor.rangeSlider;
    // Positions are asked from the slider, so the press lands on the lower thumb whatever the
    // layout.
    const juce::Point<float> lower ((float) slider.getPositionOfValue (0.2), 10.0f);
    const juce::Point<float> past ((float) slider.getPositionOfValue (0.9), 10.0f);

    // The panel hears a press on its slider as its own, as the component dispatch does.
    editor.mouseDown (mouseEvent (slider, lower, lower));
    slider.mouseDown (mouseEvent (slider, lower, lower));
    slider.mouseDrag (mouseEvent (slider, past, lower, juce::ModifierKeys::leftButtonModifier, true));
    slider.mouseUp (mouseEvent (slider, past, lower, juce::ModifierKeys::leftButtonModifier, true));
    // The panel gets the release after the slider has finished its drag, so the final thumb
    // positions are already in place.
    editor.mouseUp (mouseEvent (slider, past, lower));

    // The lower thumb pushes the upper one along, so both stand where the drag ended.
    EXPECT_NEAR (currentRange (p).getStart(), 0.9f, 0.02f);
    EXPECT_NEAR (currentRange (p).getLength(), 0.01f, 1.0e-4f);

    // The slider's own late announcement of the move, and a click elsewhere, change nothing more.
    const auto after = currentRange (p);
    // Gives the slider's asynchronous change message time to arrive after the press has ended.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    editor.mouseDown (mouseEvent (editor.learnButton, { 5, 5 }, { 5, 5 }));
    editor.mouseUp (mouseEvent (editor.learnButton, { 5, 5 }, { 5, 5 }));
    EXPECT_EQ (currentRange (p), after);
}

TEST_F (ParameterEditorTest, OpeningAndChangesNotMadeByHandLeaveTheParameterAlone)
{
    MidiParam p ("Drive", juce::NormalisableRange<float> (0.0f, 10.0f));
    p.setRange (2.0f, 6.0f);
    p.updateValue (0.5f, false, 0.0);
    const auto before = currentRange (p);
    const auto full = fullRange (p);
    const auto value = p.getValue();

    ParameterEditor editor (&p);
    // Lets notifications left over from building the panel arrive, since these must not write to
    // the parameter either.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (editor.rangeSlider.getMinValue(), 2.0);
    EXPECT_EQ (editor.rangeSlider.getMaxValue(), 6.0);
    // The same call as in dragThumbs but without a press around it, so the new thumb positions
    // must not become the range.
    editor.rangeSlider.setMinAndMaxValues (1.0, 3.0, juce::sendNotificationSync);

    EXPECT_EQ (currentRange (p), before);
    EXPECT_EQ (fullRange (p), full);
    EXPECT_EQ (p.getValue(), value);
}

TEST_F (ParameterEditorTest, FineSwitchesEveryMappingOfOneController)
{
    MidiParam p ("Drive", juce::NormalisableRange<float> (0.0f, 1.0f));
    addController (p, 1, 7);
    addController (p, 1, 8);
    addController (p, 2, 7);
    // The note shares number 7 with two controllers, which shows that the number alone doesn't
    // make it switch with them.
    p.mapMidiCommand (MidiMessageParsed ({}, juce::MidiMessage::noteOn (1, 7, 1.0f), 0, 1.0f));
    ParameterEditor editor (&p);
    auto& list = editor.midiMapUI;

    struct Case
    {
        float y;
        bool fine[4];
    };
    // The clicks build on one another, so each row lists the state after all clicks so far. The
    // row is (y - 2) / 22 cut to a whole number: 24 gives 1, 50 gives 2 and 5 gives 0, while 200
    // gives 9, where nothing is listed.
    const Case cases[] = {
        { 24.0f, { false, true, false, false } },    // row 1: controller 8 alone
        { 50.0f, { true, true, true, false } },      // row 2: controller 7 of channel 2, and with it channel 1's
        { 5.0f, { false, true, false, false } },     // row 0 switches both back
        { 200.0f, { false, true, false, false } },   // below the last row
    };
    for (const auto& c : cases)
    {
        list.mouseDown (mouseEvent (list, { 10.0f, c.y }, { 10.0f, c.y }));
        const auto image = style_testing::snapshot (list);
        const auto map = p.getMapNode();
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (p.getMessage (i).fine, c.fine[i]) << c.y << " " << i;
            // The map node holds the mappings in reverse order, so message i is child 3 - i.
            // Message, saved property and painted row must all agree.
            EXPECT_EQ ((bool) map.getChild (3 - i).getProperty ("fine"), c.fine[i]) << c.y << " " << i;
            EXPECT_EQ (rowIsGreen (image, i), c.fine[i]) << c.y << " " << i;
        }
    }
}

TEST_F (ParameterEditorTest, LearnMapsOnlyAPickedControllerOrNote)
{
    struct Case
    {
        juce::MidiMessage picked;
        int mapped;
    };
    // An empty message and a program change are refused, while a note-off is accepted as a note.
    const Case cases[] = {
        { juce::MidiMessage(), 0 },
        { juce::MidiMessage::programChange (1, 3), 0 },
        { juce::MidiMessage::controllerEvent (3, 7, 100), 1 },
        { juce::MidiMessage::noteOff (1, 60), 1 },
    };
    for (const auto& c : cases)
    {
        MidiParam p ("Drive", juce::NormalisableRange<float> (0.0f, 1.0f));
        ParameterEditor editor (&p);
        editor.midiMonitor.selectedMessage = c.picked;
        editor.learnButton.triggerClick();
        // triggerClick posts the click, so it takes effect when the message loop runs.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // Stops here on a wrong count, since getMessage (0) below needs a mapping to exist.
        ASSERT_EQ (p.getNumMessages(), c.mapped) << c.picked.getDescription();
        if (c.mapped > 0)
        {
            EXPECT_TRUE (p.getMessage (0).isEqualTo (c.picked));
        }
    }
}

TEST_F (ParameterEditorTest, AGoneParameterLeavesThePanelInert)
{
    auto p = makeParam (0.5f);
    addController (*p, 1, 7);
    ParameterEditor editor (p.get());
    // The panel outlives its parameter from here on, and every action below must cope with that: a
    // drag, learning a message, a click on the first row and painting the list.
    p.reset();
    dragThumbs (editor, 0.2, 0.4);
    editor.midiMonitor.selectedMessage = juce::MidiMessage::controllerEvent (1, 9, 1);
    editor.learnSelectedMessage();
    editor.midiMapUI.mouseDown (mouseEvent (editor.midiMapUI, { 5, 5 }, { 5, 5 }));
    // The list still paints something without its parameter.
    EXPECT_FALSE (style_testing::isBlank (style_testing::snapshot (editor.midiMapUI)));
}
}   // namespace parameter_editor_test
