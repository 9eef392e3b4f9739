// The views of a chain: effect panels, the rack and the effect rows, by the numbers of their
// layouts, plus the snapshots and key events that show their behaviour.
#include "effectshost/EffectPanel.h"
#include "effectshost/EffectRowUI.h"
#include "effectshost/EffectsRack.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginMenu.h"
#include "../ui/frame/FrameTestHelpers.h"

using namespace frame_testing;

namespace chain_views_test
{
using testing_helpers::runMessageLoopUntil;

/** A plain 0..1 parameter of a hosted plug-in. */
struct FakeParameter : juce::AudioPluginInstance::HostedParameter
{
    explicit FakeParameter (int i) : index (i) {}
    juce::String getParameterID() const override { return "k" + juce::String (index); }
    float getValue() const override { return value; }
    // Stores the value as given: no clamping and no listener call.
    void setValue (float v) override { value = v; }
    float getDefaultValue() const override { return 0.5f; }
    juce::String getName (int) const override { return "Knob" + juce::String (index); }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String& t) const override { return t.getFloatValue(); }
    int index;
    float value = 0.5f;
};

/** An external plug-in of n plain parameters, hosted without a format. */
class FakeExternal : public testing_helpers::StubProcessor<juce::AudioPluginInstance>
{
public:
    explicit FakeExternal (int numParameters)
        : StubProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo()).withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
        // Each parameter goes to the base class, which owns it from here; indices run from 0, so
        // the IDs k0, k1 and so on stay unique.
        for (int i = 0; i < numParameters; ++i)
            addHostedParameter (std::make_unique<FakeParameter> (i));
    }
    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = getName();
        d.pluginFormatName = "VST3";
        d.category = "Fx";
        d.uniqueId = 77;
        d.fileOrIdentifier = "/fake/Fake.vst3";
    }
    const juce::String getName() const override { return "Fake"; }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};

/** An internal effect whose own editor has a set size. */
class SizedEditorGain : public GainProcessor
{
public:
    // Wider than the 450 pixels the row test expects, so that test also sees the editor's width
    // brought down to 410.
    juce::Component* createNativeUI() override { return nativeEditor (600, 300); }
};

// Gives each test its own chain, which starts with a single slot and, as a fixture member,
// outlives the views built in the test body.
class ChainViews : public ::testing::Test
{
protected:
    void SetUp() override { StyleSheet::installIfMissing(); }

    // Dereferences without a check, so the slot must exist; a slot without a plug-in still has its
    // PluginEffect, into which the tests install one.
    PluginEffect& effect (int slot = 0) { return *chain.getPluginRef (slot)->getEffect(); }

    // Calls paint directly, so children are left out; the image starts transparent, and alpha 0
    // then means that c drew nothing at that pixel.
    static juce::Image snapshotOf (juce::Component& c)
    {
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        c.paint (g);
        return image;
    }

    EffectsHost chain;
};

// Asks each knob's own flag, not whether its parents show, so it works for views that are on no
// desktop. The order is that of the array, which the tests compare too.
std::vector<juce::Rectangle<int>> visibleKnobs (const juce::OwnedArray<TW_Slider>& knobs)
{
    std::vector<juce::Rectangle<int>> result;
    for (auto* k : knobs)
        if (k->isVisible())
            result.push_back (k->getBounds());
    return result;
}

