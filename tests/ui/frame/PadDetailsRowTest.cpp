/*
 * Checks PadDetailsRow, a strip that shows one effects chain at a time in a scrolling row. The
 * chain comes either from setEffectsHost or from the chain that last took focus, which the strip
 * picks up while the message loop runs unless its lock button is on. Tests of focus, drags and
 * plug-in loading therefore run the message loop until the result appears, while those of keys,
 * presses and layout call the strip and check at once. The focused chain lives in shared data and
 * is cleared around each test.
 */
#include "effectshost/EffectRowUI.h"
#include "effectshost/PluginEffect.h"
#include "ui/frame/PadDetailsRow.h"
#include "../style/StyleTestHelpers.h"
#include "FrameTestHelpers.h"

using namespace frame_testing;
using testing_helpers::runMessageLoopFor;
using testing_helpers::runMessageLoopUntil;

namespace pad_details_row_test
{
class DetailsRow : public ::testing::Test
{
protected:
    // The chains are locals of the tests, so one left focused would be a reference to a destroyed
    // object when the next strip reads it.
    void SetUp() override { sharedData->focusedEffectsHost = nullptr; }
    void TearDown() override { sharedData->focusedEffectsHost = nullptr; }

    StyleSheet& sheet = StyleSheet::installIfMissing();
    juce::SharedResourcePointer<MySharedData> sharedData;
};

TEST_F (DetailsRow, ItsIdFollowsTheShownChainsName)
{
    NamedControlsChain chain;
    PadDetailsRow strip;
    EXPECT_EQ (strip.getComponentID(), "Control8");
    EXPECT_EQ (strip.getName(), "details row ");
    EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (0, 0, 400, 120));
    EXPECT_EQ (strip.getEffectsHost(), nullptr);

    // Letters, digits and underscores survive and the rest is dropped: "A_b-9!" loses the dash and
    // the exclamation mark and gives A_b9, while a name of punctuation alone leaves just the
    // prefix.
    const std::pair<const char*, const char*> cases[] = {
        { "Effect Host 2", "PadDetailsRowEffectHost2" },
        { "A_b-9!", "PadDetailsRowA_b9" },
        { " .,;", "PadDetailsRow" },
    };
    for (const auto& [name, id] : cases)
    {
        chain.setName (name);
        // The same chain is passed each time under a new name, so the ID must be worked out again
        // even though the host has not changed.
        strip.setEffectsHost (&chain);
        EXPECT_EQ (strip.getComponentID(), id);
    }
    EXPECT_EQ (strip.getRow().getShownHost(), &chain);
    EXPECT_EQ (strip.getEffectsHost(), &chain);
    EXPECT_EQ (strip.getViewport().getViewedComponent(), &strip.getRow());
    // In the 400 by 120 strip the viewport ends at x 399 and y 119, one pixel short of both edges.
    // It starts at 22, clear of the lock button, which ends at 20.
    EXPECT_EQ (strip.getViewport().getBounds(), juce::Rectangle<int> (22, 2, 377, 117));
    EXPECT_EQ (strip.getLockButton().getBounds(), juce::Rectangle<int> (2, 4, 18, 18));
    EXPECT_EQ (strip.getRow().getHeight(), 117);

    // The corner grip never shows, whatever the size.
    strip.setSize (600, 200);
    for (auto* child : strip.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr)
        {
            EXPECT_FALSE (child->isVisible());
        }

    // Passing null does not empty the row; it keeps the chain it last showed.
    strip.setEffectsHost (nullptr);
    EXPECT_EQ (strip.getRow().getShownHost(), &chain);
}

TEST_F (DetailsRow, ItFollowsTheFocusedChainUnlessLocked)
{
    NamedControlsChain first, second, third;
    // Focused before the strip exists, so the strip must pick up the current chain when it is
    // constructed.
    first.focus();
    PadDetailsRow strip;
    EXPECT_EQ (strip.getRow().getShownHost(), &first);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    second.focus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return strip.getRow().getShownHost() == &second; }, 1000 * testing_helpers::slowdown));
    // The wait above allows a full second so that a slow switch fails here with a measured time;
    // the real limit is 250 ms, scaled by slowdown.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 250.0 * testing_helpers::slowdown);

    // The synchronous notification makes the lock effective before the third chain takes focus.
    strip.getLockButton().setToggleState (true, juce::sendNotificationSync);
    third.focus();
    // Nothing is expected to happen, so there is no condition to wait for; 300 ms is longer than
    // the 250 ms a switch may take.
    runMessageLoopFor (300);
    EXPECT_EQ (strip.getRow().getShownHost(), &second);

    // The change seen while locked is used up.
    strip.getLockButton().setToggleState (false, juce::sendNotificationSync);
    runMessageLoopFor (300);
    EXPECT_EQ (strip.getRow().getShownHost(), &second);

    // A new focus change after unlocking must be followed, which shows that only the change made
    // under the lock was lost.
    first.focus();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return strip.getRow().getShownHost() == &first; }, 1000 * testing_helpers::slowdown));
}

TEST_F (DetailsRow, EveryKeyIsUsedAndNoneRemovesIt)
{
    juce::Component parent;
    PadDetailsRow strip;
    parent.addAndMakeVisible (strip);
    // Delete and backspace are the keys most likely to remove an item. Returning true for each key
    // stops JUCE from offering it to the parent.
    for (int key : { (int) juce::KeyPress::deleteKey, (int) juce::KeyPress::backspaceKey, (int) 'a', (int) juce::KeyPress::escapeKey })
    {
        EXPECT_TRUE (strip.keyPressed (juce::KeyPress (key), &strip));
        EXPECT_EQ (strip.getParentComponent(), &parent);
    }
}

