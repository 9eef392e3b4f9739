/*
 * Drives saveCurrentPreset through its ordinary targets, its refusals and its failures, and checks
 * both the returned file and what then lies on disk. Most tests take the same path: writePreset
 * puts files down, the probe's metaTree gets a name and perhaps a pack, a save runs, and
 * filesBelow shows the result. An empty juce::File is the answer for a save that wrote nothing.
 * User folders lie under the shared presetDir, which the fixture does not empty, so the tests that
 * build a probe per case delete what they wrote before the next one.
 */
#include "PresetTestHelpers.h"
#include "framework/PlugLoadSave.h"

using namespace preset_testing;
using testing_helpers::runMessageLoopUntil;

namespace
{
using PresetSave = PresetFolders;

/** A probe whose state takes a while to gather, so that a save job is caught while it runs. */
class SlowStatePlugin : public ProbePlugin
{
public:
    void getStateInformation (juce::MemoryBlock& block) override
    {
        // Raised before the sleep, so a test that sees it has about 300 ms in which the job is
        // still gathering. It is not lowered again: it says that gathering began, not that it goes
        // on.
        inSave = true;
        juce::Thread::sleep (300);
        ProbePlugin::getStateInformation (block);
    }
    std::atomic<bool> inSave { false };
};
}   // namespace

TEST_F (PresetSave, AnOrdinarySaveGoesToUserAndReplacesEveryOtherCopyOfTheName)
{
    ProbePlugin p;
    const auto user = userFolderOf (p);
    // All six files hold the name "Bass" inside, Lead.fx too. That one survives the save, so
    // copies are matched by file name and not by the stored attribute. The age of 5000 ms makes
    // the check for a time within the last 4000 ms pass only for a freshly written file.
    for (auto path : { "Bass.fx", "Some Pack/Bass.fx", "User/Old/Bass.fx", "user/Bass.fx", "User/Bass.fx", "Some Pack/Lead.fx" })
        writePreset (user.getChildFile (path), "Bass", "01", {}, 5000);
    const auto factory = writePreset (factoryFolderOf (p).getChildFile ("Core/Bass.fx"), "Bass");

    ChangeCounter changes (p);
    // Change messages arrive through the message loop. Running it first delivers those still
    // pending from construction, so that the count taken next is a true baseline.
    testing_helpers::runMessageLoopFor (200);
    const int before = changes.count;
    p.metaTree.setProperty ("name", "Bass", nullptr);
    const auto written = p.saveCurrentPreset();

    EXPECT_EQ (written, user.getChildFile ("User/Bass.fx"));
    EXPECT_EQ (filesBelow (user), "Some Pack/Lead.fx | User/Bass.fx");
    EXPECT_TRUE (factory.existsAsFile());
    EXPECT_GT (written.getLastModificationTime().toMilliseconds(), juce::Time::currentTimeMillis() - 4000);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return changes.count == before + 1; }));

    // What was written loads back.
    auto tree = p.loadPresetXml (written);
    EXPECT_EQ (tree["product_name"].toString(), "Probe Plug 5");
    EXPECT_EQ (tree["preset_name"].toString(), "Bass");
    EXPECT_GT (tree["state"].toString().length(), 10);
}

