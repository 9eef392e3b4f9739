/*
 * Exercises TW_Slider by calling its mouse, text-entry and modulation handlers directly and
 * checking the normalised value that ends up in the bound MidiParam. Most tests follow one path:
 * build a parameter, bind a slider to it, size the slider, send a gesture, then read the parameter
 * instead of the slider. Size matters because the control's proportions decide how a press is
 * interpreted. The remaining tests cover host gesture notifications, pointer placement, parameter
 * lifetime and repainting.
 */
#include "ui/style/TW_Slider.h"
#include "../../parameters/ParamTestHelpers.h"
#include "ControlTestHelpers.h"
#include "StyleTestHelpers.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace control_testing;

namespace tw_slider_test
{
class SliderInput : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so this initialiser runs before every body
    // and a style sheet exists before any slider is constructed. The SliderModulation test has no
    // fixture and has to make the same call itself.
    StyleSheet& sheet = StyleSheet::installIfMissing();
};

TEST_F (SliderInput, DragsFollowTheShapeOfTheControl)
{
    // offset is the movement away from down, not an end point, and y grows downwards, so { 0, -150
    // } is an upward drag.
    struct Case { const char* what; int w, h; bool forceKnob; float start; juce::Point<float> down, offset; juce::ModifierKeys mods; float expected; };
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    // A square control turns as a knob, where 300 pixels cover the full range: 150 up adds 0.5,
    // and shift cuts that to a tenth, 0.05. Right and up both raise the value, so 40 right and 40
    // down cancel out. An elongated control takes its value from the press position: 50 / 200 =
    // 0.25 across, and 1 - 150 / 200 = 0.25 for the upright one, whose zero is at the bottom.
    const Case cases[] = {
        { "knob up 150", 60, 60, false, 0.2f, { 30, 30 }, { 0, -150 }, left, 0.7f },
        { "knob up 150 with shift", 60, 60, false, 0.2f, { 30, 30 }, { 0, -150 }, shift, 0.25f },
        { "knob right 300", 60, 60, false, 0.0f, { 30, 30 }, { 300, 0 }, left, 1.0f },
        { "knob right 400 stays at 1", 60, 60, false, 0.0f, { 30, 30 }, { 400, 0 }, left, 1.0f },
        { "knob right and down", 60, 60, false, 0.5f, { 30, 30 }, { 40, 40 }, left, 0.5f },
        { "bar jumps to the click", 200, 40, false, 0.0f, { 50, 20 }, { 0, 0 }, left, 0.25f },
        { "forced knob turns instead", 200, 40, true, 0.0f, { 50, 20 }, { 0, 0 }, left, 0.0f },
        { "vertical bar", 40, 200, false, 0.0f, { 20, 150 }, { 0, 0 }, left, 0.25f },
    };
    for (const auto& c : cases)
    {
        auto p = makeParam (c.start);
        TW_Slider slider (p.get());
        slider.forceKnob = c.forceKnob;
        slider.setSize (c.w, c.h);
        drag (slider, c.down, c.offset, c.mods);
        EXPECT_NEAR (p->getValue(), c.expected, 1.0e-4f) << c.what;
    }
}

TEST_F (SliderInput, AFaderAlwaysReadsTheVerticalPosition)
{
    auto p = makeParam (0.0f);
    TW_Slider slider (p.get());
    slider.style = 1;
    slider.setSize (200, 40);
    // The wide shape would otherwise read 190 / 200 = 0.95 from x; with style 1 the result comes
    // from y, 1 - 30 / 40 = 0.25.
    drag (slider, { 190, 30 }, { 0, 0 });
    EXPECT_NEAR (p->getValue(), 0.25f, 1.0e-4f);
}

TEST_F (SliderInput, ADragIsOneHostGestureAndTheDestroyedSliderEndsItsOwn)
{
    param_test::HostProcessor host;
    param_test::HostRecorder recorder;
    host.addListener (&recorder);
    // release() gives up the unique_ptr's ownership, so this test must not delete p itself.
    auto* p = host.registerParam (makeParam (0.2f).release());

    {
        TW_Slider slider (p);
        slider.setSize (60, 60);
        drag (slider, { 30, 30 }, { 0, -60 });
        EXPECT_EQ (recorder.count ('b'), 1);
        EXPECT_EQ (recorder.count ('e'), 1);

        // No mouseUp follows, so the second gesture is still open when the scope ends and only the
        // slider's destruction can send its 'e'.
        slider.mouseDown (mouseEvent (slider, { 30, 30 }, { 30, 30 }));
        slider.mouseDrag (mouseEvent (slider, { 30, 10 }, { 30, 30 }, juce::ModifierKeys::leftButtonModifier, true));
        EXPECT_EQ (recorder.count ('b'), 2);
    }
    EXPECT_EQ (recorder.count ('e'), 2) << "a slider destroyed mid-drag leaves the gesture open";
    EXPECT_FALSE (p->getValueObject()->isGestureOn());
    // Locals are destroyed in reverse order, so recorder goes before host; unregistering it here
    // keeps host from holding a dangling listener.
    host.removeListener (&recorder);
}

TEST_F (SliderInput, ThePointerReturnsToThePressPoint)
{
    juce::Component window;
    window.setBounds (100, 100, 200, 200);
    // Screen coordinates only mean something once the parent is on the desktop, and the final
    // check compares the real mouse position with the press point converted to global coordinates.
    window.addToDesktop (0);
    auto p = makeParam (0.2f);
    TW_Slider slider (p.get());
    window.addAndMakeVisible (slider);
    slider.setBounds (20, 20, 60, 60);

    drag (slider, { 30, 30 }, { 0, -100 });
    const auto pointer = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    EXPECT_EQ (pointer, slider.localPointToGlobal (juce::Point<int> (30, 30)));
    window.removeFromDesktop();
}

