/*
 * Tests the searcher, a worker thread that walks a plug-in's preset folders, gives files their
 * proper names, sets unusable ones aside and records the rest in the library's list. An ordinary
 * refresh does the walk; the deep refresh, done once, also moves loose files into pack folders,
 * merges duplicate entries and fills in missing metadata. Most tests write files, call the
 * fixture's refresh() or deepRefresh(), and compare the disk, the list and the plug-in's names.
 * The list is one tree shared by library, plug-in and searcher, so changes made while the thread
 * may be running go under the library's lock.
 */
#include "../framework/PresetTestHelpers.h"
#include "../online/StandInServer.h"
#include "framework/ArchiveUnpacker.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "library/PresetSearcher.h"

#include <filesystem>
#include <iostream>
#include <map>

using preset_testing::ProbePlugin;
using preset_testing::writePreset;
using preset_testing::writeProbePreset;
using testing_helpers::runMessageLoopUntil;

namespace preset_searcher_test
{
/** A probe plug-in whose searcher is driven by hand, with its preset folders and its library
    list emptied before and after each test. */
class Searcher : public preset_testing::PresetFolders
{
protected:
    void SetUp() override
    {
        PresetFolders::SetUp();
        // The library's index has to be in before the list is cleared, or entries loaded later
        // could end up among the test's own.
        ASSERT_TRUE (runMessageLoopUntil ([this] { return library().isIndexLoaded(); }));
        clearAll();
    }

    void TearDown() override
    {
        // The thread must have ended first, since it works on the same files and list that are
        // cleared next.
        waitIdle();
        clearAll();
        PresetFolders::TearDown();
    }

    void clearAll()
    {
        userFolderOf (plugin).deleteRecursively();
        list().removeAllChildren (nullptr);
        // A refresh only adds names and never removes any, so old ones have to be cleared by hand.
        plugin.presetNames.clear();
    }

    LibraryManager& library() { return *plugin.sharedData->library; }
    juce::ValueTree list() { return library().getPresetsListFor (plugin.getName()); }
    InternalPlugin::PresetSearcher& searcher() { return *plugin.presetSearcher; }

    // Runs the message loop instead of blocking, because the searcher hands work to the message
    // thread. A timeout records a failure and leaves this helper, not the test that called it.
    void waitIdle()
    {
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! searcher().isThreadRunning(); }));
    }

    void refresh()
    {
        // A busy searcher drops a request without notice, so the thread must be idle before
        // asking.
        waitIdle();
        searcher().requestRefresh();
        waitIdle();
    }

    void deepRefresh()
    {
        waitIdle();
        // The job is set before the thread starts, since it tells the run what to do. Starting it
        // directly goes around the timer, which does this for the product processor alone.
        searcher().job = InternalPlugin::PresetSearcher::deepRefreshJob;
        searcher().startThread();
        waitIdle();
    }

    juce::File user (const juce::String& rel) { return userFolderOf (plugin).getChildFile (rel); }

    juce::ValueTree entryNamed (const juce::String& name) { return list().getChildWithProperty ("name", name); }

    ProbePlugin plugin;
};

enum class Content
{
    preset,
    junk,
    huge   // a preset followed by 200 MB that cost no disk
};

// One set of files and what two refreshes in a row make of it. A second one is needed because a
// renamed file is listed only by the refresh after the move.
struct FileCase
{
    const char* label;
    std::vector<std::pair<const char*, Content>> files;   // relative path, what it holds
    const char* filesAfterFirst;
    juce::StringArray namesAfterFirst, namesAfterSecond;
    const char* setAside = "";   // what the first refresh moved into the damaged folder
};

