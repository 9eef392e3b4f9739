/*
 * Checks a DynamicControl tile on its own: collapsing and expanding on a click, removal by key,
 * drawing, focusing its chain and being built off the message thread. The Tile fixture keeps a
 * CollapsingRowUI, because a click changes a tile's width only inside one. click calls the tile's
 * handlers directly with one press and two releases, while the last test puts the row in a real
 * window and clicks through it. Width changes are animated, so waitForAnimation has to run before
 * a final width is read.
 */
#include "ui/frame/CollapsingRowUI.h"
#include "ui/frame/DynamicControl.h"
#include "../style/StyleTestHelpers.h"
#include "FrameTestHelpers.h"

#include <thread>

using namespace frame_testing;
using testing_helpers::runMessageLoopUntil;

namespace dynamic_control_test
{
class Tile : public ::testing::Test
{
protected:
    // The shared data can outlive one test, so the focused chain is reset to keep an earlier test
    // from deciding the result.
    void SetUp() override { sharedData->focusedEffectsHost = nullptr; }

    /** A press at `down` and its release at `up`, as the tile and its own listener both get it. */
    static void click (DynamicControl& tile, juce::Point<float> down, juce::Point<float> up)
    {
        const auto e = movedEvent (tile, up, down);
        tile.mouseDown (movedEvent (tile, down, down));
        // Both releases together must toggle once; a second toggle would undo the first and leave
        // the width as it was.
        tile.mouseUp (e);
        tile.mouseUp (e);
    }

    static bool waitForAnimation (DynamicControl& tile)
    {
        return runMessageLoopUntil ([&] { return ! tile.isAnimating(); }, 2000);
    }

    StyleSheet& sheet = StyleSheet::installIfMissing();
    juce::SharedResourcePointer<MySharedData> sharedData;
    CollapsingRowUI row;
};

TEST_F (Tile, AClickCollapsesOrExpandsOnlyInARow)
{
    struct Case
    {
        const char* what;
        bool inRow;
        int startWidth;
        juce::Point<float> down, up;
        int widthAfter;
    };
    const Case cases[] = {
        { "release 14 px away toggles", true, 200, { 2, 50 }, { 2, 64 }, 20 },
        { "14.4 px rounds to 14", true, 200, { 2, 50 }, { 2, 64.4f }, 20 },
        { "release 15 px away does not", true, 200, { 2, 50 }, { 2, 65 }, 200 },
        { "x 19 collapses", true, 200, { 19, 50 }, { 19, 50 }, 20 },
        { "x 20 does nothing", true, 200, { 20, 50 }, { 20, 50 }, 200 },
        { "collapsed tile expands wherever clicked", true, 20, { 5, 50 }, { 5, 50 }, 260 },
        { "outside a row nothing collapses", false, 200, { 5, 50 }, { 5, 50 }, 200 },
        { "outside a row nothing expands", false, 20, { 5, 50 }, { 5, 50 }, 20 },
    };

    juce::Component plainParent;
    for (const auto& c : cases)
    {
        auto tile = std::make_unique<DynamicControl> ("tile");
        (c.inRow ? static_cast<juce::Component&> (row) : plainParent).addAndMakeVisible (*tile);
        // Two sizes, so that a tile starting at 20 has 260 to expand to: widths under 50 do not
        // replace the remembered size. A start at 200 does replace it.
        tile->setBounds (30, 0, 260, 150);
        tile->setBounds (30, 0, c.startWidth, 150);

        click (*tile, c.down, c.up);
        ASSERT_TRUE (waitForAnimation (*tile)) << c.what;
        EXPECT_EQ (tile->getWidth(), c.widthAfter) << c.what;
        EXPECT_EQ (tile->getPosition(), juce::Point<int> (30, 0)) << c.what;
        EXPECT_EQ (tile->getHeight(), 150) << c.what;
    }
}

TEST_F (Tile, ACollapseTakesAHundredMilliseconds)
{
    DynamicControl tile ("tile");
    row.addAndMakeVisible (tile);
    tile.setBounds (0, 0, 200, 150);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    click (tile, { 19, 40 }, { 19, 40 });
    EXPECT_TRUE (tile.isAnimating());
    // The width is still above 100 right after the click, so it moves down from 200 over time and
    // does not jump to 20.
    EXPECT_GT (tile.getWidth(), 100);
    ASSERT_TRUE (waitForAnimation (tile));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_EQ (tile.getWidth(), 20);
    // Timer steps are coarse, so the limits are wide around the 100 ms: 80 ms below, and one
    // second times slowdown above.
    EXPECT_GE (elapsed, 80.0);
    EXPECT_LT (elapsed, 1000.0 * testing_helpers::slowdown);
    // The widths passed through while shrinking do not overwrite the width to expand to, even
    // while they are still above 50 px.
    EXPECT_EQ (tile.expandedSize.width, 200);
}

TEST_F (Tile, DeleteWithoutModifiersRemovesAndDeletesABareTile)
{
    struct Case
    {
        int key;
        juce::ModifierKeys mods;
        bool removed;
    };
    using M = juce::ModifierKeys;
    const Case cases[] = {
        { juce::KeyPress::deleteKey, M(), true },
        { juce::KeyPress::backspaceKey, M(), true },
        { juce::KeyPress::deleteKey, M (M::shiftModifier), false },
        { juce::KeyPress::deleteKey, M (M::ctrlModifier), false },
        { juce::KeyPress::backspaceKey, M (M::altModifier), false },
        { juce::KeyPress::backspaceKey, M (M::commandModifier), false },
        { 'd', M(), false },
    };

    juce::Component parent;
    for (const auto& c : cases)
    {
        // Made with new because the tile may delete itself, after which alive is asked and not the
        // tile. One that survives is freed by deleteAllChildren.
        auto* tile = new DynamicControl ("tile");
        parent.addAndMakeVisible (tile);
        juce::Component::SafePointer<DynamicControl> alive (tile);

        // keyPressed returns false even when it has removed the tile.
        EXPECT_FALSE (tile->keyPressed (juce::KeyPress (c.key, c.mods, 0), tile));
        EXPECT_EQ (alive == nullptr, c.removed) << c.key << " " << c.mods.getRawFlags();
        EXPECT_EQ (parent.getNumChildComponents(), c.removed ? 0 : 1);
        parent.deleteAllChildren();
    }

    // A key that a child passes up does not remove the tile.
    DynamicControl tile ("tile");
    juce::Component child;
    tile.addAndMakeVisible (child);
    EXPECT_FALSE (tile.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), &child));
}

