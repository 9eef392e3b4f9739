#include "ControlTestHelpers.h"
#include "StyleTestHelpers.h"
#include "ui/style/CustomMenuItem.h"
#include "ui/style/TW_ComboBox.h"
#include "ui/style/TW_IconComboBox.h"

#include <gtest/gtest.h>

namespace
{
class Selectors : public ::testing::Test
{
protected:
    struct ChangeCounter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    StyleSheet& sheet = StyleSheet::installIfMissing();
};
}   // namespace

TEST_F (Selectors, IconSelectorSizeAndPainting)
{
    TW_IconComboBox box ("wave");
    box.addIconItem (sheet.gearIcon, 1);
    box.setSize (30, 17);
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
    const Case cases[] = { { 0, 0, 0 }, { 1, 0, 0 }, { 2, 1, 1 }, { 2, 1, 1 } };
    for (const auto& c : cases)
    {
        TW_IconComboBox::myMenuCallback (c.result, &box);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (box.selectedIndex, c.selected) << c.result;
        EXPECT_EQ (changes, c.changes) << c.result;
        EXPECT_EQ (counter.count, c.changes) << c.result;
    }
    TW_IconComboBox::myMenuCallback (2, nullptr);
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

TEST_F (Selectors, MenuItemsAreAlwaysOneSize)
{
    CustomMenuItem withText (&sheet.gearIcon, "Invert", 1), iconOnly (&sheet.gearIcon, "", 0);
    for (auto* item : { &withText, &iconOnly })
    {
        int w = 0, h = 0;
        item->getIdealSize (w, h);
        EXPECT_EQ (w, 100);
        EXPECT_EQ (h, 25);
    }
    EXPECT_TRUE (withText.ticked);
    EXPECT_FALSE (iconOnly.ticked);
}