TEST_F (DetailsRow, ADragOfMoreThanTwentyPixelsOnItsSurfaceDragsIt)
{
    // The limit is strict: from y 40, a move to 60 is 20 pixels and starts nothing, while 61 is 21
    // and starts the drag.
    for (int distance : { 20, 21 })
    {
        PadDetailsRow strip;
        OnDesktop desktop (strip, { 40, 40, 400, 120 });
        desktop.press (strip, { 10, 40 });
        for (int y = 41; y <= 40 + distance; ++y)
            desktop.move (strip, { 10, y });

        EXPECT_EQ (strip.isDragAndDropActive(), distance > 20) << distance;
        if (distance > 20)
        {
            EXPECT_EQ (strip.getCurrentDragDescription().toString(), "component");
        }
        desktop.release (strip, { 10, 40 + distance });
        // The drag may end only once messages have run, so the test waits before the strip is
        // destroyed.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! strip.isDragAndDropActive(); }, 2000));
    }
}

TEST_F (DetailsRow, ADroppedPlugInLoadsIntoTheShownChain)
{
    EffectsHost chain;
    PadDetailsRow strip;
    strip.setEffectsHost (&chain);
    const auto identifier = gainDescription().createIdentifierString();
    using Details = juce::DragAndDropTarget::SourceDetails;

    // An unknown identifier must neither add a slot nor fill the empty one, whose description
    // keeps the uniqueId 0.
    strip.itemDropped (Details ("no such plug-in", nullptr, {}));
    EXPECT_EQ (chain.getNumSlots(), 1);
    EXPECT_EQ (chain.getSlot (0)->getDescription().uniqueId, 0);

    strip.itemDropped (Details (identifier, nullptr, {}));
    EXPECT_EQ (chain.getNumSlots(), 1);
    // Loading finishes later, on the message loop. The slot must be filled before the next drop,
    // or the chain would not be full.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return chain.getPlugin (0) != nullptr; }));

    // On a full chain the plug-in goes into a new slot, whose row appears.
    strip.itemDropped (Details (identifier, nullptr, {}));
    EXPECT_EQ (chain.getNumSlots(), 2);
    // Slot 0 has its row at index 2, so the new slot's row is the fourth item, at index 3.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return strip.getRow().getItems().size() == 4; }));
    EXPECT_NE (dynamic_cast<EffectRowUI*> (strip.getRow().getItems()[3]), nullptr);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return chain.getPlugin (1) != nullptr; }));
}

TEST_F (DetailsRow, APressBringsItToTheFrontWithoutFocusingAChain)
{
    NamedControlsChain chain;
    juce::Component parent, sibling;
    PadDetailsRow strip;
    parent.addAndMakeVisible (strip);
    parent.addAndMakeVisible (sibling);
    strip.setEffectsHost (&chain);

    strip.mouseDown (movedEvent (strip, { 10, 60 }, { 10, 60 }));
    // The strip was added first and so starts behind its sibling at index 0; index 1 of two is the
    // front.
    EXPECT_EQ (parent.getChildComponent (1), &strip);
    EXPECT_EQ (chain.focusCalls, 0);
}

#include "ProductHarness.h"

TEST_F (DetailsRow, ASnapshotShowsTheMasterChain)
{
    testing_helpers::ProductHarness harness;
    auto& master = harness.chain();
    ASSERT_EQ (master.displayName, "Effects Host");
    ASSERT_NE (loadGain (master, 0), nullptr);

    juce::Component editor;
    editor.setSize (1100, 180);
    PadDetailsRow strip;
    editor.addAndMakeVisible (strip);
    strip.setBounds (10, 10, 1080, 160);
    strip.setEffectsHost (&master);

    auto& row = strip.getRow();
    const auto items = row.getItems();
    ASSERT_EQ (items.size(), 6);
    // Setting the widths by hand also checks that the row moves the following items along when one
    // grows.
    items[2]->setSize (250, items[2]->getHeight());
    items[3]->setSize (250, items[3]->getHeight());

    const auto image = style_testing::snapshot (strip);
    EXPECT_EQ (image.getBounds(), strip.getLocalBounds());
    EXPECT_FALSE (style_testing::isBlank (image));

    // The expanded slot rows stand side by side, the collapsed ones follow, then the add button.
    EXPECT_EQ (items[2]->getName(), "Gain");
    EXPECT_EQ (items[3]->getX(), items[2]->getRight() + 2);
    EXPECT_EQ (items[4]->getWidth(), 20);
    EXPECT_EQ (row.getAddButton().getX(), items[5]->getRight() + 14);

    // Set VARNOCK_SNAPSHOT_DIR to keep the picture; VARNOCK_SHOW_MS shows it in a window.
    if (const auto dir = juce::SystemStats::getEnvironmentVariable ("VARNOCK_SNAPSHOT_DIR", {}); dir.isNotEmpty())
    {
        juce::File file (juce::File (dir).getChildFile ("details-row.png"));
        // FileOutputStream appends to an existing file, so an older picture has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    // Unset or non-numeric text reads as 0, so ordinary runs open no window and do not wait.
    if (const int ms = juce::SystemStats::getEnvironmentVariable ("VARNOCK_SHOW_MS", "0").getIntValue(); ms > 0)
    {
        OnDesktop desktop (editor, { 20, 20, 1100, 180 });
        runMessageLoopFor (ms);
    }
}
}   // namespace pad_details_row_test
