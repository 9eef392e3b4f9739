/*
 * Drives a CollapsingRowUI with chains of effects and checks which tiles it holds, where it lays
 * them out and what opens when a tile is dragged away. In the Row fixture, show hands the row a
 * chain, builds the tiles at once and sets a size. Drags go straight to the row's mouse handlers,
 * and tearOff turns the change in the global window lists into a short text. Those lists outlive a
 * test, so the fixture empties them before its chain is destroyed. Work that may finish later is
 * awaited by running the message loop.
 */
#include "effectshost/EffectRowUI.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginWindow.h"
#include "ui/frame/CollapsingRowUI.h"
#include "ui/frame/ControlsContainer.h"
#include "ui/style/SettingsWindow.h"
#include "FrameTestHelpers.h"
#include "../looper/PlayerControlsRig.h"

using namespace frame_testing;
using testing_helpers::runMessageLoopUntil;
using testing_helpers::runPostedMessages;

namespace collapsing_row_test
{
/** A chain whose row also holds a bare tile, which deletes itself on Delete. */
class ChainWithBareTile : public EffectsHost
{
public:
    juce::Array<juce::Component*> buildUIArray() override
    {
        auto items = EffectsHost::buildUIArray();
        auto* bare = new DynamicControl ("bare");
        bare->setSize (100, 100);
        // Index 2 comes after the mix tile and the controls container, so the bare tile takes the
        // place of slot 0's row and pushes that row to index 3.
        items.insert (2, bare);
        return items;
    }
};

class Row : public ::testing::Test
{
protected:
    Row()
    {
        // A new chain already has one slot. With this second one the row shows four tiles: mix,
        // controls, slot 0 at index 2 and slot 1 at index 3.
        chain.addEffect();
        parent.setSize (3000, 150);
        parent.addAndMakeVisible (row);
    }
    ~Row() override
    {
        deleteAll (activeSettingsWindows);
        PluginWindow::closeAll();
    }

    void show (EffectsHost& c)
    {
        // rebuildRowItems is called directly so that the tiles exist when show returns. The width
        // of 100 is a starting value: the row sets its own from its tiles.
        row.setHost (&c);
        row.rebuildRowItems();
        row.setBounds (0, 0, 100, 150);
    }

    /** A press on `item` at `down` released at `up`, both in the item's coordinates, as the row hears it. */
    void pressAndRelease (juce::Component& item, juce::Point<float> down, juce::Point<float> up)
    {
        // The events go to the row with the tile as their component; the tile's own handlers are
        // not called here. movedEvent takes the current position first and the press position
        // second.
        row.mouseDown (movedEvent (item, down, down));
        row.mouseDrag (movedEvent (item, up, down));
        row.mouseUp (movedEvent (item, up, down));
    }

    /** Presses a tile and lets go far below the window; says what opened. */
    std::string tearOff (juce::Component& tile, EffectsHost& shown)
    {
        const int settingsBefore = activeSettingsWindows.size(), pluginsBefore = activePluginWindows.size();
        pressAndRelease (tile, { 5, 5 }, { 5, 1000 });
        if (activePluginWindows.size() > pluginsBefore)
            return activeSettingsWindows.size() == settingsBefore ? "plug-in window" : "plug-in window and a copy";
        if (activeSettingsWindows.size() == settingsBefore)
            return "nothing";

        auto* window = activeSettingsWindows.getLast();
        if (window->title != "Control")
            return "a window titled " + window->title.toStdString();
        auto* content = window->content.get();
        if (dynamic_cast<EffectsHost::EffectsMixUI*> (content) != nullptr)
            return "mix tile";
        if (auto* container = dynamic_cast<ControlsContainer*> (content))
            return container->getEffectsHost() == &shown ? "controls container" : "another chain's controls container";
        if (auto* slotRow = dynamic_cast<EffectRowUI*> (content))
        {
            // The slot is matched by pointer, so a row made for another slot or another chain
            // gives a different text.
            for (int i = 0; i < shown.getNumSlots(); ++i)
                if (slotRow->getSlot() == shown.getSlot (i).get())
                    return "row of slot " + std::to_string (i);
            return "another chain's row";
        }
        return "something else";
    }