TEST_F (Searcher, FilesAreRenamedSetAsideAndListedAsTheRefreshesFindThem)
{
    const std::vector<FileCase> cases {
        { "not proper case: moved, listed next time", { { "User/my_bass.fx", Content::preset } }, "User/My Bass.fx", {}, { "My Bass" } },
        { "proper name exists: set aside", { { "User/my_bass.fx", Content::preset }, { "User/My Bass.fx", Content::preset } }, "User/My Bass.fx", { "My Bass" }, { "My Bass" }, "User/my_bass.fx" },
        { "not XML: set aside", { { "User/Broken.fx", Content::junk }, { "Pack/Fine.fx", Content::preset } }, "Pack/Fine.fx", { "Fine" }, { "Fine" }, "User/Broken.fx" },
        { "over 16 MB: set aside unread", { { "User/Huge.fx", Content::huge }, { "Pack/Fine.fx", Content::preset } }, "Pack/Fine.fx", { "Fine" }, { "Fine" }, "User/Huge.fx" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        clearAll();
        for (const auto& [rel, content] : c.files)
        {
            if (content == Content::junk)
            {
                user (rel).getParentDirectory().createDirectory();
                user (rel).replaceWithText ("not a preset");
                continue;
            }
            // The preset is named after its file as given, so "my_bass.fx" holds the name
            // "my_bass".
            writePreset (user (rel), juce::File (rel).getFileNameWithoutExtension());
            // 200u << 20 is 209,715,200 bytes, far above the 16 MB limit. The file still begins
            // with a good preset, so its size alone must lead to its removal.
            if (content == Content::huge)
                std::filesystem::resize_file (user (rel).getFullPathName().toStdString(), 200u << 20);
        }

        refresh();
        EXPECT_EQ (filesBelow (userFolderOf (plugin)), c.filesAfterFirst);
        const auto damaged = InternalPlugin::damagedPresetFolder().getChildFile (plugin.getName());
        // A file set aside keeps its relative path below the damaged folder, for instance
        // "User/Broken.fx".
        EXPECT_EQ (filesBelow (damaged), c.setAside);
        // clearAll does not reach this folder, so it is emptied here for the next case.
        damaged.deleteRecursively();
        EXPECT_EQ (plugin.presetNames, c.namesAfterFirst);
        // Tree equality means the same underlying data: the plug-in shows the library's list, not
        // a copy with equal content.
        EXPECT_EQ (plugin.presetsTree, list());
        refresh();
        EXPECT_EQ (plugin.presetNames, c.namesAfterSecond);
    }
}

TEST_F (Searcher, ABrokenFileBeingDownloadedStays)
{
    testing_helpers::StandInServer server;
    testing_helpers::StandInServer::Reply slow;
    // A reply that never finishes keeps the download open for the whole test.
    slow.hang = true;
    server.answer ("slow.fx", slow);

    const auto file = user ("Pack/Slow.fx");
    file.getParentDirectory().createDirectory();
    plugin.apiAdaptor.addDownload (juce::URL (server.address ("slow.fx")), file);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return plugin.apiAdaptor.isDownloading (file); }));
    // This text is no preset and would be set aside like any broken file, were the download to
    // this path not still running.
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
    // "WARM" is already there, so the "Warm" found on disk must not be added beside it. "Gone" has
    // no file and still has to stay.
    plugin.presetNames = { "WARM", "Gone" };
    preset_testing::ChangeCounter counter (plugin);

    refresh();

    int warmEntries = 0;
    for (const auto& entry : list())
        warmEntries += entry["name"] == "Warm" ? 1 : 0;
    EXPECT_EQ (warmEntries, 1);
    // The single entry points at the user's file and carries its pack, although the factory folder
    // holds the same name.
    EXPECT_EQ (entryNamed ("Warm")["path"].toString(), user ("Mine/Warm.fx").getFullPathName());
    EXPECT_EQ (entryNamed ("Warm")["pack"].toString(), "Mine");
    EXPECT_EQ (entryNamed ("Alpha")["pack"].toString(), "Core");
    // Names are only added, once ignoring case, and kept sorted ignoring case.
    EXPECT_EQ (plugin.presetNames, juce::StringArray ("Alpha", "Beta", "Gone", "WARM"));
    // The change message is delivered through the message loop and may arrive after the thread has
    // ended.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return counter.count > 0; }));
}

