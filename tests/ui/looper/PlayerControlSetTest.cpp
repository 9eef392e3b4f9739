/*
 * Checks the components that a sampler's effects chain builds for its player: single controls
 * asked for by id, the container that shows one of them at a time, and the default row of tiles. A
 * created control belongs to whoever asked for it, so the tests keep it in a smart pointer, hand
 * it to a container or collect the row in an owning array. Building a control can also change the
 * chain, since the effects rack adds slots to it. For that reason each test starts with a rig of
 * its own.
 */
#include "PlayerControlsRig.h"
#include "effectshost/EffectsRack.h"
#include "ui/frame/ControlsContainer.h"
#include "ui/looper/AudioNodeUI.h"
#include "ui/looper/CueControl.h"
#include "ui/looper/LoopRoller.h"
#include "ui/looper/SamplePlayerUI.h"
#include "ui/looper/SimpleHolder.h"
#include "ui/looper/SyncControl.h"
#include "ui/modulation/ADSR_ControlUI.h"
#include "ui/modulation/AutoModLayout.h"
#include "../style/StyleTestHelpers.h"

using namespace player_controls_testing;

namespace
{
// Each instantiation has the same plain function type, so the table of cases below can hold the
// expected class as a function pointer. A null component gives false.
template <typename T>
bool is (juce::Component* c)
{
    return dynamic_cast<T*> (c) != nullptr;
}

// Takes ownership of the raw pointers of a built row, so the tiles are deleted at the end of the
// scope even when a failed assertion leaves the test early.
struct Tiles
{
    explicit Tiles (juce::Array<juce::Component*> made) { items.addArray (made); }
    juce::OwnedArray<juce::Component> items;
};
}   // namespace

TEST (PlayerControlSet, EachIdBuildsItsControlWithItsNameAndSize)
{
    PlayerControls rig;
    auto& chain = rig.chain();
    ASSERT_EQ (chain.displayName, "Sampler 1");

    struct Case
    {
        int id;
        bool (*kind) (juce::Component*);
        juce::String name;
        int w, h;   // 0: as the component's own constructor sets
    };
    const Case cases[] = {
        { 0, is<AudioNodeUI>, "Sampler 1", 100, 100 },
        { 1, is<SamplePlayerUI>, "Transport", 300, 180 },
        { 2, is<SyncControl>, "Tempo & Key", 180, 150 },
        { 3, is<CueControl>, "Sampler Cues", 350, 150 },
        { 4, is<LoopRoller>, "Loop Roll", 350, 200 },
        { 5, is<EffectsRack>, "Effects Rack", 400, 200 },
        { 6, is<AutoModLayout>, "Automation", 0, 0 },
        { 7, is<ADSR_ControlUI>, "Envelope", 150, 200 },
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<juce::Component> control (chain.createCustomControl (c.id));
        ASSERT_NE (control, nullptr) << c.id;
        EXPECT_TRUE (c.kind (control.get())) << c.id;
        if (c.name.isNotEmpty())
        {
            EXPECT_EQ (control->getName(), c.name) << c.id;
        }
        if (c.w > 0)
        {
            EXPECT_EQ (control->getBounds(), juce::Rectangle<int> (0, 0, c.w, c.h)) << c.id;
        }
    }
    // The valid ids run from 0 to 7; these are the nearest ones outside on either side, and both
    // must give null.
    for (int id : { -1, 8 })
        EXPECT_EQ (std::unique_ptr<juce::Component> (chain.createCustomControl (id)), nullptr) << id;

    // Two requests give two components on the same player parameters.
    std::unique_ptr<juce::Component> a (chain.createCustomControl (4)), b (chain.createCustomControl (4));
    EXPECT_NE (a.get(), b.get());
    // Both sliders point at the very same parameter object, so the two rollers edit one value.
    EXPECT_EQ (dynamic_cast<LoopRoller&> (*a).lengthSlider.getParam(), dynamic_cast<LoopRoller&> (*b).lengthSlider.getParam());
}