TEST_F (Tile, BelowFiftyPixelsTheGripHidesAndTheExpandedSizeStays)
{
    DynamicControl tile ("tile");
    auto* grip = dynamic_cast<juce::ResizableCornerComponent*> (tile.getChildComponent (0));
    ASSERT_NE (grip, nullptr);

    tile.setSize (300, 150);
    EXPECT_TRUE (grip->isVisible());
    // The grip is 12 px square in the bottom right corner: 300 - 12 = 288 and 150 - 12 = 138.
    EXPECT_EQ (grip->getBounds(), juce::Rectangle<int> (288, 138, 12, 12));
    EXPECT_EQ (tile.expandedSize.width, 300);
    EXPECT_EQ (tile.expandedSize.height, 150);

    // One side under 50 px is enough, whichever it is.
    for (auto size : { juce::Point<int> (49, 150), juce::Point<int> (150, 49) })
    {
        tile.setSize (size.x, size.y);
        EXPECT_FALSE (grip->isVisible());
        EXPECT_EQ (tile.expandedSize.width, 300);
        EXPECT_EQ (tile.expandedSize.height, 150);
    }
}

TEST_F (Tile, ADisabledParentHalvesTheBodysSaturation)
{
    juce::Component parent;
    DynamicControl tile ("tile");
    parent.addAndMakeVisible (tile);
    parent.setSize (300, 200);
    // A strong colour gives the body saturation to lose. The check for more than 0.5 further down
    // also keeps the division away from a value near zero.
    parent.setColour (StyleSheet::widgetColourId, juce::Colours::orange);
    tile.setBounds (0, 0, 300, 200);

    const auto bodyPixel = [&] { return style_testing::snapshot (tile).getPixelAt (150, 150); };
    const auto enabled = bodyPixel();
    // The tile itself is not switched off: a JUCE component counts as disabled when its parent is.
    parent.setEnabled (false);
    const auto disabled = bodyPixel();

    ASSERT_GT (enabled.getSaturation(), 0.5f);
    EXPECT_NEAR (disabled.getSaturation() / enabled.getSaturation(), 0.5f, 0.08f);
    EXPECT_NEAR (disabled.getBrightness(), enabled.getBrightness(), 0.03f);
}

