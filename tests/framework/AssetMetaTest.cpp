/*
 * Checks how a plugin turns its metadata into an audio link and a local file, when it asks the
 * server for fresh metadata, and where an answer ends up. The tests put properties into metaTree
 * or its "asset" child, or hand a record to addAssetMetaData, then look at the URL, the recorded
 * requests or the shared library. Where a StandInServer is used, it is declared before the plugin
 * and so outlives it.
 */
#include "MetadataTestHelpers.h"
#include "library/LibraryManager.h"
#include "online/DownloadPaths.h"

using namespace metadata_testing;
using testing_helpers::runMessageLoopFor;
using testing_helpers::runMessageLoopUntil;

namespace asset_meta_test
{
class AssetMeta : public PresetFolders
{
protected:
    // A ValueTree is a handle to shared data, so writing to the result changes the plugin's own
    // asset. The child is created if absent, which lets a test call this at any time.
    static juce::ValueTree assetOf (InternalPlugin& p) { return p.metaTree.getOrCreateChildWithName ("asset", nullptr); }

    // Hands out a deep copy made under the library lock, so callers can inspect it after the lock
    // is released. An invalid tree means no sample has that id; the default of -2 keeps a sample
    // without an id from reading as id 0.
    static juce::ValueTree sampleInLibrary (InternalPlugin& p, int id)
    {
        auto& library = *p.sharedData->library;
        const juce::ScopedLock sl (library.lock);
        for (const auto& s : library.samples)
            if ((int) s.getProperty ("id", -2) == id)
                return s.createCopy();
        return {};
    }
};

TEST_F (AssetMeta, TheLinkIsChosenByPriorityAndOldMediaFoldersAreMended)
{
    struct Case
    {
        const char* label;
        std::initializer_list<std::pair<const char*, const char*>> links;
        const char* expected;
    };
    // Presence decides, not content: an empty download_link still wins over a filled preview_link
    // and gives an empty URL. In the last case both 5462 folders become 1, not just the first.
    const Case cases[] = {
        { "download first", { { "preview_link", "http://h/p.mp3" }, { "audio_link", "http://h/a.wav" }, { "download_link", "http://h/d.wav" } }, "http://h/d.wav" },
        { "then audio", { { "preview_link", "http://h/p.mp3" }, { "audio_link", "http://h/a.wav" } }, "http://h/a.wav" },
        { "then preview", { { "preview_link", "http://h/p.mp3" } }, "http://h/p.mp3" },
        { "an empty link ends the search", { { "download_link", "" }, { "preview_link", "http://h/p.mp3" } }, "" },
        { "no link", {}, "" },
        { "old media folder, twice", { { "audio_link", "http://h/API/Media/5462/x/API/Media/5462/a.wav" } }, "http://h/API/Media/1/x/API/Media/1/a.wav" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        HookedPlugin p;
        auto asset = assetOf (p);
        for (const auto& [key, value] : c.links)
            asset.setProperty (key, value, nullptr);
        EXPECT_EQ (p.getAssetURL().toString (true), c.expected);
        // The local file follows from the mended URL, so an empty URL must give an empty File.
        if (juce::String (c.expected).isEmpty())
            EXPECT_EQ (p.getAssetFile(), juce::File());
        else
            EXPECT_EQ (p.getAssetFile(), getLocalFileForDownload (juce::URL (c.expected)));
    }
}

TEST_F (AssetMeta, AnOutdatedLinkServesAndAsksOnceForFreshMetadata)
{
    StandInServer server;
    HookedPlugin p;
    // Gives the refresh a clip to ask about; with neither an id nor a sample bank, no request
    // would go out.
    p.metaTree.setProperty ("asset_id", 42, nullptr);
    const juce::String link = "http://h" + juce::String (InternalPlugin::outdatedMediaMarker) + "a.wav";
    assetOf (p).setProperty ("audio_link", link, nullptr);

    EXPECT_EQ (p.getAssetURL().toString (true), link);
    // A refresh with a known asset_id empties the asset, so the same link is put back to make the
    // second call meet it again.
    assetOf (p).setProperty ("audio_link", link, nullptr);
    EXPECT_EQ (p.getAssetURL().toString (true), link);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return server.requestsTo ("clip/get_audio_info/").size() == 1; }));
    // Leaves time for a wrong second request to arrive; counting right after the first would miss
    // it.
    runMessageLoopFor (200);
    EXPECT_EQ (server.requestsTo ("clip/get_audio_info/").size(), 1u) << "one ask per link";
}