    // Members are built in this order and destroyed in reverse: the style sheet is there before
    // the first component, and the row goes before the parent and the chain it refers to.
    StyleSheet& sheet = StyleSheet::installIfMissing();
    NamedControlsChain chain { juce::StringArray { "Mixing", "Transport", "Cues" } };
    juce::Component parent;
    CollapsingRowUI row;
};

TEST_F (Row, APlainChainLaysOutItsTilesLeftToRight)
{
    show (chain);
    const auto items = row.getItems();
    ASSERT_EQ (items.size(), 4);
    EXPECT_NE (dynamic_cast<EffectsHost::EffectsMixUI*> (items[0]), nullptr);
    EXPECT_NE (dynamic_cast<ControlsContainer*> (items[1]), nullptr);
    EXPECT_NE (dynamic_cast<EffectRowUI*> (items[2]), nullptr);
    EXPECT_NE (dynamic_cast<EffectRowUI*> (items[3]), nullptr);

    EXPECT_EQ (items[0]->getPosition(), juce::Point<int> (2, 2));
    EXPECT_EQ (items[1]->getPosition(), juce::Point<int> (items[0]->getRight() + 4, 0));
    EXPECT_EQ (items[2]->getPosition(), juce::Point<int> (items[1]->getRight() + 2, 0));
    EXPECT_EQ (items[3]->getPosition(), juce::Point<int> (items[2]->getRight() + 2, 0));
    for (auto* item : items)
        EXPECT_EQ (item->getHeight(), 148);

    // The button has 14 px on both sides, and y 65 centres its 20 px in the row's 150: (150 - 20)
    // / 2.
    const auto add = row.getAddButton().getBounds();
    EXPECT_EQ (add, juce::Rectangle<int> (items[3]->getRight() + 14, 65, 20, 20));
    EXPECT_EQ (row.getWidth(), add.getRight() + 14);

    // Wider than its parent, the row leaves room for a scroll bar.
    parent.setSize (50, 150);
    row.resized();
    for (auto* item : row.getItems())
        EXPECT_EQ (item->getHeight(), 140);
}

TEST_F (Row, ACollapsedTileMovesTheOthersAndStaysCollapsedAcrossChains)
{
    show (chain);
    auto* slotRow = row.getItems()[2];
    // A known width first: shrinking from 250 to 20 must then move the next tile left by exactly
    // 230.
    slotRow->setSize (250, slotRow->getHeight());
    auto* last = row.getItems()[3];
    const int lastX = last->getX();

    slotRow->setSize (20, slotRow->getHeight());
    EXPECT_EQ (last->getX(), lastX - 230);
    // The width is kept in the chain's uiState under the tile's position in the row, so it is
    // still there after another chain has been shown.
    EXPECT_EQ ((int) chain.uiState["width2"], 20);

    NamedControlsChain other;
    show (other);
    EXPECT_EQ (row.getShownHost(), &other);
    show (chain);
    EXPECT_EQ (row.getItems()[2]->getWidth(), 20);
    EXPECT_EQ (row.getItems()[3]->getX(), row.getItems()[2]->getRight() + 2);
}

TEST_F (Row, TheAddButtonAddsOneSlotRowAndKeepsTheOtherTiles)
{
    show (chain);
    const auto before = row.getItems();
    row.buttonClicked (&row.getAddButton());
    ASSERT_TRUE (runPostedMessages());

    const auto after = row.getItems();
    EXPECT_EQ (chain.getNumSlots(), 3);
    ASSERT_EQ (after.size(), 5);
    // The same pointers mean that the old tiles were kept and not rebuilt. The new one comes last,
    // and its ID counts slots from zero.
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ (after[i], before[i]) << i;
    EXPECT_EQ (after[4]->getComponentID(), "Effect2");
    EXPECT_EQ (row.getAddButton().getX(), after[4]->getRight() + 14);
}

TEST_F (Row, TheRowFollowsItsChainsSlotCountOnly)
{
    show (chain);
    const auto before = row.getItems();

    // A plug-in loaded into a slot changes the chain, not its slot count: the tiles stay.
    auto* gain = loadGain (chain, 0);
    ASSERT_NE (gain, nullptr);
    ASSERT_TRUE (runPostedMessages());
    // Comparing the arrays compares tile pointers, so newly made tiles of the same kind would fail
    // here. The existing tile takes on the plug-in's name instead.
    EXPECT_EQ (row.getItems(), before);
    EXPECT_EQ (row.getItems()[2]->getName(), gain->getName());

    // A slot added elsewhere gets its tile.
    chain.addEffect();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return row.getItems().size() == 5; }));
}