// Whichever control a container was shown, the collapsed tile reads a name, never the
// fallback of a tile without one; a control without a name leaves the tile's name alone.
TEST (PlayerControlSet, ACollapsedContainerKeepsTheNameOfWhatItShows)
{
    PlayerControls rig;
    auto& chain = rig.chain();
    const auto entries = chain.getListOfControls();
    for (int i = 0; i < entries.size(); ++i)
    {
        // A fresh container for each entry, so a name cannot be left over from the entry before.
        ControlsContainer container (&chain);
        // The buttons follow the order of the list of controls, so button i shows entry i.
        container.buttonClicked (container.getControlButtons()[i]);
        ASSERT_NE (container.getViewedControl(), nullptr) << entries[i];
        const auto shown = container.getViewedControl()->getName();
        EXPECT_TRUE (shown.isNotEmpty()) << entries[i];
        EXPECT_EQ (container.getName(), shown) << entries[i];
        // Narrow enough to collapse the container; the tile must then still paint something.
        container.setSize (20, 150);
        EXPECT_FALSE (style_testing::isBlank (style_testing::snapshot (container))) << entries[i];
        EXPECT_NE (container.getName(), "dynamic item") << entries[i];
    }

    ControlsContainer container (&chain);
    // Button 2 shows "Tempo & Key", and that name must outlast the nameless component set next.
    container.buttonClicked (container.getControlButtons()[2]);
    container.setControlToView (new juce::Component());
    EXPECT_EQ (container.getName(), "Tempo & Key");
}

TEST (PlayerControlSet, TheDefaultRowHoldsStripTransportAContainerAndOneTilePerSlot)
{
    PlayerControls rig;
    auto& chain = rig.chain();
    // The counts must rise, because the same chain is used for both rounds and slots are only
    // added.
    for (int slots : { 1, 3 })
    {
        while (chain.getNumSlots() < slots)
            chain.addEffect();
        Tiles tiles (chain.buildUIArray());
        // Three fixed tiles come before the slots, so one slot gives 4 tiles and three slots give
        // 6.
        ASSERT_EQ (tiles.items.size(), slots + 3) << slots;

        auto* strip = dynamic_cast<SimpleHolder*> (tiles.items[0]);
        auto* transport = dynamic_cast<SimpleHolder*> (tiles.items[1]);
        ASSERT_NE (strip, nullptr);
        ASSERT_NE (transport, nullptr);
        EXPECT_TRUE (is<AudioNodeUI> (strip->getContent()));
        EXPECT_TRUE (is<SamplePlayerUI> (transport->getContent()));
        EXPECT_TRUE (is<ControlsContainer> (tiles.items[2]));

        // The holder takes its content's size and keeps a margin of 4 around it.
        EXPECT_EQ (transport->getBounds(), juce::Rectangle<int> (0, 0, 300, 180));
        // 300 - 2 * 4 = 292 and 180 - 2 * 4 = 172.
        EXPECT_EQ (transport->getContent()->getBounds(), juce::Rectangle<int> (4, 4, 292, 172));
        // The mixing tile keeps its own width of 100 whatever it is given.
        EXPECT_EQ (strip->getContent()->getBounds(), juce::Rectangle<int> (4, 4, 100, 92));
    }
}

TEST (PlayerControlSet, AnEffectsRackBringsTheChainToFourSlots)
{
    PlayerControls rig;
    auto& chain = rig.chain();
    // The starting count is checked before the rack exists, because creating the rack is what adds
    // the three slots.
    ASSERT_EQ (chain.getNumSlots(), 1);
    std::unique_ptr<juce::Component> rack (chain.createCustomControl (SamplePlayerEffectsHost::effectsRackControl));
    EXPECT_EQ (chain.getNumSlots(), 4);
    // The component ID is "Control" followed by the id the control was asked for, 5 for the rack.
    EXPECT_EQ (rack->getComponentID(), "Control5");

    // A container that is handed the rack shows it under the rack's name.
    ControlsContainer container (&chain);
    container.setControlToView (chain.createCustomControl (SamplePlayerEffectsHost::effectsRackControl));
    EXPECT_EQ (container.getName(), "Effects Rack");
    // Id 8 builds nothing, so the container is handed null and must keep the name it has.
    container.setControlToView (chain.createCustomControl (8));
    EXPECT_EQ (container.getName(), "Effects Rack");
}