TEST_F (Searcher, DeepRefreshFillsAndConsolidatesTheList)
{
    const auto name = plugin.getName();
    // Turns a braced list of keys and values into the array that writePreset takes.
    auto pairs = [] (std::initializer_list<std::pair<const char*, const char*>> list) {
        juce::StringPairArray a;
        for (const auto& [k, v] : list)
            a.set (k, v);
        return a;
    };
    writePreset (user ("Loose.fx"), "Loose", "0a", pairs ({ { "author", "Ann" } }));
    writePreset (user ("Dup.fx"), "Dup");
    writePreset (user ("User/Dup.fx"), "Dup", "0b", {}, 60000);
    // The file claims another pack than the folder it lies in. The entry keeps the folder's
    // "Bass", and only the author, which it lacks, is taken from the file.
    writePreset (user ("Bass/Filled.fx"), "Filled", "0c", pairs ({ { "author", "Bo" }, { "pack", "Elsewhere" } }));
    // An ordinary refresh first makes the entries that the deep one is to work on.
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
    // Same pack and same name apart from case: one of these two survives, and the mark shows that
    // it is the later. The third has another pack and therefore stays.
    add ({ { "name", "Twin" }, { "pack", "P" }, { "path", "/nowhere/a.fx" }, { "mark", 1 } });
    add ({ { "name", "twin" }, { "pack", "P" }, { "path", "/nowhere/b.fx" }, { "mark", 2 } });
    add ({ { "name", "Twin" }, { "pack", "Q" }, { "path", "/nowhere/c.fx" } });
    // An entry without a name goes even though it has an id. "Online" stays for its id but loses
    // its state, and "Nowhere", with neither id nor path, goes.
    add ({ { "name", "" }, { "id", 7 } });
    add ({ { "name", "Online" }, { "id", 8 }, { "state", "00" } });
    add ({ { "name", "Nowhere" } });

    deepRefresh();
    EXPECT_TRUE (searcher().deepRefreshDone.load());

    // The loose files went into their pack folders; the only copy was not deleted.
    EXPECT_EQ (filesBelow (userFolderOf (plugin)), "Bass/Filled.fx | User/Dup.fx | User/Loose.fx");
    EXPECT_EQ (entryNamed ("Loose")["path"].toString(), user ("User/Loose.fx").getFullPathName());
    EXPECT_EQ (entryNamed ("Loose")["pack"].toString(), "User");
    // The entry pointed at the loose file, which is no longer there, so its path must have moved
    // to the copy in the pack folder.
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
    // Gives the searcher's timer time to act. For a plug-in not marked as the product it must
    // start nothing and stop by itself.
    testing_helpers::runMessageLoopFor (1000);
    EXPECT_FALSE (searcher().deepRefreshDone.load());
    EXPECT_EQ (searcher().job.load(), InternalPlugin::PresetSearcher::noJob);
    EXPECT_FALSE (searcher().isTimerRunning()) << "a timer with nothing to do wakes the message thread";

    {
        // The fill pass waits for the library's lock, so the deep refresh is running here.
        // The product is marked as it is made, before its searcher's first tick.
        const juce::ScopedLock sl (library().lock);
        plugin.isProductProcessor = true;
        // The timer has already stopped, so it is started again now that the mark is set.
        searcher().startTimer (400);
        ASSERT_TRUE (runMessageLoopUntil ([this] { return searcher().isThreadRunning(); }));
        // The thread is held up by the lock, so this request meets a busy searcher. The job
        // staying at deepRefreshJob shows that it was dropped and not put in its place.
        searcher().requestRefresh();
        EXPECT_EQ (searcher().job.load(), InternalPlugin::PresetSearcher::deepRefreshJob);
    }
    // The lock was released at the end of the block above; only now can the deep refresh finish
    // and the timer stop.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return searcher().deepRefreshDone.load() && ! searcher().isTimerRunning(); }));
    plugin.isProductProcessor = false;
}

TEST_F (Searcher, ThePluginsPresetsAreTheLibrarysListAndChangeUnderItsLockOnly)
{
    // Meaningful under ThreadSanitizer: the refresh appends entries on its thread while the
    // message thread appends nodes for names it is asked about, to the one shared tree.
    constexpr int walked = 300;
    for (int i = 0; i < walked; ++i)
        writePreset (user ("Walked/Walked " + juce::String (i) + ".fx"), "Walked " + juce::String (i));
    refresh();
    ASSERT_EQ (plugin.presetsTree, list()) << "one tree, not a copy";
    // Empties the list so that the next walk has to append all 300 entries again while the message
    // thread adds its own.
    list().removeAllChildren (nullptr);

    searcher().requestRefresh();
    int asked = 0;
    // Limits the loop to 20 seconds in case the thread does not end.
    const auto end = juce::Time::getMillisecondCounter() + 20000u;
    while (searcher().isThreadRunning() && juce::Time::getMillisecondCounter() < end)
    {
        // The counter makes each name new, so each call has to append a node instead of finding an
        // old one.
        plugin.getMetaForPreset ("Asked " + juce::String (asked++));
        if (asked % 16 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);   // the hand-over's turn
    }
    waitIdle();

    std::map<juce::String, int> seen;
    for (const auto& entry : list())
        ++seen[entry["name"].toString()];
    // The total shows that no append was lost. The counts per name below also rule out one lost
    // entry being hidden by another added twice.
    EXPECT_EQ (list().getNumChildren(), walked + asked) << "no append was lost";
    for (int i = 0; i < walked; ++i)
        EXPECT_EQ (seen["Walked " + juce::String (i)], 1);
    for (int i = 0; i < asked; ++i)
        EXPECT_EQ (seen["Asked " + juce::String (i)], 1);
    std::cout << "[ figures  ] " << asked << " nodes appended on the message thread during a walk of " << walked << " files\n";
}