TEST_F (Row, DeleteOnASlotRowUnloadsItsPlugInAndKeepsTheTile)
{
    show (chain);
    ASSERT_NE (loadGain (chain, 0), nullptr);
    auto* slotRow = dynamic_cast<EffectRowUI*> (row.getItems()[2]);
    ASSERT_NE (slotRow, nullptr);

    // Keyboard focus needs a component that is showing on the desktop. Without focus, or with Alt
    // held, Delete is passed on; plain Delete on the focused row is taken.
    OnDesktop desktop (parent, { 50, 50, 1200, 150 });
    EXPECT_FALSE (slotRow->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), slotRow)) << "not focused";
    slotRow->grabKeyboardFocus();
    ASSERT_TRUE (slotRow->hasKeyboardFocus (false));
    EXPECT_FALSE (slotRow->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::altModifier, 0), slotRow));
    EXPECT_TRUE (slotRow->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), slotRow));

    // The unloading may finish after keyPressed has returned, so it is awaited. The tile object
    // stays and goes back to the name of an empty slot.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return chain.getPlugin (0) == nullptr; }));
    EXPECT_EQ (row.getItems()[2], slotRow);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return slotRow->getName() == "Effect"; }));
}

TEST_F (Row, ATileThatDeletesItselfIsLetGoAtOnce)
{
    ChainWithBareTile withBare;
    show (withBare);
    ASSERT_EQ (row.getItems().size(), 4);
    auto* bare = dynamic_cast<DynamicControl*> (row.getItems()[2]);
    ASSERT_NE (bare, nullptr);
    ASSERT_EQ (bare->getName(), "bare");

    // The tile deletes itself inside this call, so bare dangles afterwards and the checks read the
    // row's fresh list instead.
    bare->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), bare);
    const auto items = row.getItems();
    ASSERT_EQ (items.size(), 3);
    EXPECT_EQ (items[2]->getX(), items[1]->getRight() + 2);

    // Laying out, saving and showing another chain never touch the deleted tile again.
    items[2]->setSize (180, items[2]->getHeight());
    show (chain);
    EXPECT_EQ (row.getItems().size(), 4);
}

TEST_F (Row, DraggingTheControlsContainerOutOfTheWindowOpensANewOne)
{
    show (chain);
    auto* container = row.getItems()[1];
    const float bottom = (float) container->getHeight();
    // Pressing 5 px above the bottom edge lets a short drag leave the tile: a release at bottom +
    // 10 is 15 px away and opens a window, one at bottom + 9 is 14 px away and does not. The last
    // case goes 300 px sideways but ends above the edge, so distance alone is not enough.
    const juce::Point<float> down (30.0f, bottom - 5.0f);

    struct Case
    {
        const char* what;
        juce::Point<float> up;
        int windowsOpened;
    };
    const Case cases[] = {
        { "15 px, outside", { 30.0f, bottom + 10.0f }, 1 },
        { "14 px, outside", { 30.0f, bottom + 9.0f }, 0 },
        { "far, inside", { 30.0f + 300.0f, bottom - 5.0f }, 0 },
    };
    for (const auto& c : cases)
    {
        const int before = activeSettingsWindows.size();
        pressAndRelease (*container, down, c.up);
        ASSERT_EQ (activeSettingsWindows.size(), before + c.windowsOpened) << c.what;
        if (c.windowsOpened == 0)
            continue;

        auto* window = activeSettingsWindows.getLast();
        EXPECT_EQ (window->title, "Control");
        EXPECT_TRUE (window->isOnDesktop());
        auto* copy = dynamic_cast<ControlsContainer*> (window->content.get());
        ASSERT_NE (copy, nullptr);
        EXPECT_NE (copy, container);
        EXPECT_EQ (copy->getEffectsHost(), &chain);
        EXPECT_EQ (copy->getControlButtons().size(), 3);
    }
    EXPECT_EQ (row.getItems()[1], container);

    // A drag that began on a button inside the tile opens nothing.
    const int before = activeSettingsWindows.size();
    auto* button = dynamic_cast<ControlsContainer*> (container)->getControlButtons()[0];
    pressAndRelease (*button, { 5, 5 }, { 5, 300 });
    EXPECT_EQ (activeSettingsWindows.size(), before);
}

