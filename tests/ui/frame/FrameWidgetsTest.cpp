/*
 * Checks the small widgets around the editor: the colour panel, preset quick launch, metronome,
 * CPU meter, notification box and hover tooltip. Where it can, a test calls a static function with
 * plain numbers, then drives a real widget by calling its timer or click method itself instead of
 * waiting. The metronome and the quick launch row also pass values through the plugin and its
 * shared play head. The tooltip tests at the end use real windows on the display, and the last one
 * moves the real pointer, so it depends on the message loop and on time limits.
 */
#include "FrameTestHelpers.h"
#include "ui/frame/CPU_Monitor.h"
#include "ui/frame/ColorShifter.h"
#include "ui/frame/MetronomeWidget.h"
#include "ui/frame/NotificationScreen.h"
#include "ui/frame/PresetQuickLaunch.h"
#include "ui/style/HoverTooltip.h"
#include "../style/StyleTestHelpers.h"
#include "../../DisplayPointer.h"

using namespace frame_testing;
using control_testing::mouseEvent;

namespace frame_widgets_test
{
class FrameWidgets : public FrameTest
{
};

// Builds a play head position in quarter-note time. With hasPpq false the position is left unset,
// which is not the same as a position of 0.
juce::AudioPlayHead::PositionInfo position (double ppq, int numerator = 4, bool hasPpq = true, double bpm = 120.0)
{
    juce::AudioPlayHead::PositionInfo p;
    p.setBpm (bpm);
    p.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, 4 });
    if (hasPpq)
        p.setPpqPosition (ppq);
    return p;
}

TEST_F (FrameWidgets, ColourPanelRowsRangesAndClosingOnFocusLoss)
{
    juce::Component window;
    window.setBounds (0, 0, 300, 300);
    // A component needs a window on the desktop before it can take the keyboard focus, which this
    // test moves around.
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    juce::TextEditor elsewhere;
    window.addAndMakeVisible (elsewhere);
    elsewhere.setBounds (0, 200, 100, 20);

    // The panel deletes itself when its timer finds that the focus has left, so the test never
    // deletes it and watches it through a safe pointer.
    auto* shifter = new ColorShifter();
    juce::Component::SafePointer<ColorShifter> alive (shifter);
    window.addAndMakeVisible (shifter);
    shifter->setBounds (75, 0, 150, 150);
    shifter->grabKeyboardFocus();

    int row = 0;
    for (auto* s : { &shifter->hueSlider, &shifter->saturationSlider, &shifter->brightnessSlider })
        EXPECT_EQ (s->getBounds(), juce::Rectangle<int> (10, std::array { 27, 74, 122 }[(size_t) row++], 130, 15));

    const std::tuple<juce::Slider*, double, double> ranges[] = {
        { &shifter->hueSlider, 0.0, 1.0 }, { &shifter->saturationSlider, 0.1, 0.66 }, { &shifter->brightnessSlider, 0.05, 0.95 }
    };
    // Values far outside the range are pulled to its nearer end, so -5 and 5 read back as the two
    // limits.
    for (auto [s, lo, hi] : ranges)
    {
        s->setValue (-5.0);
        EXPECT_DOUBLE_EQ (s->getValue(), lo);
        s->setValue (5.0);
        EXPECT_DOUBLE_EQ (s->getValue(), hi);
    }

    shifter->timerCallback();
    ASSERT_NE (alive.getComponent(), nullptr) << "it keeps focus, so it stays";
    elsewhere.grabKeyboardFocus();
    // Whether the focus really moves depends on the display, so the direct tick is checked only if
    // it did. Focus on a child of the panel still counts as the panel's.
    if (juce::Component::getCurrentlyFocusedComponent() != shifter && ! shifter->isParentOf (juce::Component::getCurrentlyFocusedComponent()))
    {
        shifter->timerCallback();
        EXPECT_EQ (alive.getComponent(), nullptr);
    }
    // This returns at once if the panel has already gone; otherwise the panel's own timer has up
    // to a second to close it. The text editor is then the only child left.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return alive == nullptr; }, 1000));
    EXPECT_EQ (window.getNumChildComponents(), 1);
}

