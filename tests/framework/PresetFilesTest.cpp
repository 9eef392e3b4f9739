/*
 * Checks how presets on disk are found by name, set aside when damaged or outdated, filed into
 * pack folders and fetched from a server. Each test lays out files below the user or factory
 * folder, calls one of the plug-in's lookup or filing methods, and then compares both the answer
 * and what is left on disk. The user folder may be rearranged, while the factory folder is only
 * read. Files set aside keep their relative path below damagedPresetFolder, under the plug-in's
 * name, so the tests can look for them there.
 */
#include "PresetTestHelpers.h"
#include "online/StandInServer.h"

using namespace preset_testing;
using testing_helpers::runMessageLoopUntil;

using PresetFiles = PresetFolders;

TEST_F (PresetFiles, TheNewestCopyOfANameWinsAndOlderCopiesAreSetAside)
{
    ProbePlugin p;
    const auto user = userFolderOf (p);
    // The last argument is the file's age: 60000 here against 1000 for the copy in Pack B, which
    // therefore counts as the newest.
    const auto older = writePreset (user.getChildFile ("Pack A/lead.fx"), "Lead", "01", {}, 60000);
    const auto olderText = older.loadFileAsString();
    const auto newer = writePreset (user.getChildFile ("Pack B/Lead.fx"), "Lead", "02", {}, 1000);
    // Two near misses that must not be taken for copies: a longer name starting with "Lead", and
    // the right name with another extension.
    const auto other = writePreset (user.getChildFile ("Pack A/Leader.fx"), "Leader");
    const auto notPreset = user.getChildFile ("Pack A/Lead.txt");
    notPreset.replaceWithText ("x");

    // The name is matched without regard to case, so "lead" finds Lead.fx, and lead.fx counts as a
    // copy of the same preset.
    EXPECT_EQ (p.getPresetFile ("lead"), newer);
    EXPECT_FALSE (older.exists());
    EXPECT_EQ (InternalPlugin::damagedPresetFolder().getChildFile (p.getName()).getChildFile ("Pack A/lead.fx").loadFileAsString(), olderText);
    EXPECT_TRUE (newer.exists());
    EXPECT_TRUE (other.exists());
    EXPECT_TRUE (notPreset.exists());
    EXPECT_EQ (p.getPresetFile ("Nothing Here"), juce::File());
}

TEST_F (PresetFiles, FactoryPresetsAreFoundAndShadowedByUserCopies)
{
    ProbePlugin p;
    const auto factory = writePreset (factoryFolderOf (p).getChildFile ("Core/Warm Pad.fx"), "Warm Pad", "01", {}, 0);
    const auto factoryOld = writePreset (factoryFolderOf (p).getChildFile ("Old/Warm Pad.fx"), "Warm Pad", "01", {}, 60000);
    // An underscore matches a space and case is ignored. Of the two factory copies the one with
    // age 0 wins, but the loser is not moved away.
    EXPECT_EQ (p.getPresetFile ("warm_pad"), factory);
    EXPECT_TRUE (factoryOld.exists()) << "the factory folder is only read";

    // With age 120000 this is the oldest of the three copies, so only its place in the user folder
    // can make it win.
    const auto user = writePreset (userFolderOf (p).getChildFile ("User/Warm Pad.fx"), "Warm Pad", "02", {}, 120000);
    EXPECT_EQ (p.getPresetFile ("Warm Pad"), user) << "a user copy shadows the factory one, however old";
    EXPECT_TRUE (factory.exists());
}

TEST_F (PresetFiles, UnreadableFilesAreSetAsideOnlyInsideTheUserFolder)
{
    ProbePlugin p;
    const auto user = userFolderOf (p);
    struct Case
    {
        const char* what;
        juce::String text;
        bool readable;
    };
    const Case cases[] = {
        { "not xml", "garbage", false },
        { "root without attributes", "<Preset/>", false },
        { "a preset", "<Preset name=\"X\" state=\"01\"/>", true },
    };
    for (const auto& c : cases)
    {
        // The same text goes to one file in the user folder and one outside it, so that the two
        // differ in their location alone.
        const auto mine = user.getChildFile ("User/X.fx");
        const auto elsewhere = factoryRoot.getChildFile ("X.fx");
        for (auto file : { mine, elsewhere })
        {
            file.getParentDirectory().createDirectory();
            file.replaceWithText (c.text);
        }
        const auto setAside = InternalPlugin::damagedPresetFolder().getChildFile (p.getName()).getChildFile ("User/X.fx");
        EXPECT_EQ (p.loadPresetXml (mine).isValid(), c.readable) << c.what;
        EXPECT_EQ (mine.exists(), c.readable) << c.what;
        // Loading a file that does not exist gives an empty string, so for the readable case this
        // checks that nothing was set aside.
        EXPECT_EQ (setAside.loadFileAsString(), c.readable ? juce::String() : c.text) << c.what;
        EXPECT_EQ (p.loadPresetXml (elsewhere).isValid(), c.readable) << c.what;
        EXPECT_TRUE (elsewhere.exists()) << c.what;
        // Cleared in each round, or the next case could find the file of this one.
        InternalPlugin::damagedPresetFolder().deleteRecursively();
    }
}

