#include "LibraryTestHelpers.h"
#include "../framework/PresetTestHelpers.h"
#include "../online/StandInServer.h"
#include <optional>

using namespace library_testing;
using preset_testing::ChangeCounter;
using testing_helpers::StandInServer;

namespace
{
StandInServer::Reply json (const juce::String& text, int delayMs = 0)
{
    StandInServer::Reply reply;
    // The size is the UTF-8 byte count, not the character count, so text outside ASCII is not cut
    // short.
    reply.body = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    reply.delayMs = delayMs;
    return reply;
}

// Paths are taken relative to the folder and sorted, so the result does not depend on the order in
// which the disk lists them. An empty folder gives an empty string.
juce::String filesBelow (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        names.add (entry.getFile().getRelativePathFrom (folder));
    names.sort (false);
    return names.joinIntoString (" | ");
}

// Builds the pack's tree with presets named from "p0" upwards: four presets give p0 to p3.
juce::ValueTree packNode (int id, int numPresets)
{
    juce::ValueTree pack ("pack", { { "id", id }, { "name", "Dub" }, { "plugin", "Varnock" } });
    juce::ValueTree names ("presets");
    for (int i = 0; i < numPresets; ++i)
        names.appendChild (juce::ValueTree ("preset", { { "name", "p" + juce::String (i) } }), nullptr);
    pack.appendChild (names, nullptr);
    return pack;
}
}   // namespace

class PackDownloading : public LibraryFixture
{
protected:
    /** Puts a pack into the library, as the browser finds it, and settles the messages it causes. */
    juce::ValueTree addPack (int id, int numPresets)
    {
        auto node = packNode (id, numPresets);
        // A ValueTree is a reference to shared data, so the node returned below is the very one
        // now in the library.
        library->packs.getOrCreateChildWithName ("Varnock", nullptr).appendChild (node, nullptr);
        // The start-up's pack list is answered first: its change message is not the downloader's.
        EXPECT_TRUE (runMessageLoopUntil ([this] { return library->api.getNumOutstandingRequests() == 0 && ! library->api.isThreadRunning(); }));
        testing_helpers::runMessageLoopFor (200);
        return node;
    }
};

TEST_F (PackDownloading, EachPresetOfThePackIsFetchedWithProgressAndOneChangeMessageAtTheEnd)
{
    struct Case
    {
        juce::String record;
        int expectedFiles;
        juce::String label;
    };
    // The started pack has id 5. The second record fails on its id; the third has the right id but
    // a pack name that climbs out of the folder.
    const std::vector<Case> cases {
        { R"({"preset": {"pack_id": 5, "pack": "Dub", "asset_id": -1}})", 4, "same pack" },
        { R"({"preset": {"pack_id": 6, "pack": "Other", "asset_id": -1}})", 0, "another pack's presets are skipped" },
        { R"({"preset": {"pack_id": 5, "pack": "../../x", "asset_id": -1}})", 0, "a record's pack never leaves the presets folder" },
    };
    for (const auto& c : cases)
    {
        StandInServer server;
        // The delays hold each progress value long enough for the polling loop below to see it.
        server.answer ("presets/get_preset/", json (c.record, 150));
        server.answer ("presets/download_preset/", json ("<Preset/>", 300));
        // The cases share these folders, so what an earlier one left would be counted again.
        presetDir.deleteRecursively();
        appDir.getChildFile ("x").deleteRecursively();

        auto& lib = makeLibrary();
        const auto pack = addPack (5, 4);
        // Stops listening before the library it listens to goes.
        std::optional<ChangeCounter> changes;
        changes.emplace (lib);

        lib.packDownloader.startPack (pack);
        // Asked before the message loop has run: the pack counts as downloading as soon as
        // startPack returns.
        EXPECT_TRUE (lib.isDownloadingPack (5)) << c.label;
        std::vector<float> seen;
        juce::StringArray filesAtChange;
        ASSERT_TRUE (runMessageLoopUntil ([&] {
            if (const float p = lib.packDownloader.progress.load(); seen.empty() || seen.back() != p)
                seen.push_back (p);
            // Taken once, at the first change message. An empty folder still adds one empty
            // string, so the array is no longer empty and later files cannot alter the snapshot.
            if (changes->count > 0 && filesAtChange.isEmpty())
                filesAtChange.add (filesBelow (presetDir));
            return ! lib.packDownloader.isThreadRunning() && changes->count > 0;
        },
                                          10000))
            << c.label;

        // With four presets the steps are 0/4, 1/4, 2/4 and 3/4, all exact in a float, so they can
        // be compared for equality. 1.0 never shows.
        EXPECT_EQ (seen, std::vector<float> ({ 0.0f, 0.25f, 0.5f, 0.75f })) << c.label;
        EXPECT_EQ (server.requestsTo ("presets/get_preset/").size(), 4u) << c.label;
        EXPECT_EQ (server.requestsTo ("presets/get_preset/")[1].field ("preset_name"), "p1") << c.label;
        EXPECT_EQ (server.requestsTo ("presets/download_preset/").size(), (size_t) c.expectedFiles) << c.label;
        // The change message comes only once every file is in.
        const auto expectedFiles = c.expectedFiles == 0 ? juce::String() : juce::String ("Varnock/Dub/P0.fx | Varnock/Dub/P1.fx | Varnock/Dub/P2.fx | Varnock/Dub/P3.fx");
        EXPECT_EQ (filesAtChange[0], expectedFiles) << c.label;
        EXPECT_FALSE (appDir.getChildFile ("x").exists()) << c.label;
        EXPECT_FALSE (lib.isDownloadingPack (5)) << c.label;
        // The counter goes before the library it listens to, and the library before the server,
        // which ends with this pass of the loop.
        changes.reset();
        library.reset();
    }
}

