/*
 * Checks the tiles a chain builds for its display, how their widths and viewed controls are stored
 * and brought back, and how a handle follows a chain. buildUIArray() returns a mix tile, a
 * container and then the slot rows, and the caller has to delete them. saveUIState() stores values
 * under keys ending in a tile's position in that array, and reloadUIState() applies them by the
 * same position, so both need the tiles in the order they were built.
 */
#include "effectshost/EffectRowUI.h"
#include "effectshost/EffectsReferencer.h"
#include "ui/frame/ControlsContainer.h"
#include "../ui/frame/FrameTestHelpers.h"

using namespace frame_testing;

namespace effects_host_ui_test
{
class ChainUI : public ::testing::Test
{
protected:
    /** Tiles owned by the test. */
    struct Tiles
    {
        explicit Tiles (juce::Array<juce::Component*> built) : items (built)
        {
            for (auto* c : built)
                owned.add (c);
        }
        juce::Array<juce::Component*> items;
        // Deletes the tiles at the end of the scope. The tests declare their Tiles after the
        // chain, so the tiles go before the chain they refer to.
        juce::OwnedArray<juce::Component> owned;
    };

    // Initialised with the fixture, so the style sheet is in place before a test body builds its
    // first tile.
    StyleSheet& sheet = StyleSheet::installIfMissing();
};

TEST_F (ChainUI, AChainOffersAMixTileAContainerAndOneRowPerSlot)
{
    EffectsHost chain;
    for (int i = 0; i < 3; ++i)
        chain.addEffect();

    Tiles tiles (chain.buildUIArray());
    // A new chain has one slot and three were added: mix tile, container and four rows make six.
    ASSERT_EQ (tiles.items.size(), 6);
    EXPECT_NE (dynamic_cast<EffectsHost::EffectsMixUI*> (tiles.items[0]), nullptr);
    auto* container = dynamic_cast<ControlsContainer*> (tiles.items[1]);
    ASSERT_NE (container, nullptr);
    EXPECT_EQ (container->getEffectsHost(), &chain);

    for (int i = 0; i < 4; ++i)
    {
        // Rows follow the two fixed tiles, so slot i is found at index i + 2.
        auto* row = dynamic_cast<EffectRowUI*> (tiles.items[i + 2]);
        ASSERT_NE (row, nullptr);
        EXPECT_EQ (row->getName(), "Effect");
        EXPECT_EQ (row->getComponentID(), "Effect" + juce::String (i));
        EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 0, 20, 150));
        EXPECT_EQ (row->expandedSize.width, 250);
        EXPECT_EQ (row->getSlot(), chain.getSlot (i).get());
        EXPECT_EQ (row->getEffectsHost(), &chain);
        EXPECT_EQ (row->getTooltip(), "Effect Control\nAdd an effect here");
    }

    // The tile is painted into a small image, which needs no window, and the centre pixel shows
    // its fill colour.
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);
    tiles.items[0]->setSize (10, 10);
    tiles.items[0]->paintEntireComponent (g, false);
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colours::green);
}

TEST_F (ChainUI, WidthsAndViewedControlsComeBackByPosition)
{
    NamedControlsChain chain;
    chain.addEffect();
    {
        Tiles tiles (chain.buildUIArray());
        // Index 3 is the row of slot 1, so its width is stored as width3. Position and height are
        // changed too, to show later that they are not restored.
        tiles.items[3]->setBounds (7, 9, 240, 120);
        dynamic_cast<ControlsContainer*> (tiles.items[1])->setControlToView (chain.createCustomControl (3));
        chain.saveUIState (tiles.items);
    }
    EXPECT_EQ ((int) chain.uiState["width3"], 240);
    EXPECT_EQ (chain.uiState["controlName1"].toString(), "Cues");
    // A row views no control, so no name is stored for it.
    EXPECT_FALSE (chain.uiState.hasProperty ("controlName3"));

    Tiles fresh (chain.buildUIArray());
    // Differs from the saved bounds in every value. After the reload only the width, 240, comes
    // from the stored state; 4, 6 and 150 stay as set here.
    fresh.items[3]->setBounds (4, 6, 20, 150);
    chain.reloadUIState (fresh.items);
    EXPECT_EQ (fresh.items[3]->getBounds(), juce::Rectangle<int> (4, 6, 240, 150));
    auto* container = dynamic_cast<ControlsContainer*> (fresh.items[1]);
    ASSERT_NE (container->getViewedControl(), nullptr);
    EXPECT_EQ (container->getName(), "Cues");
}