// Runs one save per row and compares the returned file with the whole content of the user folder,
// so a stray second file fails as well as a wrong path.
TEST_F (PresetSave, WhatGetsWrittenDependsOnNameAccountAndLoading)
{
    struct Case
    {
        const char* what;
        const char* name;
        // Null leaves the property unset, while "" sets it to an empty text; pack works the same
        // way. The rows use both, since a missing and an empty pack must both end in "Core".
        const char* presetName;
        const char* pack;
        bool curator;
        // Path relative to the user folder, or null where the save must be refused without even
        // creating that folder.
        const char* expected;
    };
    // The spelling rows show the steps from name to file: "my_bass" becomes "my bass", then "My
    // Bass", then "My Bass.fx". From Bass: "Sub"? the colon, the quotes and the question mark go,
    // which leaves "Bass Sub". With ".." nothing usable is left, so it counts as no name.
    const Case cases[] = {
        { "name only in preset_name", "", "Lead", nullptr, false, "User/Lead.fx" },
        { "no name at all", "", "", nullptr, false, nullptr },
        { "curator without pack", "Bass", nullptr, nullptr, true, "Core/Bass.fx" },
        { "curator with pack", "Bass", nullptr, "Drums", true, "Drums/Bass.fx" },
        { "curator with an illegal pack", "Bass", nullptr, "..", true, "Core/Bass.fx" },
        { "curator with an empty pack", "Bass", nullptr, "", true, "Core/Bass.fx" },
        { "pack ignored for others", "Bass", nullptr, "Drums", false, "User/Bass.fx" },
        { "proper spelling on disk", "my lead", nullptr, nullptr, false, "User/My Lead.fx" },
        { "proper spelling on disk, underscores as spaces", "my_bass", nullptr, nullptr, false, "User/My Bass.fx" },
        { "what a file name cannot hold is dropped", "Bass: \"Sub\"?", nullptr, nullptr, false, "User/Bass Sub.fx" },
        { "a name that is only a folder step", "..", nullptr, nullptr, false, nullptr },
    };
    for (const auto& c : cases)
    {
        ProbePlugin p;
        // Done for ordinary accounts too: the sign-in belongs to the process, not to the probe, so
        // a curator from an earlier row must be replaced.
        signIn (p, c.curator);
        p.metaTree.setProperty ("name", c.name, nullptr);
        if (c.presetName != nullptr)
            p.metaTree.setProperty ("preset_name", c.presetName, nullptr);
        if (c.pack != nullptr)
            p.metaTree.setProperty ("pack", c.pack, nullptr);

        const auto written = p.saveCurrentPreset();
        const auto user = userFolderOf (p);
        if (c.expected == nullptr)
        {
            EXPECT_EQ (written, juce::File()) << c.what;
            EXPECT_FALSE (user.exists()) << c.what;
        }
        else
        {
            EXPECT_EQ (written, user.getChildFile (c.expected)) << c.what;
            EXPECT_EQ (filesBelow (user), juce::String (c.expected)) << c.what;
        }
        // The product fields are set whatever happened.
        EXPECT_EQ (p.metaTree["product_name"].toString(), "Probe Plug 5") << c.what;
        EXPECT_EQ (p.metaTree["product_version"].toString(), "9.07") << c.what;
        // The next row needs an absent folder: a refused save is recognised by the folder not
        // existing, and a good one by its file being alone there.
        user.deleteRecursively();
    }
}

// A save asked for while a load is pending must be refused before it touches anything, even the
// product fields that a save refused for its name still sets.
TEST_F (PresetSave, ASaveDuringALoadChangesNothing)
{
    ProbePlugin p;
    // Blocks keep coming but the fade never reaches the bottom: the load job waits.
    std::atomic<bool> stop { false };
    std::thread callback ([&] {
        while (! stop)
        {
            p.loadingFadeState.blockDone (false, 256, 48000.0);
            juce::Thread::sleep (2);
        }
    });
    // The load job waits for a fade only if audio is known to run, so the state is handed over
    // after the first block has been counted.
    while (! p.loadingFadeState.hasAudioRun())
        juce::Thread::sleep (1);

    const auto chunk = state_testing::chunkOf (p);
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.isLoading(); }));

    p.metaTree.setProperty ("name", "Bass", nullptr);
    // A ValueTree is a handle to shared data. Without createCopy both names would refer to the
    // same tree and the comparison could not fail.
    const auto before = p.metaTree.createCopy();
    EXPECT_EQ (p.saveCurrentPreset(), juce::File());
    EXPECT_TRUE (p.metaTree.isEquivalentTo (before)) << "not even the meta tree";
    EXPECT_FALSE (userFolderOf (p).exists());

    // With no more blocks coming the job stops waiting for the fade and finishes, which the wait
    // below confirms before the probe is destroyed.
    stop = true;
    callback.join();
    ASSERT_TRUE (state_testing::waitUntilIdle (p));
}

