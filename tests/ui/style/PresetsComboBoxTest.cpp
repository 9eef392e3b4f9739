/*
 * Exercises PresetsComboBox with three kinds of target: an internal effect that logs the presets
 * it is told to load, an external plug-in with programs, and an empty slot. The PresetBox fixture
 * writes preset files below presetDir and fills the effect's own name list by hand, so that the
 * menu can be checked against both sources. Menus are never shown: helpers turn a juce::PopupMenu
 * into plain entries, and a choice is made by handing an item id straight to the box's callback.
 */
#include "effectshost/PluginReferencer.h"
#include "framework/GainProcessor.h"
#include "framework/globals.h"
#include "library/PresetSearcher.h"
#include "ui/style/PresetsComboBox.h"
#include "ui/style/StyleSheet.h"
#include "StyleTestHelpers.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

namespace presets_combo_box_test
{
/** An internal effect under its own name that records the presets it is asked to load. */
struct RecordingPlugin : GainProcessor
{
    explicit RecordingPlugin (juce::String n) : name (std::move (n)) {}
    // Like every subclass: the workers call the overrides below, so they stop first.
    ~RecordingPlugin() override { stopBackgroundWork(); }
    const juce::String getName() const override { return name; }
    // Only the name is noted and no file is read, which is why the preset files written below can
    // hold a bare tag.
    void loadPreset (const juce::String& preset, bool) override { loaded.add (preset); }
    juce::String name;
    juce::StringArray loaded;
};

/** An external plug-in's programs. */
struct ProgramsProcessor : testing_helpers::StubProcessor<juce::AudioProcessor>
{
    const juce::String getName() const override { return "External"; }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    int getNumPrograms() override { return names.size(); }
    int getCurrentProgram() override { return current; }
    void setCurrentProgram (int index) override { current = index; }
    const juce::String getProgramName (int index) override { return names[index]; }
    // The first and last programs have no name, so a test can see what the menu shows in place of
    // a blank one.
    juce::StringArray names { "", "Lead", "" };
    int current = 1;
};

// Writes presetDir/plugin/pack/name.fx for each name. An empty pack leaves the files directly in
// the plug-in's folder, where presets without a pack live. It has to return void because a failing
// ASSERT_TRUE returns from this function only; the caller carries on.
void writePresets (const juce::String& plugin, const juce::String& pack, const juce::StringArray& names)
{
    auto folder = presetDir.getChildFile (plugin);
    if (pack.isNotEmpty())
        folder = folder.getChildFile (pack);
    ASSERT_TRUE (folder.createDirectory());
    for (const auto& n : names)
        folder.getChildFile (n + ".fx").replaceWithText ("<Preset/>");
}

struct Entry
{
    juce::String text;
    int id;
    bool ticked;
};

// Lists one level of the menu: the iterator does not enter submenus by default, so those are
// fetched with subMenu() and listed on their own.
std::vector<Entry> entries (const juce::PopupMenu& menu)
{
    std::vector<Entry> found;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        found.push_back ({ it.getItem().text, it.getItem().itemID, it.getItem().isTicked });
    return found;
}

std::vector<juce::String> titles (const juce::PopupMenu& menu)
{
    std::vector<juce::String> found;
    for (const auto& e : entries (menu))
        found.push_back (e.text);
    return found;
}

// The result belongs to the menu's item, so it must not be kept across a rebuild of the menu. Null
// means either that no item has this title or that the item has no submenu.
const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, const juce::String& title)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == title)
            return it.getItem().subMenu.get();
    return nullptr;
}

