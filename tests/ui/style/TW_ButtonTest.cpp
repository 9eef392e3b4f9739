/*
 * Checks a parameter-bound button by sending it synthetic mouse events and by comparing snapshots
 * of what it paints. The tests build the parameter first and the button on top of it, then read
 * back the parameter's value, its gesture state or the pixels. Table rows get a new parameter
 * where the starting value matters, so one row can't influence the next.
 */
#include "ui/style/TW_Button.h"
#include "../../parameters/ParamTestHelpers.h"
#include "ControlTestHelpers.h"
#include "StyleTestHelpers.h"

#include <gtest/gtest.h>

using namespace control_testing;

namespace tw_button_test
{
class Button : public ::testing::Test
{
protected:
    // Press and release share one position, so the button sees a click without a drag. Both events
    // carry the same modifiers, which keeps a right click a right click on release.
    static void click (TW_Button& b, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        b.mouseDown (mouseEvent (b, { 10, 10 }, { 10, 10 }, mods));
        b.mouseUp (mouseEvent (b, { 10, 10 }, { 10, 10 }, mods));
    }

    StyleSheet& sheet = StyleSheet::installIfMissing();
};

// Modes 0 and 1 flip the value on the press and keep it after release, while mode 2 holds 1 only
// as long as the button is down. A start of 0.3 already counts as on, so the press takes it to 0,
// not 1.
TEST_F (Button, ClicksToggleOrHold)
{
    struct Case { const char* what; int mode; float start; float whileHeld; float afterRelease; };
    const Case cases[] = {
        { "toggle from 0", 0, 0.0f, 1.0f, 1.0f },
        { "toggle from 0.3", 0, 0.3f, 0.0f, 0.0f },
        { "toggle from 1", 1, 1.0f, 0.0f, 0.0f },
        { "momentary", 2, 0.0f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        auto p = makeParam (c.start);
        p->triggerMode = c.mode;
        TW_Button button (p.get());
        button.setSize (20, 20);
        button.mouseDown (mouseEvent (button, { 10, 10 }, { 10, 10 }));
        EXPECT_EQ (p->getValue(), c.whileHeld) << c.what;
        button.mouseUp (mouseEvent (button, { 10, 10 }, { 10, 10 }));
        EXPECT_EQ (p->getValue(), c.afterRelease) << c.what;
        EXPECT_FALSE (p->getValueObject()->isGestureOn()) << c.what;
    }
}

TEST_F (Button, APopupClickOpensTheLearnMenuAndChangesNothing)
{
    auto p = makeParam (0.0f);
    TW_Button button (p.get());
    button.setSize (20, 20);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    click (button, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (p->getValue(), 0.0f);
    EXPECT_EQ (clicks, 0);
    // True means a menu was open, so this proves the right click showed one, and it closes that
    // menu before the next click.
    EXPECT_NE (juce::PopupMenu::dismissAllActiveMenus(), false);
    // The left click does reach onClick, so the zero count above can't come from an unwired
    // callback.
    click (button);
    EXPECT_EQ (clicks, 1);
}

TEST_F (Button, ADestroyedButtonEndsItsGestureAndAGoneParameterLeavesAPlaceholder)
{
    param_test::HostProcessor host;
    param_test::HostRecorder recorder;
    host.addListener (&recorder);
    auto* p = host.registerParam (makeParam (0.0f).release());
    {
        // The scope ends with the mouse still down. No mouseUp arrives, so the one 'e' counted
        // below has to come from the button's destruction.
        TW_Button button (p);
        button.mouseDown (mouseEvent (button, { 1, 1 }, { 1, 1 }));
        EXPECT_EQ (recorder.count ('b'), 1);
    }
    EXPECT_EQ (recorder.count ('e'), 1);
    host.removeListener (&recorder);

    auto q = makeParam (0.0f);
    TW_Button button (q.get());
    q.reset();
    auto* placeholder = button.getMidiParam();
    ASSERT_NE (placeholder, nullptr);
    EXPECT_EQ (placeholder->getName (10), "button");
    EXPECT_EQ (button.getMidiParam(), placeholder);
}

TEST_F (Button, ConnectedEdgesSquareTheCorners)
{
    auto p = makeParam (1.0f);
    p->getValueObject()->colour = juce::Colours::orange;
    TW_Button button (p.get());
    button.setSize (40, 30);
    struct Case { int edges; bool cornerPainted; };
    // JUCE edge flags: 1 is left, 12 is top (4) plus bottom (8). Both touch the top-left corner,
    // so pixel (1, 1) gets painted there, while a rounded corner leaves it transparent.
    const Case cases[] = { { 0, false }, { 1, true }, { 12, true } };
    for (const auto& c : cases)
    {
        button.setConnectedEdges (c.edges);
        const auto image = style_testing::snapshot (button);
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha() != 0, c.cornerPainted) << c.edges;
    }

    button.setSize (9, 30);
    EXPECT_TRUE (style_testing::isBlank (style_testing::snapshot (button)));
}

TEST_F (Button, AlwaysOnDrawsTheOnColourWhateverItsValue)
{
    const auto topRows = [] (float value, bool alwaysOn) {
        auto p = makeParam (value);
        p->getValueObject()->colour = juce::Colours::orange;
        TW_Button button (p.get());
        button.setBounds (0, 0, 40, 30);
        if (alwaysOn)
            button.getProperties().set ("alwaysOn", false);
        // Above the caption, where only the background shows.
        return style_testing::snapshot (button).getClippedImage ({ 0, 0, 40, 5 });
    };
    EXPECT_TRUE (style_testing::samePixels (topRows (0.0f, true), topRows (1.0f, false)));
    // Without the property the two values must look different, otherwise the match above would
    // prove nothing.
    EXPECT_FALSE (style_testing::samePixels (topRows (0.0f, false), topRows (1.0f, false)));
}

TEST_F (Button, AMarkedOffSwitchTintsOnlyItsOffState)
{
    const auto image = [] (float value, bool marked) {
        auto p = makeParam (value, "Sync");
        p->getValueObject()->colour = juce::Colours::cornflowerblue;
        p->markedOff = marked;
        TW_Button button (p.get());
        button.setBounds (0, 0, 60, 30);
        return style_testing::snapshot (button);
    };
    EXPECT_FALSE (style_testing::samePixels (image (0.0f, true), image (0.0f, false)));
    EXPECT_TRUE (style_testing::samePixels (image (1.0f, true), image (1.0f, false)));
}
}   // namespace tw_button_test