TEST_F (PresetSave, NamesFromOutsideNeverReachOutsideThePluginFolder)
{
    // Covers a wildcard, folder steps, separators, an absolute path and steps hidden behind a
    // harmless first part.
    const char* names[] = { "*", "..", ".", "a/b", "../../x", "../Other Plug/Bass", "/tmp/evil", "Bass/../../../x" };
    for (auto* name : names)
    {
        ProbePlugin p;
        const auto user = userFolderOf (p);
        // Other presets of this plug-in, a neighbour's presets and files around the folders.
        const juce::File keep[] = {
            writePreset (user.getChildFile ("User/Bass.fx"), "Bass"),
            writePreset (user.getChildFile ("Pack/Lead.fx"), "Lead"),
            writePreset (presetDir.getChildFile ("Other Plug/Bass.fx"), "Bass"),
            writePreset (presetDir.getChildFile ("x.fx"), "x"),
            writePreset (presetDir.getParentDirectory().getChildFile ("x.fx"), "x"),
        };
        // The pack counts for curators alone, so this account lets the same text act as folder and
        // as file name.
        signIn (p, true);
        p.metaTree.setProperty ("name", name, nullptr);
        p.metaTree.setProperty ("pack", name, nullptr);
        const auto written = p.saveCurrentPreset();
        // Refusing the name and cleaning it up are both accepted; what matters is that a file, if
        // written, lies below the plug-in's folder.
        if (written != juce::File())
        {
            EXPECT_TRUE (written.isAChildOf (user)) << name << " -> " << written.getFullPathName();
        }
        for (const auto& file : keep)
            EXPECT_TRUE (file.existsAsFile()) << name << ": " << file.getFullPathName();

        // The same names through the other doors that write, move or delete.
        p.getPresetFile (name);
        p.loadPreset (name, true);
        p.addPreset (user.getChildFile (juce::String (name) + ".fx"));
        for (const auto& file : keep)
            EXPECT_TRUE (file.existsAsFile()) << name << ": " << file.getFullPathName();

        // The kept files lie beside the plug-in's folder as well, so the whole of presetDir goes,
        // and the x.fx next to it needs a deletion of its own.
        presetDir.deleteRecursively();
        presetDir.getParentDirectory().getChildFile ("x.fx").deleteFile();
    }
}

TEST_F (PresetSave, APackFolderThatLinksOutsideKeepsTheFilesItPointsTo)
{
    ProbePlugin p;
    const auto user = userFolderOf (p);
    const auto outside = juce::File::createTempFile ("outside");
    ASSERT_TRUE (outside.createDirectory().wasOk());
    // One minute old, so that Mine/Bass.fx with age 0 is the newer of the two copies and the one a
    // lookup must return.
    const auto pointedAt = writePreset (outside.getChildFile ("Bass.fx"), "Bass", "01", {}, 60000);
    ASSERT_TRUE (user.createDirectory().wasOk());
    // The link is created at the path given as argument and points to outside; the user folder has
    // to exist before that.
    ASSERT_TRUE (outside.createSymbolicLink (user.getChildFile ("Linked Pack"), true));
    const auto newer = writePreset (user.getChildFile ("Mine/Bass.fx"), "Bass", "02", {}, 0);

    // Found through the link, but never deleted through it: not by a search...
    EXPECT_EQ (p.getPresetFile ("Linked Only"), juce::File());
    // Written after a lookup that found nothing, so the next lookup must notice a file that
    // appeared on disk in the meantime.
    writePreset (outside.getChildFile ("Linked Only.fx"), "Linked Only");
    EXPECT_EQ (p.getPresetFile ("Linked Only"), user.getChildFile ("Linked Pack/Linked Only.fx"));
    EXPECT_EQ (p.getPresetFile ("Bass"), newer);
    EXPECT_TRUE (pointedAt.existsAsFile());

    // ...nor by a save.
    p.metaTree.setProperty ("name", "Bass", nullptr);
    EXPECT_EQ (p.saveCurrentPreset(), user.getChildFile ("User/Bass.fx"));
    EXPECT_TRUE (pointedAt.existsAsFile());

    // A loose preset of that pack is not moved out through the link either.
    juce::StringPairArray linkedPack;
    linkedPack.set ("pack", "Linked Pack");
    // It lies at the top of the user folder and names the linked folder as its pack, so filing it
    // by pack would carry it through the link.
    const auto loose = writePreset (user.getChildFile ("Loose.fx"), "Loose", "01", linkedPack);
    p.addPreset (loose);
    EXPECT_TRUE (loose.existsAsFile());
    EXPECT_FALSE (outside.getChildFile ("Loose.fx").exists());
    outside.deleteRecursively();
}