TEST_F (Tile, TheExpandedFaceShowsNamesTheCollapsedOneOnlyItsText)
{
    NamedControlsChain chain;
    chain.displayName = "Effects Host";
    juce::Component parent;
    DynamicControl tile ("tile", &chain);
    parent.addAndMakeVisible (tile);
    tile.setBounds (0, 0, 21, 150);
    const auto wide = style_testing::snapshot (tile);
    tile.setBounds (0, 0, 20, 150);
    const auto narrow = style_testing::snapshot (tile);

    // The 21-pixel face and the 20-pixel face differ in more than their last column: the
    // name is drawn in italics at the top only when expanded.
    int differing = 0;
    // The compared area, x 2 to 18 and y 4 to 18, lies inside both pictures, so the extra column
    // of the wider one plays no part.
    for (int y = 4; y < 19; ++y)
        for (int x = 2; x < 19; ++x)
            differing += wide.getPixelAt (x, y) != narrow.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (tile.getEffectsHost(), &chain);
    EXPECT_GT (differing, 0);
    EXPECT_EQ (tile.getTooltip(), "Dynamic Control\n select a control to view");
}

TEST_F (Tile, APressFocusesTheChain)
{
    NamedControlsChain chain;
    DynamicControl tile ("tile", &chain);
    tile.mouseDown (movedEvent (tile, { 5, 5 }, { 5, 5 }));
    EXPECT_EQ (chain.focusCalls, 1);
    EXPECT_EQ (sharedData->focusedEffectsHost.get(), &chain);

    // Without a chain a press has nothing to focus and must still return normally.
    DynamicControl bare ("bare");
    EXPECT_EQ (bare.getEffectsHost(), nullptr);
    bare.mouseDown (movedEvent (bare, { 5, 5 }, { 5, 5 }));
}

TEST_F (Tile, ANameOnlyTileBuiltOnAnExitingThreadFinishesOnTheMessageThread)
{
    std::unique_ptr<DynamicControl> tile;
    struct Builder : juce::Thread
    {
        Builder() : juce::Thread ("tile builder") {}
        void run() override
        {
            // Asked to exit before it asks for the lock, so it never gets it.
            signalThreadShouldExit();
            built.reset (new DynamicControl ("late"));
        }
        std::unique_ptr<DynamicControl> built;
    } builder;

    builder.startThread();
    // The tile is taken over after the thread has ended, so the two threads do not use built at
    // the same time.
    ASSERT_TRUE (builder.waitForThreadToExit (5000));
    tile = std::move (builder.built);
    ASSERT_NE (tile, nullptr);
    EXPECT_EQ (tile->getComponentID(), "late");
    // No size yet: part of the tile's setup has been put off. Running the posted messages finishes
    // it on this thread, with 400 by 100 px, keyboard focus and the cursor.
    EXPECT_EQ (tile->getWidth(), 0);

    ASSERT_TRUE (testing_helpers::runPostedMessages());
    EXPECT_EQ (tile->getBounds(), juce::Rectangle<int> (0, 0, 400, 100));
    EXPECT_TRUE (tile->getWantsKeyboardFocus());
    EXPECT_EQ (tile->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
}

TEST_F (Tile, RealClicksInARowCollapseAndExpandOnce)
{
    // Through the peer the tile hears each click twice, as itself and as its own listener.
    NamedControlsChain chain;
    juce::Component parent;
    parent.setSize (1200, 150);
    parent.addAndMakeVisible (row);
    row.setHost (&chain);
    row.rebuildRowItems();
    row.setBounds (0, 0, 100, 150);
    auto* container = dynamic_cast<DynamicControl*> (row.getItems()[1]);
    ASSERT_NE (container, nullptr);
    const int expandedWidth = container->getWidth();

    OnDesktop desktop (parent, { 30, 30, 1200, 150 });
    desktop.press (*container, { 5, 140 });
    desktop.release (*container, { 5, 140 });
    // One press focuses the chain twice, once for each time the tile hears it. The release arrives
    // twice as well, yet the tile must toggle once.
    EXPECT_EQ (chain.focusCalls, 2);
    ASSERT_TRUE (waitForAnimation (*container));
    EXPECT_EQ (container->getWidth(), 20);
    EXPECT_EQ (row.getItems()[2]->getX(), container->getRight() + 2);

    // The collapsed tile is 20 px wide, so x 10 is still on it, and the click brings back the
    // width it had before.
    desktop.press (*container, { 10, 70 });
    desktop.release (*container, { 10, 70 });
    ASSERT_TRUE (waitForAnimation (*container));
    EXPECT_EQ (container->getWidth(), expandedWidth);
}
}   // namespace dynamic_control_test