TEST_F (ChainViews, PanelLayoutsFollowItsSize)
{
    struct Case
    {
        int w, h;
        EffectPanel::Layout layout;
        std::vector<juce::Rectangle<int>> knobs;
    };
    // On a pad of w by h, the lower knob is w - 23 wide at y = h - 15 and the side knob h - 41
    // high: 100 x 200 gives 77, 185 and 159. The last case is one pixel lower than the third and
    // already compact, with a single square knob.
    const Case cases[] = {
        { 50, 200, EffectPanel::Layout::strip, { { 8, 36, 34, 50 }, { 8, 90, 34, 50 }, { 8, 145, 34, 50 } } },
        { 100, 200, EffectPanel::Layout::pad, { { 19, 185, 77, 15 }, { 0, 22, 15, 159 } } },
        { 150, 100, EffectPanel::Layout::pad, { { 19, 85, 127, 15 }, { 0, 22, 15, 59 } } },
        { 400, 150, EffectPanel::Layout::strip, {} },
        { 100, 99, EffectPanel::Layout::compact, { { 0, 15, 100, 100 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        // A new panel for each case, so no visibility carries over from the size before.
        EffectPanel panel (chain.getPluginRef (0));
        panel.setSize (c.w, c.h);
        EXPECT_EQ (EffectPanel::layoutFor (c.w, c.h), c.layout);
        EXPECT_EQ (visibleKnobs (panel.knobs), c.knobs);
        EXPECT_EQ (panel.pad.isVisible(), c.layout == EffectPanel::Layout::pad);
        if (c.layout == EffectPanel::Layout::pad)
        {
            EXPECT_EQ (panel.pad.getBounds(), juce::Rectangle<int> (19, 22, c.w - 23, c.h - 41));
        }
    }

    // The strip at 400 wide shows no knobs but three buttons side by side, at 4, 134 and 265; one
    // pixel stays free before the third.
    EffectPanel wide (chain.getPluginRef (0));
    wide.setSize (400, 150);
    EXPECT_EQ (wide.enableButton->getBounds(), juce::Rectangle<int> (4, 21, 130, 99));
    EXPECT_EQ (wide.browseButton.getBounds(), juce::Rectangle<int> (134, 21, 130, 99));
    EXPECT_EQ (wide.viewButton.getBounds(), juce::Rectangle<int> (265, 21, 130, 99));
}

TEST_F (ChainViews, PanelDrawsItsBackgroundFrom101AndTheDropOutlineWhileAKnownPluginHovers)
{
    EffectPanel panel (chain.getPluginRef (0));
    // Resizes the same panel each time, so a hover begun by itemDragEnter lasts across calls.
    const auto alphaAt = [&] (int w, int h, int x, int y) {
        panel.setSize (w, h);
        return snapshotOf (panel).getPixelAt (x, y).getAlpha();
    };
    EXPECT_EQ (alphaAt (40, 100, 20, 50), 0) << "no background at 100";
    EXPECT_GT (alphaAt (40, 101, 20, 50), 0) << "background at 101";

    juce::SharedResourcePointer<MySharedData> shared;
    const auto known = gainDescription().createIdentifierString();
    juce::DragAndDropTarget::SourceDetails hovering (known, nullptr, {});
    juce::DragAndDropTarget::SourceDetails stranger (juce::String ("VST3-Nothing-1-2"), nullptr, {});
    EXPECT_TRUE (panel.isInterestedInDragSource (hovering));
    EXPECT_FALSE (panel.isInterestedInDragSource (stranger));

    // At 200 high the panel is past the background's threshold, but this pixel by the left edge
    // stays clear, so alpha here can come only from the outline.
    EXPECT_EQ (alphaAt (100, 200, 1, 100), 0);
    panel.itemDragEnter (hovering);
    EXPECT_GT (alphaAt (100, 200, 1, 100), 0) << "outline while hovering";
    panel.itemDropped (hovering);
    EXPECT_EQ (alphaAt (100, 200, 1, 100), 0);
    EXPECT_EQ (chain.getSlot (0)->getDescription().uniqueId, GainProcessor::gainType) << "the drop loads it";
}

TEST_F (ChainViews, PanelButtonsFollowTheSlot)
{
    EffectPanel panel (chain.getPluginRef (0));
    panel.refreshUI();
    EXPECT_FALSE (panel.viewButton.isEnabled());
    EXPECT_EQ (panel.selector.getText(), "Effect");
    for (auto* k : panel.knobs)
        if (k->getParam() == nullptr)
        {
            EXPECT_EQ (k->getName(), "-");
        }

    ASSERT_NE (loadGain (chain, 0), nullptr);
    // The panel learns of the load through the message loop, so the checks wait for its view
    // button to come on.
    runMessageLoopUntil ([&] { return panel.viewButton.isEnabled(); });
    EXPECT_TRUE (panel.enableButton->isEnabled());
    EXPECT_EQ (panel.selector.getText(), chain.getPlugin (0)->getName());
}

TEST_F (ChainViews, RackShowsFourPanelsInEqualColumns)
{
    ASSERT_EQ (chain.getNumSlots(), 1);
    EffectsRack rack (&chain);
    EXPECT_EQ (chain.getNumSlots(), 4) << "a rack brings its chain to four slots";
    EXPECT_EQ (rack.getComponentID(), "Control5");

    struct Case
    {
        int w, h, panelWidth;
        EffectPanel::Layout layout;
    };
    // 401 / 4 rounds down to 100, so the spare pixel stays free at the right end.
    for (const auto& c : { Case { 400, 200, 100, EffectPanel::Layout::pad }, Case { 401, 200, 100, EffectPanel::Layout::pad },
                           Case { 400, 99, 100, EffectPanel::Layout::compact } })
    {
        rack.setSize (c.w, c.h);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (rack.panels[i]->getBounds(), juce::Rectangle<int> (i * 100, 0, c.panelWidth, c.h));
            EXPECT_EQ (EffectPanel::layoutFor (rack.panels[i]->getWidth(), rack.panels[i]->getHeight()), c.layout);
            EXPECT_EQ (rack.panels[i]->getSlot(), chain.getSlot (i).get());
        }
    }
}

TEST_F (ChainViews, RowLayoutsByWhatTheSlotHolds)
{
    // getEffectRowItem hands over a row that the caller must delete, hence the unique_ptr.
    std::unique_ptr<EffectRowUI> row (chain.getPluginRef (0)->getEffectRowItem());
    row->setSize (200, 150);
    // Without a plug-in the load button sits near the middle: (200 - 30) / 2 = 85 across, and 58
    // down, 2 above the exact centre.
    EXPECT_EQ (row->loadButton.getBounds(), juce::Rectangle<int> (85, 58, 30, 30));
    EXPECT_EQ (row->meter.getBounds(), juce::Rectangle<int> (185, 100, 10, 40));
    EXPECT_FALSE (row->viewButton.isVisible());
    EXPECT_FALSE (row->presets.isVisible());

    struct Case
    {
        int parameters;
        std::vector<juce::Point<int>> positions;
    };
    // Five parameters fill a row of three and wrap; thirty stop at ten knobs, in two rows of five.
    // Columns step by 50, the fifth by 55.
    const Case cases[] = {
        { 5, { { 25, 35 }, { 75, 35 }, { 125, 35 }, { 25, 95 }, { 75, 95 } } },
        { 30, { { 25, 35 }, { 75, 35 }, { 125, 35 }, { 175, 35 }, { 230, 35 }, { 25, 95 }, { 75, 95 }, { 125, 95 }, { 175, 95 }, { 230, 95 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameters);
        effect().installPlugin (std::make_unique<FakeExternal> (c.parameters));
        row->refreshUI();
        row->setSize (300, 150);
        std::vector<juce::Point<int>> shown;
        for (auto r : visibleKnobs (row->knobs))
        {
            shown.push_back (r.getPosition());
            EXPECT_EQ (r.getWidth(), 45);
            EXPECT_EQ (r.getHeight(), 35);
        }
        EXPECT_EQ (shown, c.positions);
        EXPECT_TRUE (row->viewButton.isVisible());
        EXPECT_EQ (row->loadButton.getBounds(), juce::Rectangle<int> (283, 2, 15, 15));
    }

    // At 50 wide both buttons go, though a plug-in is still in the slot.
    row->setSize (50, 150);
    EXPECT_FALSE (row->loadButton.isVisible());
    EXPECT_FALSE (row->viewButton.isVisible());
}

TEST_F (ChainViews, AnInternalEffectsEditorSizesItsRowAndGoesWithTheEffect)
{
    std::unique_ptr<EffectRowUI> row (chain.getPluginRef (0)->getEffectRowItem());
    effect().installPlugin (std::make_unique<SizedEditorGain>());
    row->refreshUI();

    ASSERT_NE (row->embeddedEditor, nullptr);
    // The row takes 450 x 320, and the editor gets what is left inside: 450 - 2 * 20 = 410 wide
    // and 320 - 22 - 8 = 290 high.
    EXPECT_EQ (row->getWidth(), 450);
    EXPECT_EQ (row->getHeight(), 320);
    EXPECT_EQ (row->embeddedEditor->getBounds(), juce::Rectangle<int> (20, 22, 410, 290));
    EXPECT_EQ (row->expandedSize.width, 450);
    EXPECT_TRUE (activeEffectRows.contains (row.get()));

    // Removing the effect takes its editor out of every row before the effect goes.
    effect().removePlugin();
    // No refreshUI comes between, so removePlugin itself has cleared the row before returning.
    EXPECT_EQ (row->embeddedEditor, nullptr);
    EXPECT_FALSE (activeEffectRows.contains (row.get()));
}

TEST_F (ChainViews, DeleteOnTheFocusedRowRemovesThePluginButNotWithCommand)
{
    std::unique_ptr<EffectRowUI> row (chain.getPluginRef (0)->getEffectRowItem());
    // Only a component on screen can take keyboard focus, and the window system may grant it
    // later, hence the wait below.
    OnDesktop desk (*row, { 0, 0, 300, 150 });
    ASSERT_NE (loadGain (chain, 0), nullptr);
    row->grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return row->hasKeyboardFocus (false); }));

    EXPECT_FALSE (row->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::commandModifier, 0), row.get()));
    // The condition is never true, so this runs the loop for the full 100 ms; a removal posted by
    // the key would get its chance to arrive before the check.
    runMessageLoopUntil ([] { return false; }, 100);
    EXPECT_NE (chain.getPlugin (0), nullptr);

    // Tests running side by side share the display, and another's window can take the focus
    // while the loop runs.
    row->grabKeyboardFocus();
    ASSERT_TRUE (runMessageLoopUntil ([&] { return row->hasKeyboardFocus (false); }));
    EXPECT_TRUE (row->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), row.get()));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return chain.getPlugin (0) == nullptr; }));
    EXPECT_FALSE (row->loadButton.getToggleState());
}

TEST_F (ChainViews, SortMethodIsSharedByBothMenusAndNothingLoadsFromCommands)
{
    // plugSortMethod is global, so the old value is put back at the end for the tests that follow.
    const int before = plugSortMethod;
    myMenuCallback (1002, chain.getSlot (0).get());
    EXPECT_EQ (plugSortMethod, juce::KnownPluginList::sortByCategory);

    bool categoryTicked = false;
    const auto menu = PluginMenu::build();
    // Passing true makes the iterator enter submenus, so the entry is found at whatever depth the
    // menu keeps it.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID == 1002)
            categoryTicked = it.getItem().isTicked;
    EXPECT_TRUE (categoryTicked);

    myMenuCallback (PluginMenu::managePluginsId, chain.getSlot (0).get());
    // One below the first plug-in entry: the highest ID that must still load nothing.
    myMenuCallback (PluginReferencer::firstMenuItemId - 1, chain.getSlot (0).get());
    EXPECT_EQ (chain.getSlot (0)->getDescription().uniqueId, 0);
    plugSortMethod = before;
}
}   // namespace chain_views_test