struct PresetBox : ::testing::Test
{
    void SetUp() override
    {
        StyleSheet::installIfMissing();
        // "Missing" gets a file but no place in presetNames below, so the menu has to leave it out
        // although the pack contains it.
        writePresets ("PackedPlugin", "Bass", { "Deep", "Fat", "Missing" });
        writePresets ("PackedPlugin", "Keys", { "Grand", "Soft" });
        writePresets ("PackedPlugin", "", { "Warm" });
        // A pack folder without presets must not turn into a submenu.
        ASSERT_TRUE (presetDir.getChildFile ("PackedPlugin/Empty").createDirectory());
        plugin.presetNames = { "Deep", "Fat", "Grand", "Soft", "Warm" };
        plugin.metaTree.setProperty ("name", "Warm", nullptr);
        // Loaded and untouched since.
        plugin.presetTree = plugin.getStateTree();
    }
    // The shared data is one object for the whole process, so a flag left on could reach later
    // tests while another holder keeps that object alive.
    void TearDown() override { sharedData->debugMode = false; }

    RecordingPlugin plugin { "PackedPlugin" };
    juce::SharedResourcePointer<MySharedData> sharedData;
};

TEST_F (PresetBox, PacksBecomeSubmenusOfPresetsInTheNameList)
{
    // This lists the files of the folder, "Missing" included; leaving out unlisted names is up to
    // the menu.
    EXPECT_EQ (plugin.getPresetsInPack ("Bass"), juce::StringArray ("Deep", "Fat", "Missing"));
    EXPECT_EQ (plugin.getPresetsInPack (""), juce::StringArray ("Warm"));
    // The path leads back to the plug-in's own folder, which does hold a preset, and still yields
    // nothing.
    EXPECT_TRUE (plugin.getPresetsInPack ("../PackedPlugin").isEmpty());

    PresetsComboBox box (&plugin);
    EXPECT_TRUE (box.isEnabled());
    EXPECT_EQ (box.text, "Warm");
    EXPECT_EQ (titles (box.menu), (std::vector<juce::String> { "Bass", "Keys", "No Pack" }));

    struct Case
    {
        const char* pack;
        std::vector<juce::String> names;
        std::vector<int> ids;
    };
    // An id is the preset's position in presetNames plus one and runs on across the submenus:
    // "Grand" is at index 2 and gets id 3, although it comes first in its pack.
    for (const auto& c : { Case { "Bass", { "Deep", "Fat" }, { 1, 2 } }, Case { "Keys", { "Grand", "Soft" }, { 3, 4 } },
                           Case { "No Pack", { "Warm" }, { 5 } } })
    {
        const auto* sub = subMenu (box.menu, c.pack);
        ASSERT_NE (sub, nullptr) << c.pack;
        const auto items = entries (*sub);
        ASSERT_EQ (items.size(), c.names.size()) << c.pack;
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i].text, c.names[i]);
            EXPECT_EQ (items[i].id, c.ids[i]);
            EXPECT_EQ (items[i].ticked, items[i].text == "Warm");
        }
    }

    // The entry with id 5 loads the fifth name of the list.
    PresetsComboBox::myPopupCallback (5, &box);
    // JUCE reports 0 for a menu dismissed without a choice, so the log must still hold just the
    // one load.
    PresetsComboBox::myPopupCallback (0, &box);
    EXPECT_EQ (plugin.loaded, juce::StringArray ("Warm"));
}

TEST_F (PresetBox, WithoutNamedPacksTheMenuIsEmpty)
{
    // Both presets are on disk and in the name list; the "No Pack" group still does not appear, as
    // there is no named pack beside it.
    RecordingPlugin loose ("LoosePlugin");
    writePresets ("LoosePlugin", "", { "One", "Two" });
    loose.presetNames = { "One", "Two" };
    PresetsComboBox box (&loose);
    EXPECT_EQ (box.menu.getNumItems(), 0);
}