TEST_F (Searcher, ASaveUnderALowerCaseNameIsTheCopyThatSurvivesTheNextRefresh)
{
    // The walk renames every file to its name's proper spelling and sets aside a file whose
    // proper-spelled sibling exists; a save must therefore write that spelling itself, or the
    // refresh after it would delete the new save and keep the old copy.
    const auto old = writePreset (user ("User/Abc.fx"), "Abc", "01", {}, 60000);
    // Changes the name in the metadata only; the file on disk is still "Abc.fx".
    plugin.metaTree.setProperty ("name", "abc", nullptr);
    const auto written = plugin.saveCurrentPreset();
    // The save went to the existing file's path, so there is one file and no second one for the
    // refresh to set aside.
    EXPECT_EQ (written, old);
    const auto saved = written.loadFileAsString();
    EXPECT_TRUE (saved.contains ("name=\"abc\"")) << "the name itself is kept as typed";

    refresh();
    EXPECT_EQ (filesBelow (userFolderOf (plugin)), "User/Abc.fx");
    // The bytes are those of the save, not of the copy written at the start.
    EXPECT_EQ (old.loadFileAsString(), saved);
}

TEST_F (Searcher, PresetsStoredUnderEverySpellingLoadAndListByTheirProperName)
{
    // Saves and downloads write the proper spelling; a file copied in by hand may carry any.
    // The walk renames each to its proper spelling, and each is then found by the name the list
    // shows and by the name as typed.
    struct Case
    {
        const char* file;
        const char* typed;
        const char* listed;
    };
    const Case cases[] = {
        { "User/My Lead.fx", "my lead", "My Lead" },
        { "User/my_bass.fx", "my_bass", "My Bass" },
        { "User/myPad.fx", "myPad", "My Pad" },
        { "Some Pack/Warm Keys.fx", "warm keys", "Warm Keys" },
        { "User/Bass.fx", "Bass", "Bass" },
    };
    for (const auto& c : cases)
        writePreset (user (c.file), c.typed, "01", {}, 60000);

    // Two passes are needed: the first renames files such as "my_bass.fx", the second lists them
    // under the new name.
    refresh();
    refresh();
    for (const auto& c : cases)
    {
        EXPECT_TRUE (plugin.presetNames.contains (c.listed)) << c.listed << " in " << plugin.presetNames.joinIntoString (" | ");
        // The listed name and the typed one must lead to the same file: "My Bass" and "my_bass"
        // both find "My Bass.fx".
        for (const auto* name : { c.listed, c.typed })
        {
            const auto file = plugin.getPresetFile (name);
            EXPECT_EQ (file.getFileNameWithoutExtension(), c.listed) << c.file << " by " << name;
            EXPECT_TRUE (plugin.loadPresetXml (file).isValid()) << c.file << " by " << name;
        }
    }
}

/** An archive of the given entries and texts, each stored as written. */
juce::File archiveOf (const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& [path, text] : entries)
        builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), true), 9, path,
                          juce::Time::getCurrentTime());
    const auto archive = juce::File::createTempFile (".zip");
    // The stream is closed as the function returns, so the archive is complete when the caller
    // opens it. Deleting the file is left to the caller.
    juce::FileOutputStream out (archive);
    builder.writeToStream (out, nullptr);
    return archive;
}

