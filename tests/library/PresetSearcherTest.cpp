#include "../framework/PresetTestHelpers.h"
#include "../online/StandInServer.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "library/PresetSearcher.h"

using preset_testing::ProbePlugin;
using preset_testing::writePreset;
using testing_helpers::runMessageLoopUntil;

namespace
{
/** A probe plug-in whose searcher is driven by hand, with its preset folders and its library
    list emptied before and after each test. */
class Searcher : public preset_testing::PresetFolders
{
protected:
    void SetUp() override
    {
        PresetFolders::SetUp();
        ASSERT_TRUE (runMessageLoopUntil ([this] { return library().isIndexLoaded(); }));
        clearAll();
    }

    void TearDown() override
    {
        waitIdle();
        clearAll();
        PresetFolders::TearDown();
    }

    void clearAll()
    {
        userFolderOf (plugin).deleteRecursively();
        list().removeAllChildren (nullptr);
        plugin.presetNames.clear();
    }

    LibraryManager& library() { return *plugin.sharedData->library; }
    juce::ValueTree list() { return library().getPresetsListFor (plugin.getName()); }
    InternalPlugin::PresetSearcher& searcher() { return *plugin.presetSearcher; }

    void waitIdle()
    {
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! searcher().isThreadRunning(); }));
    }

    void refresh()
    {
        waitIdle();
        searcher().requestRefresh();
        waitIdle();
    }

    void deepRefresh()
    {
        waitIdle();
        searcher().job = InternalPlugin::PresetSearcher::deepRefreshJob;
        searcher().startThread();
        waitIdle();
    }

    juce::File user (const juce::String& rel) { return userFolderOf (plugin).getChildFile (rel); }

    juce::ValueTree entryNamed (const juce::String& name) { return list().getChildWithProperty ("name", name); }

    ProbePlugin plugin;
};

struct FileCase
{
    const char* label;
    std::vector<std::pair<const char*, bool>> files;   // relative path, written as a preset (else junk)
    const char* filesAfterFirst;
    juce::StringArray namesAfterFirst, namesAfterSecond;
};
}   // namespace

TEST_F (Searcher, FilesAreRenamedDeletedAndListedAsTheRefreshesFindThem)
{
    const std::vector<FileCase> cases {
        { "not proper case: moved, listed next time", { { "User/my_bass.fx", true } }, "User/My Bass.fx", {}, { "My Bass" } },
        { "proper name exists: deleted", { { "User/my_bass.fx", true }, { "User/My Bass.fx", true } }, "User/My Bass.fx", { "My Bass" }, { "My Bass" } },
        { "not XML: deleted", { { "User/Broken.fx", false }, { "Pack/Fine.fx", true } }, "Pack/Fine.fx", { "Fine" }, { "Fine" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        clearAll();
        for (const auto& [rel, valid] : c.files)
        {
            if (valid)
                writePreset (user (rel), juce::File (rel).getFileNameWithoutExtension());
            else
            {
                user (rel).getParentDirectory().createDirectory();
                user (rel).replaceWithText ("not a preset");
            }
        }

        refresh();
        EXPECT_EQ (filesBelow (userFolderOf (plugin)), c.filesAfterFirst);
        EXPECT_EQ (plugin.presetNames, c.namesAfterFirst);
        EXPECT_EQ (plugin.presetsTree, list());
        refresh();
        EXPECT_EQ (plugin.presetNames, c.namesAfterSecond);
    }
}

TEST_F (Searcher, ABrokenFileBeingDownloadedStays)
{
    testing_helpers::StandInServer server;
    testing_helpers::StandInServer::Reply slow;
    slow.hang = true;
    server.answer ("slow.fx", slow);

    const auto file = user ("Pack/Slow.fx");
    file.getParentDirectory().createDirectory();
    plugin.apiAdaptor.addDownload (juce::URL (server.address ("slow.fx")), file);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return plugin.apiAdaptor.isDownloading (file); }));
    file.replaceWithText ("half a file");

    refresh();
    EXPECT_TRUE (file.existsAsFile());
}

TEST_F (Searcher, AUserPresetTakesOverTheFactoryEntryAndNamesAreAddedOnceSorted)
{
    writePreset (factoryFolderOf (plugin).getChildFile ("Core/Warm.fx"), "Warm");
    writePreset (user ("Mine/Warm.fx"), "Warm");
    writePreset (user ("Mine/Beta.fx"), "Beta");
    writePreset (factoryFolderOf (plugin).getChildFile ("Core/Alpha.fx"), "Alpha");
    plugin.presetNames = { "WARM", "Gone" };
    preset_testing::ChangeCounter counter (plugin);

    refresh();

    int warmEntries = 0;
    for (const auto& entry : list())
        warmEntries += entry["name"] == "Warm" ? 1 : 0;
    EXPECT_EQ (warmEntries, 1);
    EXPECT_EQ (entryNamed ("Warm")["path"].toString(), user ("Mine/Warm.fx").getFullPathName());
    EXPECT_EQ (entryNamed ("Warm")["pack"].toString(), "Mine");
    EXPECT_EQ (entryNamed ("Alpha")["pack"].toString(), "Core");
    // Names are only added, once ignoring case, and kept sorted ignoring case.
    EXPECT_EQ (plugin.presetNames, juce::StringArray ("Alpha", "Beta", "Gone", "WARM"));
    EXPECT_TRUE (runMessageLoopUntil ([&] { return counter.count > 0; }));
}