TEST_F (AssetMeta, RefreshAssetMetaAsksAboutTheKnownClip)
{
    struct Case
    {
        const char* label;
        std::initializer_list<std::pair<const char*, juce::var>> meta;
        const char* expectedFields;
    };
    // Zero is a valid id, while -1 stops the request even though a SampleBankName is there to fall
    // back on. A null expectedFields means no request at all.
    const Case cases[] = {
        { "asset_id 42", { { "asset_id", 42 } }, "id=42" },
        { "asset_id 0", { { "asset_id", 0 } }, "id=0" },
        { "sample bank", { { "SampleBankName", "Loop 7" } }, "filename=Loop 7_sample.flac" },
        { "an asset_id that names no clip", { { "asset_id", -1 }, { "SampleBankName", "Loop 7" } }, nullptr },
        { "nothing known", {}, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        StandInServer server;
        HookedPlugin p;
        for (const auto& [key, value] : c.meta)
            p.metaTree.setProperty (key, value, nullptr);
        assetOf (p).setProperty ("audio_link", "http://h/old.wav", nullptr);

        // Passing true makes the call finish its request before returning, so the result is read
        // without running the message loop.
        p.refreshAssetMeta (true);
        const auto asked = server.requestsTo ("clip/get_audio_info/");
        if (c.expectedFields == nullptr)
        {
            EXPECT_TRUE (asked.empty());
            continue;
        }
        ASSERT_EQ (asked.size(), 1u);
        EXPECT_EQ (asked[0].fieldList(), c.expectedFields);
        // Emptying is checked only where an asset_id is set; the sample bank case leaves it open.
        if (p.metaTree.hasProperty ("asset_id"))
        {
            EXPECT_EQ (assetOf (p).getNumProperties(), 0) << "emptied before asking";
        }
    }
}

TEST_F (AssetMeta, ASynchronousRefreshMergesItsOwnAnswer)
{
    StandInServer server;
    server.answerJson ("clip/get_audio_info/", R"({"id": 42, "audio_link": "http://h/fresh.wav"})");
    HookedPlugin p;
    p.metaTree.setProperty ("asset_id", 42, nullptr);
    // Another clip's answer waits in the store; only the request's own answer counts.
    p.apiAdaptor.saveResponse (API_Adaptor::endpoint ("clip/get_audio_info/").withParameter ("id", "7"), R"({"id": 7, "audio_link": "http://h/other.wav"})");

    p.refreshAssetMeta (true);
    EXPECT_EQ (assetOf (p)["audio_link"].toString(), "http://h/fresh.wav");
    EXPECT_EQ ((int) assetOf (p)["id"], 42);
}

TEST_F (AssetMeta, ARecordOfAnotherClipOnlyReachesTheLibrary)
{
    HookedPlugin p;
    assetOf (p).setProperty ("id", 5, nullptr);
    juce::ValueTree other ("response");
    other.setProperty ("id", 7, nullptr);
    other.setProperty ("title", "Other", nullptr);
    p.addAssetMetaData (other);

    EXPECT_FALSE (assetOf (p).hasProperty ("title"));
    // Record 7 differs from the asset's id 5, so it is stored in the library, where its "response"
    // type becomes "sample".
    const auto sample = sampleInLibrary (p, 7);
    ASSERT_TRUE (sample.isValid());
    EXPECT_EQ (sample.getType().toString(), "sample");
    EXPECT_EQ (sample["title"].toString(), "Other");

    // The same id again updates its one node.
    other.setProperty ("title", "Renamed", nullptr);
    p.addAssetMetaData (other);
    EXPECT_EQ (sampleInLibrary (p, 7)["title"].toString(), "Renamed");
    const juce::ScopedLock sl (p.sharedData->library->lock);
    int nodes = 0;
    // Counts the nodes directly, because sampleInLibrary stops at the first match and would hide a
    // duplicate.
    for (const auto& s : p.sharedData->library->samples)
        nodes += (int) s.getProperty ("id", -2) == 7 ? 1 : 0;
    EXPECT_EQ (nodes, 1);
}

TEST_F (AssetMeta, TheCurrentAssetIsMergedAndItsMissingAudioDownloadedUnderDownloads)
{
    StandInServer server;
    const juce::MemoryBlock audio ("RIFF-audio-bytes", 16);
    // Served only under folder 1 while the record names 5462, so the download succeeds only if the
    // link is mended first.
    server.answer ("API/Media/1/pk/loop.wav", 200, audio);
    HookedPlugin p;
    ChangeCounter changes (p);

    // The asset has no id yet, so this record counts as the current one and is merged, taking over
    // id 9.
    juce::ValueTree answer ("response");
    answer.setProperty ("id", 9, nullptr);
    answer.setProperty ("download_link", server.address ("API/Media/5462/pk/loop.wav"), nullptr);
    p.addAssetMetaData (answer);

    EXPECT_EQ ((int) assetOf (p)["id"], 9);
    const auto target = downloadDirectory.getChildFile ("API/Media/1/pk/loop.wav");
    EXPECT_EQ (p.getAssetFile(), target);
    // The file's existence alone is not enough: the download must also be no longer pending before
    // the bytes are compared.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return target.existsAsFile() && ! p.apiAdaptor.isDownloadPending (target); }, 10000));
    juce::MemoryBlock got;
    target.loadFileAsData (got);
    EXPECT_EQ (got, audio);
    EXPECT_GE (changes.count, 1);
    EXPECT_EQ (server.requestsTo ("API/Media/1/pk/loop.wav").size(), 1u) << "the mended folder is asked for";
}
}   // namespace asset_meta_test