TEST_F (ChainUI, AStoredControlNameIsFoundIgnoringCaseOrEmptiesTheContainer)
{
    struct Case
    {
        const char* stored;
        const char* shown;   // null: emptied
    };
    const Case cases[] = { { "cUES", "Cues" }, { "Loop Roll", "Loop Roll" }, { "Gone", nullptr } };

    for (const auto& c : cases)
    {
        NamedControlsChain chain;
        chain.uiState.setProperty ("controlName1", c.stored, nullptr);
        Tiles tiles (chain.buildUIArray());
        auto* container = dynamic_cast<ControlsContainer*> (tiles.items[1]);
        // The container starts out with a control, so that a stored name with no match has
        // something to remove.
        container->setControlToView (chain.createCustomControl (0));
        chain.reloadUIState (tiles.items);
        if (c.shown == nullptr)
        {
            EXPECT_EQ (container->getViewedControl(), nullptr) << c.stored;
            // An emptied container goes back to its default name.
            EXPECT_EQ (container->getName(), "Control");
        }
        else
        {
            ASSERT_NE (container->getViewedControl(), nullptr) << c.stored;
            EXPECT_EQ (container->getName(), c.shown);
        }
    }

    // A plain chain offers nothing, so its containers are emptied; a null entry ends the reload.
    EffectsHost plain;
    plain.uiState.setProperty ("controlName1", "Mixing", nullptr);
    plain.uiState.setProperty ("width2", 90, nullptr);
    Tiles tiles (plain.buildUIArray());
    auto* container = dynamic_cast<ControlsContainer*> (tiles.items[1]);
    container->setControlToView (new NamedControl ("Mixing", 50));
    auto items = tiles.items;
    // The null stands in for the container at index 1, in a copy of the array. The reload stops
    // there, so the container keeps its control and the row at index 2 keeps its width of 20
    // although 90 is stored.
    items.set (1, nullptr);
    plain.reloadUIState (items);
    EXPECT_NE (container->getViewedControl(), nullptr);
    EXPECT_EQ (tiles.items[2]->getWidth(), 20);
    // With the full array both entries are reached: the container is emptied and the row becomes
    // 90 wide.
    plain.reloadUIState (tiles.items);
    EXPECT_EQ (container->getViewedControl(), nullptr);
    EXPECT_EQ (tiles.items[2]->getWidth(), 90);
}

TEST_F (ChainUI, AHandlePassesItsChainsChangesOnAndOutlivesIt)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    } counter;

    auto chain = std::make_unique<EffectsHost>();
    EffectsReferencer::Ptr handle = new EffectsReferencer (chain.get());
    EXPECT_EQ (handle->controlName.toString(), "dynamic item");
    handle->addChangeListener (&counter);
    // Messages from setting up are delivered first and the counter is then reset, so only the
    // changes sent below are counted.
    ASSERT_TRUE (testing_helpers::runPostedMessages());
    counter.calls = 0;

    chain->sendChangeMessage();
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return counter.calls == 1; }));

    // Locked, it stays on its chain.
    EffectsHost other;
    handle->locked = true;
    handle->setHost (&other);
    EXPECT_EQ (handle->getHost(), chain.get());
    handle->locked = false;
    handle->setHost (&other);
    EXPECT_EQ (handle->getHost(), &other);
    chain->sendChangeMessage();
    // Change messages arrive later, through the message loop. A short wait gives an unwanted one
    // the chance to show up before the count is checked.
    testing_helpers::runMessageLoopFor (50);
    EXPECT_EQ (counter.calls, 1) << "no longer listening to the first chain";

    other.sendChangeMessage();
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return counter.calls == 2; }));

    handle->setHost (chain.get());
    // The chain is destroyed while the handle still points at it; the handle must then report null
    // instead of keeping a dangling pointer.
    chain.reset();
    EXPECT_EQ (handle->getHost(), nullptr);
    handle->removeChangeListener (&counter);
    handle = nullptr;
}
}   // namespace effects_host_ui_test