TEST_F (FrameWidgets, QuickLaunchSlotsByWidthAndClickZones)
{
    plugin.favorites = juce::StringArray { "Alpha", "", "Gamma" };
    {
        PresetQuickLaunch row (&plugin);
        EXPECT_EQ (row.buttons[0]->presetName, "Alpha");
        EXPECT_EQ (row.buttons[2]->presetName, "Gamma");
        EXPECT_TRUE (row.buttons[5]->presetName.isEmpty());

        // The counts fit one slot for each full 100 pixels, held between 4 and 10: 399 gives 3 and
        // is raised to 4, 999 gives 9, and 1200 gives 12 and is cut to 10.
        const std::pair<int, int> widths[] = { { 399, 4 }, { 400, 4 }, { 999, 9 }, { 1200, 10 } };
        for (auto [width, shown] : widths)
        {
            row.setSize (width, 35);
            int visible = 0;
            for (auto* b : row.buttons)
                visible += b->isVisible() ? 1 : 0;
            EXPECT_EQ (visible, shown) << width;
        }

        auto& slot = *row.buttons[0];
        slot.setSize (150, 27);
        // In a slot 150 wide, a click at 125 loads the preset and one at 126 clears the slot.
        // Clearing loads nothing, so the list of loads stays at one entry.
        slot.clickAt (125);
        EXPECT_EQ (plugin.loads, juce::StringArray { "Alpha" });
        EXPECT_EQ (slot.presetName, "Alpha");
        slot.clickAt (126);
        EXPECT_TRUE (slot.presetName.isEmpty());
        EXPECT_EQ (plugin.loads.size(), 1);

        plugin.currentPreset = "Delta";
        // A click on an empty slot does not load; it takes the name of the current preset.
        slot.clickAt (10);
        EXPECT_EQ (slot.presetName, "Delta");
    }
    // The favourites are read after the row has gone. The list began with three entries and now
    // has one for each of the ten slots, and the untouched Gamma keeps its index.
    ASSERT_EQ (plugin.favorites.size(), 10);
    EXPECT_EQ (plugin.favorites[0], "Delta");
    EXPECT_EQ (plugin.favorites[2], "Gamma");
}

TEST_F (FrameWidgets, MetronomeTapsAndTypedTempos)
{
    // The tempo is 60000 divided by the interval in milliseconds, held between 20 and 300: 500
    // gives 120, 200 gives exactly 300, 60000 gives 1 and is raised to 20. An interval of 0 ends
    // at the upper limit.
    const std::pair<double, float> taps[] = { { 500.0, 120.0f }, { 200.0, 300.0f }, { 1900.0, 31.578947f }, { 0.0, 300.0f }, { 60000.0, 20.0f } };
    for (auto [interval, bpm] : taps)
        EXPECT_NEAR (MetronomeWidget::tempoForTapInterval (interval), bpm, 0.001f) << interval;

    MetronomeWidget widget;
    auto& head = plugin.sharedData->playHead;
    // The first tap only stores its time. The second, 500 ms later, requests 120 and sets the
    // start time back to 0, which means that no tap is waiting.
    widget.tapAt (1000.0);
    widget.tapAt (1500.0);
    EXPECT_DOUBLE_EQ (head.getRequestedTempo(), 120.0);
    EXPECT_EQ (widget.tapStartTime, 0.0);

    widget.tapAt (10000.0);
    widget.dropStaleTap (12500.0);
    EXPECT_EQ (widget.tapStartTime, 0.0) << "a tap older than 2000 ms is dropped";
    widget.tapAt (12500.0);
    EXPECT_EQ (widget.tapStartTime, 12500.0) << "the late tap arms again";
    // Measured from the tap at 12500 this is 200 ms, so 300. Had the tap at 10000 still counted,
    // the tap at 12500 would have ended that pair instead of starting a new one.
    widget.tapAt (12700.0);
    EXPECT_DOUBLE_EQ (head.getRequestedTempo(), 300.0);

    // Text without a number reads as 0 and is raised to 20, while infinity is cut to 300. NaN
    // passes through the limits unchanged, so the widget has to catch it before it makes a
    // request.
    const std::pair<const char*, float> typed[] = { { "15", 20.0f }, { "500", 300.0f }, { "98.6", 98.6f }, { "abc", 20.0f }, { "inf", 300.0f } };
    for (auto [text, bpm] : typed)
        EXPECT_FLOAT_EQ (MetronomeWidget::tempoForText (text), bpm) << text;
    EXPECT_TRUE (std::isnan (MetronomeWidget::tempoForText ("nan")));

    widget.tempoLabel.setText ("98.6", juce::sendNotificationSync);
    head.moveMarkers (64, 48000.0f);   // the audio thread applies it at its next block
    widget.timerCallback();
    // The label drops the fraction and does not round, since 98.6 would otherwise show as 99.
    EXPECT_EQ (widget.tempoLabel.getText(), "98");
    widget.tempoLabel.setText ("nan", juce::sendNotificationSync);
    EXPECT_EQ (head.getRequestedTempo(), 0.0) << "nan asks for nothing";
}