// Old copies may go only once the new file is in place. Each case makes User/Bass.fx impossible to
// write, then expects both old copies, no change message and no temporary file.
TEST_F (PresetSave, AFailedWriteKeepsEveryOldFileAndReportsNothing)
{
    ProbePlugin p;
    const auto user = userFolderOf (p);
    const auto loose = writePreset (user.getChildFile ("Bass.fx"), "Bass");
    const auto packed = writePreset (user.getChildFile ("Some Pack/Bass.fx"), "Bass");

    struct Case
    {
        const char* what;
        std::function<void()> block;
        std::function<void()> unblock;
    };
    const auto userPack = user.getChildFile ("User");
    const Case cases[] = {
        // Root ignores permissions; a target that is a folder fails for everyone.
        { "target is a folder", [&] { userPack.getChildFile ("Bass.fx/inside.txt").create(); }, [&] { userPack.deleteRecursively(); } },
        { "pack folder is a file", [&] { userPack.replaceWithText ("x"); }, [&] { userPack.deleteFile(); } },
        { "read-only pack folder",
          [&] { userPack.createDirectory(); userPack.setReadOnly (true, false); },
          [&] { userPack.setReadOnly (false, false); userPack.deleteRecursively(); } },
    };
    for (const auto& c : cases)
    {
        c.block();
        // The probe file tells whether the permission has any effect for this user; if it can be
        // created, the save would succeed and the case is skipped.
        if (juce::String (c.what) == "read-only pack folder" && userPack.getChildFile ("probe").create().wasOk())
        {
            // Running as root: a read-only folder is still writable, nothing to show here.
            userPack.getChildFile ("probe").deleteFile();
            c.unblock();
            continue;
        }
        ChangeCounter changes (p);
        testing_helpers::runMessageLoopFor (200);
        const int before = changes.count;
        p.metaTree.setProperty ("name", "Bass", nullptr);
        EXPECT_EQ (p.saveCurrentPreset(), juce::File()) << c.what;
        // Messages come late, so a count read straight after the save would prove nothing. These
        // 50 ms give an unwanted one time to arrive.
        testing_helpers::runMessageLoopFor (50);
        EXPECT_EQ (changes.count, before) << c.what;
        EXPECT_TRUE (loose.existsAsFile()) << c.what;
        EXPECT_TRUE (packed.existsAsFile()) << c.what;
        EXPECT_FALSE (filesBelow (user).contains (".tmp")) << c.what << ": no temporary file is left";
        // Has to run before the next case: "User" must be gone as a folder before the second case
        // can put a file in its place.
        c.unblock();
    }
}

TEST_F (PresetSave, AMessageThreadSaveWaitsForARunningSaveJob)
{
    SlowStatePlugin p;
    p.metaTree.setProperty ("name", "Bass", nullptr);
    p.plugLoadSave->startJob (InternalPlugin::PlugLoadSave::savePresetJob);
    // From here the job is inside its 300 ms sleep, so the save below is sure to overlap with it.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return p.inSave.load(); }));
    EXPECT_TRUE (p.isSaving());
    EXPECT_FALSE (p.isLoading()) << "a save job is no load";

    const auto start = juce::Time::getMillisecondCounter();
    const auto written = p.saveCurrentPreset();
    const auto waited = juce::Time::getMillisecondCounter() - start;

    EXPECT_EQ (written, userFolderOf (p).getChildFile ("User/Bass.fx"));
    // Ten times the sleep: enough for a slow machine, yet short enough to show a save that sat out
    // a long timeout.
    EXPECT_LT (waited, 3000u);
    // The save may return before the job has reported its end, so the flag is polled. Both saves
    // aim at the same path, hence one file afterwards.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! p.isSaving(); }));
    EXPECT_EQ (filesBelow (userFolderOf (p)), "User/Bass.fx");
    EXPECT_TRUE (p.loadPresetXml (written).isValid());
}