TEST_F (Searcher, NothingOfTheUsersOwnIsLostToACopyOfTheSameNameAndTheUsersPresetIsTheOneLoaded)
{
    // Takes recorded under this account, and the set-aside presets, sit beside the presets.
    constexpr int account = 77;
    const auto take = mediaDirectory.getChildFile (juce::String (account)).getChildFile ("User/Take 1.wav");
    const auto setAside = InternalPlugin::damagedPresetFolder().getChildFile (plugin.getName()).getChildFile ("User/Older.fx");
    // The pack's preset has the same name as the user's but a parameter value of 0.75 instead of
    // 0.25, so the value after loading tells which copy was used.
    const juce::String packPreset = writeProbePreset (juce::File::createTempFile (".fx"), "Mine", 0.75f).loadFileAsString();

    // The clash is stored as a function and run only after the folders have been cleared and the
    // user's own files written.
    struct Case
    {
        const char* what;
        std::function<void()> clash;
        juce::File usersOtherFile;   // a file of the user's own beside the preset, when the case has one
    };
    const std::vector<Case> cases {
        { "a pack's copy with a newer date", [&] { writeProbePreset (user ("Some Pack/Mine.fx"), "Mine", 0.75f); }, {} },
        { "a lower-case newcomer beside its proper-named twin", [&] { writeProbePreset (user ("User/mine.fx"), "Mine", 0.75f); }, {} },
        { "a loose copy without a pack, taken in by a scanner",
          [&] { plugin.addPreset (writeProbePreset (userFolderOf (plugin).getChildFile ("Mine.fx"), "Mine", 0.75f)); }, {} },
        { "an archive entry into the account's takes",
          [&] {
              const auto archive = archiveOf ({ { "Downloads/API/Media/" + juce::String (account) + "/User/Take 1.wav", "pack bytes" },
                                                { "Presets/" + plugin.getName() + "/Some Pack/Mine.fx", packPreset } });
              // The unpacking reports failure because of the entry aimed at the user's recording.
              // The preset that follows in the same archive is still expected on disk, as the
              // count of copies at the end shows.
              EXPECT_FALSE (ArchiveUnpacker::forApplicationFolder (account).unpack (archive).succeeded());
              archive.deleteFile();
          },
          take },
        { "an archive entry into the set-aside presets",
          [&] {
              const auto archive = archiveOf ({ { "Damaged/" + plugin.getName() + "/User/Older.fx", "pack bytes" },
                                                { "Presets/" + plugin.getName() + "/Some Pack/Mine.fx", packPreset } });
              EXPECT_FALSE (ArchiveUnpacker::forApplicationFolder (account).unpack (archive).succeeded());
              archive.deleteFile();
          },
          setAside },
    };

    // The plug-in may have applied states before this point, so loads are counted from here, one
    // more per case.
    int loads = plugin.getNumStatesApplied();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        clearAll();
        // These two folders lie outside what clearAll empties, and files left by an earlier case
        // would be counted as copies.
        InternalPlugin::damagedPresetFolder().deleteRecursively();
        mediaDirectory.deleteRecursively();
        const auto mine = writeProbePreset (user ("User/Mine.fx"), "Mine", 0.25f, 60000);
        const auto mineBytes = mine.loadFileAsString();
        // An empty File marks a case without such a file.
        if (c.usersOtherFile != juce::File())
        {
            c.usersOtherFile.getParentDirectory().createDirectory();
            c.usersOtherFile.replaceWithText ("the user's own bytes");
        }
        {
            // The library knew the name before the clash arrived.
            const juce::ScopedLock sl (library().lock);
            juce::ValueTree entry ("Preset");
            // The entry has a name and nothing else, so the deep refresh has to find the file that
            // belongs to it while two candidates are on disk.
            entry.setProperty ("name", "Mine", nullptr);
            list().appendChild (entry, nullptr);
        }

        c.clash();
        // A deep refresh is done once only; without this reset the later cases would skip it.
        searcher().deepRefreshDone = false;
        deepRefresh();
        plugin.loadPreset ("Mine", true);
        // The load finishes through the message loop. It must be over before the refresh, so that
        // the value checked comes from this case's load.
        ASSERT_TRUE (state_testing::waitForApplied (plugin, ++loads));
        refresh();

        EXPECT_NEAR (plugin.param (0).getValue(), 0.25f, 1e-6f) << "the user's preset is the one loaded";
        EXPECT_EQ (plugin.metaTree["path"].toString(), mine.getFullPathName());
        // The user's file must be unchanged byte for byte, in its own place, after both refreshes
        // and the load.
        EXPECT_EQ (mine.loadFileAsString(), mineBytes);
        if (c.usersOtherFile != juce::File())
        {
            EXPECT_EQ (c.usersOtherFile.loadFileAsString(), "the user's own bytes");
        }

        // The newcomer is kept too: in its place, or set aside.
        juce::StringArray copies;
        // Looks in the presets and in the damaged folder, since the newcomer may have ended in
        // either. The user's two own files are left out, so one remaining copy means it was
        // neither lost nor doubled.
        for (const auto& root : { userFolderOf (plugin), InternalPlugin::damagedPresetFolder() })
            for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*.fx"))
                if (entry.getFile() != mine && entry.getFile() != c.usersOtherFile)
                    copies.add (entry.getFile().getRelativePathFrom (root));
        EXPECT_EQ (copies.size(), 1) << copies.joinIntoString (" | ");
    }
    // The fixture's clearAll leaves these folders alone, so the test removes what its last case
    // put there.
    InternalPlugin::damagedPresetFolder().deleteRecursively();
    mediaDirectory.deleteRecursively();
}
}   // namespace preset_searcher_test