TEST_F (Searcher, DeepRefreshFillsAndConsolidatesTheList)
{
    const auto name = plugin.getName();
    auto pairs = [] (std::initializer_list<std::pair<const char*, const char*>> list) {
        juce::StringPairArray a;
        for (const auto& [k, v] : list)
            a.set (k, v);
        return a;
    };
    writePreset (user ("Loose.fx"), "Loose", "0a", pairs ({ { "author", "Ann" } }));
    writePreset (user ("Dup.fx"), "Dup");
    writePreset (user ("User/Dup.fx"), "Dup", "0b", {}, 60000);
    writePreset (user ("Bass/Filled.fx"), "Filled", "0c", pairs ({ { "author", "Bo" }, { "pack", "Elsewhere" } }));
    refresh();
    // A loose file and its pack copy share one entry; it points at the loose one here, and its
    // id keeps the fill pass (which keeps only the newest copy) away from it.
    entryNamed ("Dup").setProperty ("path", user ("Dup.fx").getFullPathName(), nullptr).setProperty ("pack", name, nullptr).setProperty ("id", 3, nullptr);

    auto add = [this] (juce::NamedValueSet props) {
        juce::ValueTree entry ("Preset");
        for (const auto& p : props)
            entry.setProperty (p.name, p.value, nullptr);
        list().appendChild (entry, nullptr);
        return entry;
    };
    add ({ { "name", "Twin" }, { "pack", "P" }, { "path", "/nowhere/a.fx" }, { "mark", 1 } });
    add ({ { "name", "twin" }, { "pack", "P" }, { "path", "/nowhere/b.fx" }, { "mark", 2 } });
    add ({ { "name", "Twin" }, { "pack", "Q" }, { "path", "/nowhere/c.fx" } });
    add ({ { "name", "" }, { "id", 7 } });
    add ({ { "name", "Online" }, { "id", 8 }, { "state", "00" } });
    add ({ { "name", "Nowhere" } });

    deepRefresh();
    EXPECT_TRUE (searcher().deepRefreshDone.load());

    // The loose files went into their pack folders; the only copy was not deleted.
    EXPECT_EQ (filesBelow (userFolderOf (plugin)), "Bass/Filled.fx | User/Dup.fx | User/Loose.fx");
    EXPECT_EQ (entryNamed ("Loose")["path"].toString(), user ("User/Loose.fx").getFullPathName());
    EXPECT_EQ (entryNamed ("Loose")["pack"].toString(), "User");
    EXPECT_EQ (entryNamed ("Dup")["path"].toString(), user ("User/Dup.fx").getFullPathName());

    // The file's metadata fills what the entry lacks, never its state.
    EXPECT_EQ (entryNamed ("Filled")["author"].toString(), "Bo");
    EXPECT_EQ (entryNamed ("Filled")["pack"].toString(), "Bass");
    EXPECT_FALSE (entryNamed ("Filled").hasProperty ("state"));
    EXPECT_TRUE (entryNamed ("Filled").getChildWithName ("asset").isValid());

    juce::StringArray kept;
    for (const auto& entry : list())
        kept.add (entry["name"].toString() + "/" + entry["pack"].toString() + "/" + entry["mark"].toString());
    kept.sort (false);
    EXPECT_EQ (kept, juce::StringArray ("Dup/User/", "Filled/Bass/", "Loose/User/", "Online//", "Twin/Q/", "twin/P/2"));
    EXPECT_FALSE (entryNamed ("Online").hasProperty ("state"));

    // Once only.
    entryNamed ("Online").setProperty ("state", "00", nullptr);
    deepRefresh();
    EXPECT_TRUE (entryNamed ("Online").hasProperty ("state"));
}

TEST_F (Searcher, OnlyTheProductProcessorDeepRefreshesAndABusySearcherDropsRequests)
{
    testing_helpers::runMessageLoopFor (1000);
    EXPECT_FALSE (searcher().deepRefreshDone.load());
    EXPECT_EQ (searcher().job.load(), InternalPlugin::PresetSearcher::noJob);

    {
        // The fill pass waits for the library's lock, so the deep refresh is running here.
        const juce::ScopedLock sl (library().lock);
        plugin.isProductProcessor = true;
        ASSERT_TRUE (runMessageLoopUntil ([this] { return searcher().isThreadRunning(); }));
        searcher().requestRefresh();
        EXPECT_EQ (searcher().job.load(), InternalPlugin::PresetSearcher::deepRefreshJob);
    }
    ASSERT_TRUE (runMessageLoopUntil ([this] { return searcher().deepRefreshDone.load() && ! searcher().isTimerRunning(); }));
    plugin.isProductProcessor = false;
}