TEST_F (PresetBox, AChangedPresetOrTheDebugFlagMarksTheNameAndTicksNothing)
{
    juce::ValueTree loaded ("PackedPlugin");
    loaded.setProperty ("x", 1, nullptr);
    plugin.presetTree = loaded;
    // Copies of a juce::ValueTree share their data. Without createCopy() the edit below would
    // change the loaded tree as well, and the two would never differ.
    plugin.setStateTree (loaded.createCopy());

    PresetsComboBox box (&plugin);
    EXPECT_EQ (box.text, "Warm");
    const auto plain = box.getTextColour();

    plugin.getStateTree().setProperty ("x", 2, nullptr);
    box.refreshUI();
    EXPECT_EQ (box.text, "*Warm*");
    // A hue is a fraction of a full turn, so the shifted value wraps: 0.95 + 0.1 becomes 0.05.
    EXPECT_NEAR (box.getTextColour().getHue(), std::fmod (plain.getHue() + 0.1f, 1.0f), 0.01f);
    EXPECT_FALSE (entries (*subMenu (box.menu, "No Pack"))[0].ticked);

    // Going back to the loaded state removes the change marks, so the missing tick below comes
    // from the debug flag alone.
    plugin.setStateTree (loaded.createCopy());
    sharedData->debugMode = true;
    plugin.getCurrentMetadata().setProperty ("product_version", "9.1", nullptr);
    box.refreshUI();
    EXPECT_EQ (box.text, "Warm - 9.1");
    EXPECT_FALSE (entries (*subMenu (box.menu, "No Pack"))[0].ticked);
}

TEST_F (PresetBox, OnlyARequestedRefreshRescansThePresets)
{
    ASSERT_NE (plugin.presetSearcher, nullptr);
    PresetsComboBox box (&plugin);
    // The refresh hands its list over on the message thread before it ends.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return ! plugin.presetSearcher->isThreadRunning(); }));
    // The job value outlives the thread's run and so still tells what the box asked for when it
    // was built.
    EXPECT_EQ (plugin.presetSearcher->job.load(), InternalPlugin::PresetSearcher::refreshJob);

    // The change message of a finished rescan refreshes the box without starting the next one.
    plugin.presetSearcher->job = InternalPlugin::PresetSearcher::noJob;
    // A synchronous message has reached its listeners when the call returns, so a newly requested
    // job would show at once in the checks below.
    plugin.sendSynchronousChangeMessage();
    EXPECT_EQ (plugin.presetSearcher->job.load(), InternalPlugin::PresetSearcher::noJob);
    EXPECT_FALSE (plugin.presetSearcher->isThreadRunning());
}

TEST (PresetsComboBox, AnExternalPluginListsItsPrograms)
{
    StyleSheet::installIfMissing();
    ProgramsProcessor external;
    PresetsComboBox box (&external);
    EXPECT_EQ (box.text, "Lead");
    const auto items = entries (box.menu);
    ASSERT_EQ (items.size(), 3u);
    const char* expected[] = { "program", "Lead", "program" };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (items[(size_t) i].text, expected[i]);
        EXPECT_EQ (items[(size_t) i].id, i + 1);
        EXPECT_EQ (items[(size_t) i].ticked, i == 1);
    }
    // Ids are program indexes plus one, because 0 means no choice; id 3 therefore selects program
    // 2.
    PresetsComboBox::myPopupCallback (3, &box);
    EXPECT_EQ (external.current, 2);
}

TEST (PresetsComboBox, AnEmptySlotDisablesTheBox)
{
    StyleSheet::installIfMissing();
    // Declared before the box, so that the box is destroyed first.
    PluginReferencer::Ptr slot (new PluginReferencer (juce::PluginDescription()));
    PresetsComboBox box (slot.get());
    box.setSize (120, 30);
    EXPECT_FALSE (box.isEnabled());
    EXPECT_EQ (box.getTargetProcessor(), nullptr);
    EXPECT_FALSE (style_testing::isBlank (style_testing::snapshot (box)));
    EXPECT_TRUE (box.text.isEmpty());

    // Taller than half its width, it is made lower.
    box.setSize (100, 80);
    EXPECT_EQ (box.getHeight(), 50);
}
}   // namespace presets_combo_box_test