TEST_F (PackDownloading, ACancelReturnsAtOnceEmptiesTheQueueAndSendsNothingMore)
{
    StandInServer server;
    server.answer ("presets/get_preset/", json (R"({"preset": {"pack_id": 5, "pack": "Dub", "asset_id": -1}})", 300));
    server.answer ("presets/download_preset/", json ("<Preset/>"));
    auto& lib = makeLibrary();
    const auto pack = addPack (5, 10);
    ChangeCounter changes (lib);

    lib.packDownloader.startPack (pack);
    // One of ten presets done is 0.1, so the cancel falls while the worker is busy with the
    // second.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return lib.packDownloader.progress.load() >= 0.1f; }));

    auto start = juce::Time::getMillisecondCounter();
    lib.packDownloader.cancel();
    // The bound lies well below the 300 ms a record takes, so a cancel that waited for the pending
    // reply would fail here.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 50u);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! lib.packDownloader.isThreadRunning(); }, 1000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
    EXPECT_FALSE (lib.isDownloadingPack (5));

    const auto asked = server.requestsTo ("presets/get_preset/").size();
    testing_helpers::runMessageLoopFor (500);
    EXPECT_EQ (server.requestsTo ("presets/get_preset/").size(), asked);
    // One finished request, one under way at the cancel, and room for one more begun just then.
    EXPECT_LE (asked, 3u);
    EXPECT_EQ (lib.packDownloader.api.getNumOutstandingRequests(), 0);
    EXPECT_EQ (lib.packDownloader.api.responses.size(), 0);
    EXPECT_EQ (changes.count, 0);
}

TEST_F (PackDownloading, ASampleDownloadFetchesItsSFZPresetOnce)
{
    StandInServer server;
    server.answer ("presets/download_preset/", json ("<Preset/>"));
    auto& lib = makeLibrary();
    auto& downloader = lib.packDownloader;

    // Plays a finished media download: the path is stored as a response and the callback is called
    // directly, without any transfer.
    const auto deliver = [&] (const juce::String& fileName) {
        const auto file = downloadDirectory.getChildFile ("API/Media/" + fileName);
        downloader.api.saveResponse (juce::URL (file), file.getFullPathName());
        downloader.changeListenerCallback (&downloader.api);
    };
    // Of these four calls the first alone leads to a request. The upper-case extension, the extra
    // ".txt" and the callback without a new response lead to none.
    deliver ("Kick_sample.flac");
    deliver ("Snare_sample.FLAC");
    deliver ("Kick_sample.flac.txt");
    downloader.changeListenerCallback (&downloader.api);   // the same answer again

    ASSERT_TRUE (runMessageLoopUntil ([&] { return presetDir.getChildFile ("SFZ/User/Kick.fx").existsAsFile(); }));
    // Gives a wrong second request time to reach the server before they are counted.
    testing_helpers::runMessageLoopFor (300);
    const auto requests = server.requestsTo ("presets/download_preset/");
    EXPECT_EQ (requests.size(), 1u);
    EXPECT_EQ (filesBelow (presetDir), "SFZ/User/Kick.fx");
}
