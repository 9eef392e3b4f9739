/*
 * Checks the AP_Layout header that surrounds a native editor: where its rows and added items sit,
 * what a disabled effect dims, which indicator state the timer picks and which controls the preset
 * switch shows. The tests set buttons and parameters directly, then call resized or timerCallback
 * themselves, so a result does not depend on when a notification or timer arrives. Expected
 * positions follow from the native size plus fixed margins.
 */
#include "ui/style/PresetsComboBox.h"
#include "FrameTestHelpers.h"
#include "ui/frame/PresetQuickLaunch.h"
#include "ui/modulation/ModToolbar.h"
#include "ui/style/TW_Button.h"
#include "../style/StyleTestHelpers.h"

using namespace frame_testing;

namespace header_test
{
class Header : public FrameTest
{
};

TEST_F (Header, TheRowsPushTheNativeEditorDown)
{
    struct Case
    {
        bool favorites, automation;
        int contentY;
    };
    // Without extra rows the content starts at 25. The favourites row ends at 25 + 35 = 60 and
    // moves it to 62; the automation toolbar ends at 29 + 45 = 74 and moves it to 78. With both on
    // the offsets do not add up: the toolbar's 78 decides.
    const Case cases[] = { { false, false, 25 }, { true, false, 62 }, { false, true, 78 }, { true, true, 78 } };
    for (const auto& c : cases)
    {
        AP_Layout header (nativeEditor (500, 300), &plugin);
        header.favoritesButton.setToggleState (c.favorites, juce::dontSendNotification);
        header.automationButton.setToggleState (c.automation, juce::dontSendNotification);
        // The buttons were switched without a notification, so the layout has to be run by hand.
        header.resized();
        const int W = header.getWidth();
        EXPECT_EQ (W, 508);
        EXPECT_EQ (header.content->getPosition(), juce::Point<int> (4, c.contentY));
        EXPECT_EQ (header.getHeight(), c.contentY + 300 + 4);
        EXPECT_EQ (header.quickLaunch->isVisible(), c.favorites);
        EXPECT_EQ (header.modToolbar->isVisible(), c.automation);
        if (c.favorites)
        {
            EXPECT_EQ (header.quickLaunch->getBounds(), juce::Rectangle<int> (4, 25, W - 8, 35));
        }
        if (c.automation)
        {
            EXPECT_EQ (header.modToolbar->getBounds(), juce::Rectangle<int> (4, 29, W - 8, 45));
        }
    }
}

TEST_F (Header, ASelfResizingEditorSnapsBackAndItemsSitEdgeToEdge)
{
    AP_Layout header (nativeEditor (500, 300), &plugin);
    header.content->setSize (200, 100);
    EXPECT_EQ (header.content->getBounds(), juce::Rectangle<int> (4, 25, 500, 300));

    // The test owns the items. They are declared after the header and so are deleted first, and a
    // JUCE component removes itself from its parent when it is deleted.
    juce::OwnedArray<juce::Component> items;
    // The items start 8 pixels right of the automation button's edge at 83 and follow without
    // gaps: 91, 101, 141, 153, 193. Each keeps its width, but its height of 5 becomes 21.
    int x = 91;
    for (int width : { 10, 40, 12, 40, 60 })
    {
        auto* item = items.add (new juce::Component());
        item->setSize (width, 5);
        header.addHeaderItem (item);
        EXPECT_FALSE (item->isVisible());
        EXPECT_EQ (item->getBounds(), juce::Rectangle<int> (x, 2, width, 21));
        x += width;
    }
    EXPECT_EQ (header.automationButton.getRight(), 83);
}

TEST_F (Header, ADisabledPluginDimsOnlyBelowTheTopRow)
{
    AP_Layout header (nativeEditor (300, 200), &plugin);
    const auto on = style_testing::snapshot (header);
    setEffective (plugin.enabledParam, 0.0f);
    const auto off = style_testing::snapshot (header);

    const juce::Image::BitmapData a (on, juce::Image::BitmapData::readOnly), b (off, juce::Image::BitmapData::readOnly);
    int changedAbove = 0, changedBelow = 0;
    for (int y = 0; y < on.getHeight(); ++y)
        for (int x = 0; x < on.getWidth(); ++x)
            if (a.getPixelColour (x, y) != b.getPixelColour (x, y))
                ++(y < 24 ? changedAbove : changedBelow);
    // Above y 24 only the Enabled switch's own drawing and its outline may change.
    EXPECT_LT (changedAbove, 30 * 30);
    // The native area has 300 x 200 = 60000 pixels, and more than 45000 of them must change. The
    // single point checked next lies in the top row, away from the switch.
    EXPECT_GT (changedBelow, 300 * 150);
    EXPECT_EQ (a.getPixelColour (200, 10), b.getPixelColour (200, 10));
}

TEST_F (Header, TheTimerRepaintsOnlyWhenTheDisplayStateChanges)
{
    AP_Layout header (nativeEditor (300, 200), &plugin);
    // A tick from the real timer between two steps would move the alternating state on and upset
    // the expected order.
    header.stopTimer();

    struct Step
    {
        float enabled, live;
        bool recording;
        int state;
    };
    // Each state can depend on the one before, so the order matters. Live wins over recording,
    // giving 2 and not 3, and disabled with Live on gives 1 and then 2 on the next tick.
    const Step steps[] = {
        { 1, 0, false, 0 },
        { 0, 0, false, 1 },
        { 0, 0, false, 1 },
        { 1, 0, true, 3 },
        { 1, 1, true, 2 },
        { 0, 1, false, 1 },
        { 0, 1, false, 2 },   // Live on while disabled: the two alternate
        { 1, 0, false, 0 },
    };
    for (const auto& s : steps)
    {
        setEffective (plugin.enabledParam, s.enabled);
        setEffective (plugin.liveParam, s.live);
        plugin.recordingAutomation = s.recording;
        header.timerCallback();
        EXPECT_EQ (header.getIndicatorState(), s.state) << s.enabled << s.live << s.recording;
    }
    plugin.recordingAutomation = false;
}

TEST_F (Header, PresetControlsFollowTheirSwitch)
{
    AP_Layout header (nativeEditor (300, 200), &plugin);
    for (bool show : { false, true })
    {
        header.setPresetControlsVisible (show);
        header.resized();
        for (auto* c : std::initializer_list<juce::Component*> { header.presetsCombo.get(), &header.nextPresetButton, &header.prevPresetButton,
                                                                 &header.browsePresetsButton, &header.savePresetButton, &header.refreshButton,
                                                                 &header.favoritesButton })
            EXPECT_EQ (c->isVisible(), show) << c->getName();
    }
    // This runs after the pass that shows the preset controls, so it proves that the switch does
    // not bring up the metronome.
    EXPECT_FALSE (header.metronome.isVisible());
}
}   // namespace header_test