TEST_F (Row, ReleasingAPressOnASlotRowOutsideOpensItsPlugInWindow)
{
    show (chain);
    auto* gain = loadGain (chain, 1);
    ASSERT_NE (gain, nullptr);
    auto* slotRow = row.getItems()[3];

    pressAndRelease (*slotRow, { 5, 5 }, { 5, 5 });
    EXPECT_TRUE (activePluginWindows.isEmpty()) << "released inside";

    const int settingsBefore = activeSettingsWindows.size();
    pressAndRelease (*slotRow, { 5, 5 }, { 5, 1000 });
    ASSERT_EQ (activePluginWindows.size(), 1);
    EXPECT_EQ (activePluginWindows[0]->getProcessor(), gain);
    EXPECT_TRUE (activePluginWindows[0]->isOnDesktop());
    EXPECT_EQ (activeSettingsWindows.size(), settingsBefore) << "no copy";

    // Again: the same window comes to the front.
    pressAndRelease (*slotRow, { 5, 5 }, { 5, 1000 });
    EXPECT_EQ (activePluginWindows.size(), 1);

    // An empty slot's row opens nothing.
    pressAndRelease (*row.getItems()[2], { 5, 5 }, { 5, 1000 });
    EXPECT_EQ (activePluginWindows.size(), 1);
}

/** What a press on each tile of the row opens when it is released far below the window: a
    new tile of some kind in a "Control" window, a plug-in window, or nothing. */
struct TearOffCase
{
    int position;
    std::string opens;
};

TEST_F (Row, EachTileOfAPlainChainTornOffOpensWhatItsPlaceSays)
{
    show (chain);
    ASSERT_NE (loadGain (chain, 1), nullptr);
    const TearOffCase cases[] = {
        { 0, "mix tile" },
        { 1, "controls container" },
        { 2, "nothing" },          // an empty slot's row has no plug-in window to open
        { 3, "plug-in window" },
    };
    for (const auto& c : cases)
    {
        ASSERT_LT (c.position, row.getItems().size());
        EXPECT_EQ (tearOff (*row.getItems()[c.position], chain), c.opens) << c.position;
    }

    // A place past the chain's slots has nothing to open.
    EXPECT_EQ (std::unique_ptr<juce::Component> (row.createTearOff (2 + chain.getNumSlots())), nullptr);
}

TEST_F (Row, EachTileOfALoopPlayersChainTornOffOpensWhatItsPlaceSays)
{
    player_controls_testing::PlayerControls rig;
    auto& playerChain = rig.chain();
    while (playerChain.getNumSlots() < 2)
        playerChain.addEffect();
    ASSERT_NE (loadGain (playerChain, 1), nullptr);
    show (playerChain);
    ASSERT_EQ (row.getItems().size(), 5);

    // The player's strips come first, so every place opens what the plain chain's does.
    const TearOffCase cases[] = {
        { 0, "mix tile" },             // the channel strip
        { 1, "controls container" },   // the transport strip
        { 2, "row of slot 0" },        // the controls container
        { 3, "nothing" },              // slot 0, empty
        { 4, "plug-in window" },       // slot 1, holding a plug-in
    };
    // A slot row answers for its own slot, so places 3 and 4 give slots 0 and 1. For the other
    // tiles the place counts: the controls container at place 2 opens the row of slot 2 - 2 = 0.
    for (const auto& c : cases)
        EXPECT_EQ (tearOff (*row.getItems()[c.position], playerChain), c.opens) << c.position;

    // rig is local and is destroyed before the fixture's destructor runs. The windows and tiles
    // that refer to its chain therefore have to go here, while that chain still exists.
    deleteAll (activeSettingsWindows);
    PluginWindow::closeAll();
    row.clearItems();
}

TEST_F (Row, ADeletedChainLeavesItsTilesHarmless)
{
    auto doomed = std::make_unique<NamedControlsChain>();
    show (*doomed);
    auto* slotRow = dynamic_cast<EffectRowUI*> (row.getItems()[2]);
    auto* container = dynamic_cast<ControlsContainer*> (row.getItems()[1]);
    ASSERT_NE (slotRow, nullptr);
    // The tiles do not keep the chain alive: once it is gone, their getEffectsHost gives null, and
    // a press or a button click must still return normally.
    doomed.reset();

    EXPECT_EQ (slotRow->getEffectsHost(), nullptr);
    EXPECT_EQ (container->getEffectsHost(), nullptr);
    slotRow->mouseDown (movedEvent (*slotRow, { 5, 5 }, { 5, 5 }));
    container->buttonClicked (container->getControlButtons()[0]);
    EXPECT_EQ (container->getViewedControl(), nullptr);

    // The row keeps its tiles until it is shown another chain; its add button does nothing.
    row.buttonClicked (&row.getAddButton());
    EXPECT_EQ (row.getItems().size(), 3);
    show (chain);
    EXPECT_EQ (row.getShownHost(), &chain);
    EXPECT_EQ (row.getItems().size(), 4);
}
}   // namespace collapsing_row_test