TEST_F (PresetFiles, ASecondDownloadRequestInARowIsSwallowed)
{
    testing_helpers::StandInServer server;
    juce::MemoryBlock body;
    // A pack's preset names its pack: the arrived file's record replaces the one asked with.
    const juce::String text ("<Preset name=\"Far Away\" pack=\"Remote Pack\" state=\"01\"/>");
    body.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    server.answer ("presets/download_preset/", 200, body);

    ProbePlugin p;
    // The pack recorded on the node decides the folder the download lands in, here "Remote Pack".
    p.getMetaForPreset ("Far Away").setProperty ("pack", "Remote Pack", nullptr);
    const auto target = presetDir.getChildFile ("Probe Plug 5/Remote Pack/Far Away.fx");
    for (int i = 1; i <= 3; ++i)
    {
        // A file already there is never fetched again, so each round starts without it.
        target.deleteFile();
        p.downloadPreset ("Far Away");
        // Round 2 is the swallowed one and brings no file, so it waits just for the downloader to
        // be idle.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! p.apiAdaptor.isDownloading() && (i == 2 || target.existsAsFile()); }))
            << i;
    }
    EXPECT_EQ (server.requestsTo ("presets/download_preset/").size(), 2u) << "requests 1 and 3";
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_EQ (target.loadFileAsString(), text);
    EXPECT_EQ (InternalPlugin::getLastDownloadAttempt(), "Far Away");
    // No temporary file of the download is left, none of them ever looked like a preset.
    EXPECT_EQ (filesBelow (presetDir.getChildFile ("Probe Plug 5")), "Remote Pack/Far Away.fx");
}

TEST_F (PresetFiles, AddPresetFilesLoosePresetsIntoTheirPackFolders)
{
    ProbePlugin p;
    const auto user = userFolderOf (p);
    juce::StringPairArray drums;
    drums.set ("pack", "Drums");
    // Kick lies loose and names the pack Drums, so it moves to Drums. Preset 10 names no pack and
    // goes to User. Preset 2 also names Drums but already lies in a folder, so it stays in Keys.
    const auto loose = writePreset (user.getChildFile ("Kick.fx"), "Kick", "01", drums);
    const auto plain = writePreset (user.getChildFile ("Preset 10.fx"), "Preset 10");
    const auto inPack = writePreset (user.getChildFile ("Keys/Preset 2.fx"), "Preset 2", "01", drums);
    const auto factory = writePreset (factoryFolderOf (p).getChildFile ("Kit.fx"), "Kit");

    // The last file is added twice to show that a repeated call creates no second entry.
    for (auto file : { loose, plain, inPack, factory, inPack })
        p.addPreset (file);

    EXPECT_EQ (filesBelow (user), "Drums/Kick.fx | Keys/Preset 2.fx | User/Preset 10.fx");
    EXPECT_TRUE (factory.existsAsFile());
    // Numbers are sorted by value, so Preset 2 comes before Preset 10.
    EXPECT_EQ (p.presetNames.joinIntoString (" | "), "Kick | Kit | Preset 2 | Preset 10");
    EXPECT_EQ (p.getMetaForPreset ("Kick")["pack"].toString(), "Drums");
    EXPECT_EQ (p.getMetaForPreset ("Kick")["state"].toString(), "01") << "the node carries the file's state text";
    EXPECT_TRUE (p.getMetaForPreset ("Kick").getChildWithName ("asset").isValid());

    // An unreadable file is forgotten and set aside.
    const auto broken = user.getChildFile ("Drums/Kick.fx");
    broken.replaceWithText ("not a preset");
    // Counted before the failing call, which must remove exactly the node of the broken preset.
    const auto nodes = p.presetsTree.getNumChildren();
    p.addPreset (broken);
    EXPECT_FALSE (broken.exists());
    EXPECT_EQ (InternalPlugin::damagedPresetFolder().getChildFile (p.getName()).getChildFile ("Drums/Kick.fx").loadFileAsString(), "not a preset");
    EXPECT_EQ (p.presetsTree.getNumChildren(), nodes - 1);
    InternalPlugin::damagedPresetFolder().deleteRecursively();
}

TEST_F (PresetFiles, RefreshTakesAnArrivedFileIntoTheListAndTellsTheListeners)
{
    ProbePlugin p;
    ChangeCounter changes (p);
    // Lets changes from construction arrive first, so that they are not counted as caused by the
    // refresh.
    testing_helpers::runMessageLoopFor (200);
    const int before = changes.count;
    // No file of this name exists yet, so the call must send no message.
    p.refreshPresetFromFile ("Arrived");
    testing_helpers::runMessageLoopFor (50);
    EXPECT_EQ (changes.count, before);

    writePreset (userFolderOf (p).getChildFile ("Net/Arrived.fx"), "Arrived");
    // Asked for in lower case, but the list takes the name in the preset's own spelling.
    p.refreshPresetFromFile ("arrived");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return changes.count == before + 1; }));
    EXPECT_TRUE (p.presetNames.contains ("Arrived"));
}