TEST_F (SliderInput, ASwitchTogglesOnClickAndIgnoresDrags)
{
    auto p = makeParam (0.0f);
    makeSwitch (*p);
    TW_Slider slider (p.get());
    slider.setSize (40, 40);

    drag (slider, { 20, 20 }, { 0, 0 });
    EXPECT_EQ (p->getValue(), 1.0f);
    // Sent after the click has completed, this long upward movement must neither toggle the switch
    // back nor otherwise change it.
    slider.mouseDrag (mouseEvent (slider, { 20, -200 }, { 20, 20 }, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_EQ (p->getValue(), 1.0f);
    drag (slider, { 20, 20 }, { 0, 0 });
    EXPECT_EQ (p->getValue(), 0.0f);
}

TEST_F (SliderInput, DoubleClickReturnsToTheSkewedDefault)
{
    auto p = std::make_unique<MidiParam> ("Drive", juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 0.5f));
    p->getValueObject()->getActiveProps().defaultValue = 0.5f;
    // Starts the value away from its default, so the double-click has a change to make.
    p->updateValue (0.1f, false, 0.0);
    TW_Slider slider (p.get());
    slider.setSize (60, 60);
    slider.mouseDoubleClick (mouseEvent (slider, { 30, 30 }, { 30, 30 }, juce::ModifierKeys::leftButtonModifier, false, 2));
    // The default of 0.5 is a value in the range, while getValue() is normalised: a skew of 0.5
    // maps it to 0.5 ^ 0.5, about 0.707.
    EXPECT_NEAR (p->getValue(), std::sqrt (0.5f), 1.0e-3f);
}

TEST_F (SliderInput, TypedEntries)
{
    struct Case { const char* text; float start; float expected; };
    // With the ":1" style, "4" lands on 0.75, which is 1 - 1/4. Malformed text such as "4a" keeps
    // the starting 0.1, whereas an empty entry or a lone minus sign sets 0.
    const Case cases[] = { { "4", 0.1f, 0.75f }, { "4a", 0.1f, 0.1f }, { "", 0.1f, 0.0f }, { "-", 0.1f, 0.0f } };
    for (const auto& c : cases)
    {
        auto p = makeParam (c.start);
        p->valueStyle = ":1";
        TW_Slider slider (p.get());
        juce::TextEditor editor;
        editor.setText (c.text);
        slider.editorHidden (&slider.label, editor);
        EXPECT_NEAR (p->getValue(), c.expected, 1.0e-4f) << "'" << c.text << "'";
    }
}

TEST_F (SliderInput, AnUnboundOrDeletedParameterLeavesTheSliderInert)
{
    auto p = makeParam (0.5f);
    TW_Slider slider (p.get());
    slider.setSize (60, 60);
    // The parameter dies while the slider still refers to it. From here getParam() has to yield
    // null, input has to be harmless, and painting must still produce something.
    p.reset();
    EXPECT_EQ (slider.getParam(), nullptr);
    drag (slider, { 30, 30 }, { 0, -100 });
    slider.mouseDoubleClick (mouseEvent (slider, { 30, 30 }, { 30, 30 }));
    EXPECT_FALSE (style_testing::isBlank (style_testing::snapshot (slider)));
}

TEST_F (SliderInput, RebindingFollowsTheNewParameter)
{
    auto a = makeParam (0.1f, "Alpha");
    auto b = makeParam (0.9f, "Beta");
    TW_Slider slider (a.get());
    slider.setMidiParam (b.get());
    EXPECT_EQ (slider.getName(), "Beta");
    EXPECT_EQ (slider.label.labelName, "Beta");
    slider.setSize (60, 60);
    // Dragging 30 down removes 30 / 300 = 0.1, taking the new parameter from 0.9 to 0.8 while the
    // old one must stay put.
    drag (slider, { 30, 30 }, { 0, 30 });
    EXPECT_NEAR (a->getValue(), 0.1f, 1.0e-6f);
    EXPECT_NEAR (b->getValue(), 0.8f, 1.0e-4f);
}
// A modulated knob turns without its own value changing, so the display's refresh looks at it;
// a knob whose modulation stands still (the modulator stopped, the transport at rest) is not
// drawn again, and it looks no more than its rate allows.
TEST (SliderModulation, RepaintsOnlyWhenTheModulationMoved)
{
    StyleSheet::installIfMissing();
    auto p = makeParam (0.5f);
    TW_Slider slider (p.get());
    slider.setBounds (0, 0, 60, 60);
    slider.setVisible (true);
    auto& recorder = testing_helpers::RepaintRecorder::on (slider);

    struct Case
    {
        float offset;
        double atSeconds;
        bool repaints;
    };
    // The rows share one slider and depend on their order, since each is judged against the last
    // look. The look at 3.01 comes only 0.01 s after the previous one and is skipped without
    // taking note of 0.3, which is why the same offset still repaints at 4.0.
    const Case cases[] = {
        { 0.0f, 1.0, false },   // never modulated
        { 0.2f, 2.0, true },
        { 0.2f, 3.0, false },   // modulated, standing still
        { 0.3f, 3.01, false },  // too soon after the last look
        { 0.3f, 4.0, true },
        { 0.0f, 5.0, true },    // back to the base value
    };
    for (const auto& c : cases)
    {
        p->getValueObject()->modOffset = c.offset;
        // Drops marks left by the setup or the previous row, so that only this poll is measured.
        recorder.marked.clear();
        slider.pollModulation (c.atSeconds);
        EXPECT_EQ (! recorder.marked.isEmpty(), c.repaints) << c.offset << " at " << c.atSeconds;
    }
}
}   // namespace tw_slider_test