TEST_F (FrameWidgets, BeatCellsFillThroughTheBar)
{
    struct Case
    {
        juce::AudioPlayHead::PositionInfo where;
        int last;
    };
    // The cell is the whole beat modulo the beats in the bar: 7.5 in four gives 3, and 5.0 in
    // three gives 2. A result of -1 fills no cell, and it covers a negative position, a numerator
    // of 0 or less and a tempo of 0. A missing position counts as the first beat.
    const Case cases[] = {
        { position (7.5), 3 },
        { position (8.0), 0 },
        { position (0.0, 4, false), 0 },
        { position (-1.0), -1 },
        { position (2.0, 0), -1 },
        { position (2.0, -3), -1 },
        { position (2.0, 4, true, 0.0), -1 },
        { position (5.0, 3), 2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MetronomeDisplay::lastFilledCell (c.where), c.last);
}

TEST_F (FrameWidgets, CpuMeterRisesAtOnceAndFallsSlowly)
{
    float shown = CPU_Monitor::smooth (0.0f, 0.2f);
    shown = CPU_Monitor::smooth (shown, 0.8f);
    EXPECT_FLOAT_EQ (shown, 0.8f);
    // A fall covers 5% of the distance to the new load at each step: 0.8 - 0.05 * 0.6 = 0.77, then
    // 0.77 - 0.05 * 0.57 = 0.7415.
    for (float expected : { 0.77f, 0.7415f, 0.714425f })
    {
        shown = CPU_Monitor::smooth (shown, 0.2f);
        EXPECT_NEAR (shown, expected, 1.0e-5f);
    }
    EXPECT_EQ (CPU_Monitor::smooth (0.3f, 5.0f), 1.0f);
    EXPECT_EQ (CPU_Monitor::smooth (0.3f, std::nanf ("")), 0.3f);

    CPU_Monitor meter (&plugin);
    meter.setSize (50, 15);
    plugin.cpuLoad = std::nanf ("");
    const auto image = style_testing::snapshot (meter);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto background = meter.findColour (10034);
    int others = 0;
    // With a NaN load no bar may be drawn, so the whole image must have the colour of its corner
    // pixel.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 50; ++x)
            others += data.getPixelColour (x, y) != data.getPixelColour (0, 0) ? 1 : 0;
    EXPECT_EQ (others, 0);
    EXPECT_EQ (data.getPixelColour (25, 7).getRed(), background.getRed());
}

TEST_F (FrameWidgets, NotificationBoxSizes)
{
    // The box is half the area in each direction, at most 210 x 90, and centred: at 1000 x 400 it
    // starts at (1000 - 210) / 2 = 395 and (400 - 90) / 2 = 155.
    EXPECT_EQ (NotificationScreen::boxFor (300, 120, 300, 120), juce::Rectangle<int> (75, 30, 150, 60));
    EXPECT_EQ (NotificationScreen::boxFor (1000, 400, 1000, 400), juce::Rectangle<int> (395, 155, 210, 90));

    NotificationScreen screen (&plugin);
    plugin.notificationText = "Working";
    screen.timerCallback();
    EXPECT_TRUE (screen.isVisible());
    EXPECT_EQ (screen.getMessageText(), " Working ..");
    plugin.notificationText.clear();
    screen.timerCallback();
    EXPECT_FALSE (screen.isVisible());
}

// A tooltip window exists only while the pointer is over a window that follows it: entering any
// child makes one, moving on inside keeps it, and leaving lets it go (off screen the pointer is
// never over a window, so every exit is a leave). Windows inside others, or closed under the
// pointer, share the one window and give it up with the last of them.
TEST_F (FrameWidgets, ATooltipWindowOnlyWhileThePointerIsOverOneOfOurWindows)
{
    juce::Component frame, child, popup;
    frame.setSize (200, 100);
    child.setBounds (10, 10, 50, 50);
    frame.addAndMakeVisible (child);
    popup.setSize (80, 80);
    HoverTooltip hover (frame);
    EXPECT_EQ (hover.getWindow(), nullptr);

    hover.mouseEnter (mouseEvent (child, { 5.0f, 5.0f }, { 5.0f, 5.0f }, {}));
    auto* window = hover.getWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (window->isOpaque());
    EXPECT_FALSE (window->getWantsKeyboardFocus());
    hover.mouseEnter (mouseEvent (frame, { 100.0f, 80.0f }, { 100.0f, 80.0f }, {}));
    EXPECT_EQ (hover.getWindow(), window);

    {
        HoverTooltip inner (popup);
        inner.mouseEnter (mouseEvent (popup, { 5.0f, 5.0f }, { 5.0f, 5.0f }, {}));
        EXPECT_EQ (inner.getWindow(), window) << "one window for all";
        // The point at x 250 lies outside the frame, which is 200 wide, so this tooltip lets go.
        // The window lives on because the inner one still holds it, and goes when the inner one is
        // destroyed at the end of the scope.
        hover.mouseExit (mouseEvent (frame, { 250.0f, 80.0f }, { 250.0f, 80.0f }, {}));
        EXPECT_EQ (hover.getWindow(), window) << "the pointer is still over the other window";
    }
    EXPECT_EQ (hover.getWindow(), nullptr) << "the other window closed under the pointer";

    hover.mouseEnter (mouseEvent (frame, { 100.0f, 80.0f }, { 100.0f, 80.0f }, {}));
    EXPECT_NE (hover.getWindow(), nullptr);
    hover.mouseExit (mouseEvent (frame, { 250.0f, 80.0f }, { 250.0f, 80.0f }, {}));
    EXPECT_EQ (hover.getWindow(), nullptr);
}

// A window minimised or unmapped under the pointer may hear of no leave: the windows' poll lets
// the tooltip window go, and the next move over the window, once it is back, makes it again.
TEST (TooltipOnDisplay, AWindowThatCannotBeSeenGivesUpTheTooltipWindow)
{
    juce::Component frame;
    frame.setBounds (0, 0, 200, 100);
    HoverTooltip hover (frame);
    frame.addToDesktop (0);
    frame.setVisible (true);
    testing_helpers::mapWindowOnDisplay (frame, true);
    // The poll has to see the window mapped before the pointer enters, so that the later unmapping
    // is a change it can notice.
    WindowMapWatcher::pollNow();
    const auto over = mouseEvent (frame, { 50.0f, 50.0f }, { 50.0f, 50.0f }, {});
    hover.mouseEnter (over);
    ASSERT_NE (hover.getWindow(), nullptr);

    testing_helpers::mapWindowOnDisplay (frame, false);
    EXPECT_NE (hover.getWindow(), nullptr) << "until the poll";
    WindowMapWatcher::pollNow();
    EXPECT_EQ (hover.getWindow(), nullptr);

    testing_helpers::mapWindowOnDisplay (frame, true);
    WindowMapWatcher::pollNow();
    hover.mouseMove (over);
    EXPECT_NE (hover.getWindow(), nullptr);
    frame.removeFromDesktop();
    WindowMapWatcher::pollNow();
    EXPECT_EQ (hover.getWindow(), nullptr) << "its window gone";
}

// The same on the display, where the window system says where the pointer went: a window
// entered makes the tooltip window, crossing from a child to its parent keeps it, leaving the
// window lets it go. Alone: beside other test processes' windows on the same display, the
// leave was at times not heard within seconds.
TEST (TooltipOnDisplay, TheTooltipWindowFollowsThePointer)
{
    // In the display's far corner, clear of the windows other tests put up at its origin, and
    // the pointer goes back where it was.
    const auto startedAt = juce::Desktop::getMousePosition();
    // The child covers 1410 to 1510 by 710 to 810 on the screen, so the second point is inside it,
    // the third is on the frame beside it and the first is outside both. The display must be large
    // enough to contain them.
    const juce::Point<int> away (1910, 1070), overChild (1450, 750), overFrame (1650, 850);
    testing_helpers::movePointerOnDisplay (away);
    juce::Component frame, child;
    frame.setBounds (1400, 700, 300, 200);
    child.setBounds (10, 10, 100, 100);
    frame.addAndMakeVisible (child);
    HoverTooltip hover (frame);
    frame.addToDesktop (0);
    frame.setVisible (true);
    testing_helpers::runMessageLoopFor (300);
    ASSERT_EQ (hover.getWindow(), nullptr);

    // Waits up to 3000 ms for the condition. After each failed check it wakes the window, so that
    // the message loop keeps having something to handle.
    const auto moveAndWaitFor = [&frame] (juce::Point<int> to, const std::function<bool()>& condition) {
        testing_helpers::movePointerOnDisplay (to);
        return testing_helpers::runMessageLoopUntil ([&] {
            if (condition())
                return true;
            testing_helpers::wakeWindowOnDisplay (frame);
            return false;
        }, 3000);
    };
    ASSERT_TRUE (moveAndWaitFor (overChild, [&] { return hover.getWindow() != nullptr; }));
    auto* window = hover.getWindow();
    // The argument false leaves children out, so this holds only once the pointer is over the
    // frame itself and the crossing has been handled.
    ASSERT_TRUE (moveAndWaitFor (overFrame, [&] { return frame.isMouseOver (false); }));
    EXPECT_EQ (hover.getWindow(), window);
    EXPECT_TRUE (moveAndWaitFor (away, [&] { return hover.getWindow() == nullptr; }));

    frame.removeFromDesktop();
    testing_helpers::movePointerOnDisplay (startedAt);
}
}   // namespace frame_widgets_test
