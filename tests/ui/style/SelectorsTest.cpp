/*
 * Checks the drop-down selectors and their menu entries: the size they settle on, when they paint,
 * and when they report a pick. Picks are made by calling the menu callback with a result, without
 * opening a menu. Change messages arrive through the message loop and the wave pictures come from
 * a render thread, so the tests let these run before they look at the outcome.
 */
#include "ControlTestHelpers.h"
#include "StyleTestHelpers.h"
#include "ui/style/CustomMenuItem.h"
#include "ui/style/TW_ComboBox.h"
#include "ui/style/TW_IconComboBox.h"
#include "ui/style/WaveformComboBox.h"
#include "../../parameters/WaveGeneratorWait.h"

#include <gtest/gtest.h>

namespace selectors_test
{
class Selectors : public ::testing::Test
{
protected:
    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    // Initialised with the fixture, and so before a test body creates its first widget.
    StyleSheet& sheet = StyleSheet::installIfMissing();
};

TEST_F (Selectors, IconSelectorSizeAndPainting)
{
    TW_IconComboBox box ("wave");
    box.addIconItem (sheet.gearIcon, 1);
    box.setSize (30, 17);
    // The height is held to half the width: 30 / 2 = 15, less than the 17 asked for.
    EXPECT_EQ (box.getHeight(), 15);
    EXPECT_FALSE (style_testing::isBlank (style_testing::snapshot (box)));
    box.setSize (9, 40);
    EXPECT_TRUE (style_testing::isBlank (style_testing::snapshot (box)));
}

TEST_F (Selectors, OnlyANewPickTellsTheOwner)
{
    TW_IconComboBox box ("wave");
    box.addIconItem (sheet.gearIcon, 1);
    box.addIconItem (sheet.gridIcon, 2);
    ChangeCounter counter;
    box.addChangeListener (&counter);
    int changes = 0;
    box.onChange = [&] { ++changes; };

    struct Case { int result; int selected; int changes; };
    // The rows build on each other, as they share one box. Dismissing (0) and picking the entry
    // already selected (1) report nothing; the first 2 moves the selection to index 1, and the
    // second 2 adds no further report.
    const Case cases[] = { { 0, 0, 0 }, { 1, 0, 0 }, { 2, 1, 1 }, { 2, 1, 1 } };
    for (const auto& c : cases)
    {
        TW_IconComboBox::myMenuCallback (c.result, &box);
        // A change message is delivered later by the message loop. Running it after each row makes
        // an unwanted message show up in the row that caused it.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (box.selectedIndex, c.selected) << c.result;
        EXPECT_EQ (changes, c.changes) << c.result;
        EXPECT_EQ (counter.count, c.changes) << c.result;
    }
    // JUCE passes null when the component is gone before its menu closes; the callback has to
    // return without touching it.
    TW_IconComboBox::myMenuCallback (2, nullptr);
    // The counter is declared after the box and destroyed before it, so it must be taken off the
    // listener list first.
    box.removeChangeListener (&counter);
}

TEST_F (Selectors, ComboBoxKeepsItsNameAsAHiddenCaption)
{
    TW_ComboBox box ("x");
    EXPECT_EQ (box.getName(), "TW combobox");
    EXPECT_EQ (box.nameLabel.getText(), "x");
    EXPECT_FALSE (box.nameLabel.isVisible());
    EXPECT_EQ (box.nameLabel.getParentComponent(), nullptr);
}

// Entries are 100 x 25 unless their text needs more room: then the text keeps its margin from
// the menu's right border.
TEST_F (Selectors, MenuItemsAre100WideUnlessTheirTextNeedsMore)
{
    CustomMenuItem withText (&sheet.gearIcon, "Invert", 1), iconOnly (&sheet.gearIcon, "", 0),
        colours (&sheet.colorsIcon, "Change Colors", 0), updates (&sheet.downloadIcon, "Get Updates", 0);
    for (auto* item : { &withText, &iconOnly, &colours, &updates })
    {
        int w = 0, h = 0;
        item->getIdealSize (w, h);
        EXPECT_EQ (h, 25) << item->text;
        // A square icon as wide as the entry is high comes before the text, so the text ends at h
        // plus its own width.
        const int textEnd = item->text.isEmpty() ? 0 : h + juce::Font().getStringWidth (item->text);
        EXPECT_GE (w, 100) << item->text;
        EXPECT_GE (w - textEnd, CustomMenuItem::rightMargin) << item->text;
        // One of two rules sets the width: the minimum of 100, or the text's end plus the margin.
        // Text 90 pixels wide ends at 25 + 90 = 115 and gives 115 + rightMargin.
        EXPECT_TRUE (w == 100 || w - textEnd == CustomMenuItem::rightMargin) << item->text;
    }
    int w = 0, h = 0;
    withText.getIdealSize (w, h);
    EXPECT_EQ (w, 100);
    colours.getIdealSize (w, h);
    EXPECT_GT (w, 100) << "the long entry grows";
    EXPECT_TRUE (withText.ticked);
    EXPECT_FALSE (iconOnly.ticked);
}

TEST_F (Selectors, WaveChooserDrawsTheGeneratorsTablesAndKeepsThemWithoutArea)
{
    WaveformComboBox box;
    EXPECT_EQ (box.getName(), "wave");
    // The first tables come from the generator's own render thread.
    ASSERT_TRUE (wave_testing::waitForHandOvers (box.generator, 1));
    box.setSize (30, 17);
    EXPECT_EQ (box.getHeight(), 15);
    ASSERT_EQ (box.icons.size(), 6);
    EXPECT_EQ (box.ids, juce::Array<int> ({ 1, 2, 3, 4, 5, 6 }));
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (box.icons[k]->getStrokeType().getStrokeThickness(), 3.0f) << k;
    EXPECT_EQ (box.icons[5]->getStrokeType().getStrokeThickness(), 1.5f);

    // The sine's picture starts at three quarters of its period, its trough, drawn downwards.
    juce::Path::Iterator it (box.icons[0]->getPath());
    ASSERT_TRUE (it.next());
    // In a box 15 high the path runs from about -15 to 15 around zero, and y grows downwards, so
    // the trough is at 15.
    EXPECT_NEAR (it.y1, 15.0f, 0.5f);
    EXPECT_NEAR (box.icons[0]->getPath().getBounds().getHeight(), 30.0f, 1.0f);

    // Without area a new render keeps the old pictures; with area it redraws them for the size.
    const auto widthOfFirst = [&box] { return box.icons[0]->getPath().getBounds().getWidth(); };
    // A picture is one pixel narrower than the box it was drawn for, so its width tells which size
    // was used: 29 for 30, 39 for 40.
    EXPECT_NEAR (widthOfFirst(), 29.0f, 0.5f);
    box.setSize (0, 0);
    box.generator.sendSynchronousChangeMessage();
    ASSERT_EQ (box.icons.size(), 6);
    EXPECT_NEAR (widthOfFirst(), 29.0f, 0.5f);
    box.setSize (40, 20);
    box.generator.sendSynchronousChangeMessage();
    ASSERT_EQ (box.icons.size(), 6);
    EXPECT_NEAR (widthOfFirst(), 39.0f, 0.5f);
}
}   // namespace selectors_test
