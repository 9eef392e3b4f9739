#include "OnlineTestHelpers.h"
#include "StandInServer.h"
#include "framework/ArchiveUnpacker.h"
#include "framework/globals.h"
#include "online/API_Adaptor.h"
#include "online/DownloadPaths.h"

#include <gtest/gtest.h>

using testing_helpers::ClientListener;
using testing_helpers::runMessageLoopFor;
using testing_helpers::runMessageLoopUntil;
using testing_helpers::SignedInAs;
using testing_helpers::StandInServer;

namespace
{
int filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*")
           + folder.getNumberOfChildFiles (juce::File::findFiles, ".*");
}
}   // namespace

TEST (Downloads, CleanFilePathTurnsWindowsPathsIntoOurs)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // Each backslash becomes a slash, but only a capital "C:" at the very start is dropped. Inside
    // a path, or in lower case, the drive letter stays, so "c:\x" ends as "c:/x".
    for (const auto& c : { Case { "clips\\pack\\x.wav", "clips/pack/x.wav" }, Case { "C:\\clips\\x.wav", "/clips/x.wav" },
                           Case { "a/C:\\b", "a/C:/b" }, Case { "c:\\x", "c:/x" }, Case { "/plain/path", "/plain/path" } })
        EXPECT_EQ (cleanFilePath (c.in), juce::String (c.out)) << c.in;
}

TEST (Downloads, ServerAddressesMapInsideTheirFoldersOrNowhere)
{
    const auto root = API_Adaptor::getRootAddress();
    struct Case
    {
        juce::String address;
        const char* expected;
    };
    // The mapping drops the host and the query, decodes escapes and turns "+" into a space. The
    // 5462 directly below API/Media becomes 1, while the same number elsewhere is kept. The
    // climbing paths cover plain dots, escaped dots, and escaped slashes and backslashes, so the
    // check has to see the decoded path: "..%5c" only turns into a step upwards after decoding.
    const Case cases[] = {
        { "http://h.test/API/Media/5462/a%20b_p.mp3", "API/Media/1/a b_p.mp3" },
        { "http://h.test/clips\\pack\\x.wav", "clips/pack/x.wav" },
        { "http://h.test/C:\\clips\\x.wav", "clips/x.wav" },   // confined: relative, not /clips/x.wav
        { "http://h.test/5462/x.wav", "5462/x.wav" },
        { "http://h.test/a/b_p.MP3", "a/b_p.MP3" },
        { "http://h.test/clips/loop.wav?x=1", "clips/loop.wav" },
        { "http://h.test/a+b.wav", "a b.wav" },
        { "http://h.test/a/../../../etc/passwd", nullptr },
        { "http://h.test/%2e%2e/%2e%2e/secret", nullptr },
        { "http://h.test/..%2fevil.wav", nullptr },
        { "http://h.test/a/..%5c..%5cevil.wav", nullptr },
        { "http://h.test/~/x", nullptr },
        { "http://h.test/", nullptr },
    };
    for (const auto& c : cases)
    {
        const auto file = getLocalFileForDownload (juce::URL (c.address));
        // An empty juce::File is the sign of a refused address, and callers must not write to it.
        EXPECT_EQ (file, c.expected == nullptr ? juce::File() : downloadDirectory.getChildFile (c.expected)) << c.address;
    }

    // The preset address carries its target in parameters instead of its path: the product names
    // the folder and the preset names the file, with ".fx" added.
    const juce::URL presetAddress (root + "presets/download_preset/");
    EXPECT_EQ (getLocalFileForDownload (presetAddress.withParameter ("preset_name", "Warm Pad").withParameter ("product_name", "Delay")),
               presetDir.getChildFile ("Delay/Warm Pad.fx"));
    EXPECT_EQ (getLocalFileForDownload (presetAddress), presetDir.getChildFile (".fx"));
    // The two parameters are held to different rules here. A product of ".." gives no file at all,
    // while a preset name that climbs still gives a file, which must lie inside the preset folder.
    EXPECT_EQ (getLocalFileForDownload (presetAddress.withParameter ("preset_name", "x").withParameter ("product_name", "..")), juce::File());
    EXPECT_TRUE (getLocalFileForDownload (presetAddress.withParameter ("preset_name", "../../x").withParameter ("product_name", "D")).isAChildOf (presetDir));
}

TEST (Downloads, APreviewMapsToItsFullQualityFileOnDisk)
{
    const auto folder = downloadDirectory.getChildFile ("API/Media/1");
    ASSERT_TRUE (folder.createDirectory());
    const juce::URL preview ("http://h.test/API/Media/5462/a%20b_p.mp3");
    // With no fuller file beside it, the preview maps to its own path, whether or not anything has
    // been downloaded there yet.
    EXPECT_EQ (getLocalFileForDownload (preview), folder.getChildFile ("a b_p.mp3"));

    folder.getChildFile ("a b.wav").createDirectory();   // a folder is no file
    folder.getChildFile ("a b.mp3").replaceWithText ("x");
    folder.getChildFile ("a b.flac").replaceWithText ("x");
    // The "_p" is taken off the name and the fuller formats are looked for in turn. The FLAC beats
    // the MP3 here, and the folder called "a b.wav" is passed over although WAV ranks higher.
    EXPECT_EQ (getLocalFileForDownload (preview), folder.getChildFile ("a b.flac"));
    folder.getChildFile ("a b.wav").deleteRecursively();
    folder.getChildFile ("a b.wav").replaceWithText ("x");
    // The FLAC is still there, so this result shows that a real WAV goes before it.
    EXPECT_EQ (getLocalFileForDownload (preview), folder.getChildFile ("a b.wav"));
}

TEST (Downloads, TheLocalFileOfAnAddressFollowsTheStorageRules)
{
    struct Case
    {
        juce::URL address;
        juce::File expected;
    };
    const juce::URL presetAddress (API_Adaptor::getRootAddress() + "presets/download_preset/");
    // The second row ties the two folder globals together: an address below API/Media lands in
    // mediaDirectory, while the others land under downloadDirectory by their own path.
    const Case cases[] = {
        { presetAddress.withParameter ("preset_name", "Warm Pad").withParameter ("product_name", "Compressor"), presetDir.getChildFile ("Compressor/Warm Pad.fx") },
        { juce::URL ("http://h.test/API/Media/5462/abc/loop.wav"), mediaDirectory.getChildFile ("1/abc/loop.wav") },
        { juce::URL ("http://h.test/Packs\\Drums\\kick.wav"), downloadDirectory.getChildFile ("Packs/Drums/kick.wav") },
        { juce::URL ("http://h.test/clips/a%20b+c.wav"), downloadDirectory.getChildFile ("clips/a b c.wav") },
    };
    for (const auto& c : cases)
        EXPECT_EQ (getLocalFileForDownload (c.address), c.expected) << c.address.toString (true);
    EXPECT_TRUE (getLocalFileForDownload (cases[1].address).isAChildOf (mediaDirectory));
}

TEST (Downloads, APreviewGivesWayToTheFirstFullFileBesideIt)
{
    const auto folder = downloadDirectory.getChildFile ("API/Media/1/rules");
    const juce::URL preview ("http://h.test/API/Media/5462/rules/loop_p.mp3");
    struct Case
    {
        const char* label;
        std::initializer_list<const char*> files, folders;
        const char* expected;
    };
    const Case cases[] = {
        { "nothing beside it", {}, {}, "loop_p.mp3" },
        { "an AIFF", { "loop.aif" }, {}, "loop.aif" },
        { "WAV before AIFF", { "loop.aif", "loop.wav" }, {}, "loop.wav" },
        { "a folder is no file", {}, { "loop.wav" }, "loop_p.mp3" },
    };
    for (const auto& c : cases)
    {
        // Each case starts from an empty folder, since a WAV left by the case before would win
        // over whatever this one puts there.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        for (auto* f : c.files)
            ASSERT_TRUE (folder.getChildFile (f).replaceWithText ("x"));
        for (auto* d : c.folders)
            ASSERT_TRUE (folder.getChildFile (d).createDirectory());
        EXPECT_EQ (getLocalFileForDownload (preview), folder.getChildFile (c.expected)) << c.label;
    }
    folder.deleteRecursively();
}

TEST (Downloads, AFailedDownloadLeavesTheOldFileAndNoTemporaryAndARetrySucceeds)
{
    StandInServer server;
    StandInServer::Reply cut;
    // This reply sends four bytes and then ends early, so the client has already received some
    // data when the download fails. The 404 has a body too, which must not be saved as if it were
    // audio.
    cut.body = juce::MemoryBlock ("half", 4);
    cut.missingBytes = 1000;
    server.answer ("media/cut.wav", cut);
    server.answer ("media/missing.wav", 404, juce::MemoryBlock ("not found page", 14));

    const auto folder = downloadDirectory.getChildFile ("media");
    const auto target = folder.getChildFile ("target.wav");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());

    API_Adaptor client;
    ClientListener listener (client);
    struct Case
    {
        juce::String address;
    };
    for (const auto& c : { Case { server.address ("media/missing.wav") }, Case { server.address ("media/cut.wav") }, Case { "http://127.0.0.1:9/media/dead.wav" } })
    {
        ASSERT_TRUE (target.replaceWithText ("old audio"));
        listener.answers.clear();
        // The request is queued directly because the target already exists; addDownload would skip
        // a file that is present, and the failure would never happen.
        client.addRequest (juce::URL (c.address), API_Adaptor::fileDownload, target);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! listener.answers.empty(); }, 15000)) << c.address;

        EXPECT_TRUE (listener.answers[0].isDownload()) << c.address;
        // A failed download still names its target in the address, so a listener can tell which
        // file it was. Only the empty text marks the failure.
        EXPECT_EQ (listener.answers[0].url, juce::URL (target)) << c.address;
        EXPECT_TRUE (listener.answers[0].text.isEmpty()) << c.address;
        EXPECT_EQ (target.loadFileAsString(), "old audio") << c.address;
        // The one file counted is the old audio. The count takes in hidden names, so a temporary
        // left behind would make it 2.
        EXPECT_EQ (filesIn (folder), 1) << c.address << ": no temporary file stays";
        EXPECT_FALSE (client.isDownloading());
    }

    // The failure announced, a later download of the same file tries again.
    target.deleteFile();
    server.answer ("media/missing.wav", 200, juce::MemoryBlock ("new audio", 9));
    listener.answers.clear();
    // The target had to be deleted first, as addDownload fetches only what is missing. This also
    // shows that the earlier failure left no entry that blocks the same file.
    client.addDownload (juce::URL (server.address ("media/missing.wav")), target);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return listener.answers.size() == 1; }));
    EXPECT_EQ (target.loadFileAsString(), "new audio");
    EXPECT_EQ (listener.answers[0].text, target.getFullPathName());

    // Present files are never fetched again.
    const auto before = server.requestsTo ("media/missing.wav").size();
    client.addDownload (juce::URL (server.address ("media/missing.wav")), target);
    client.download (juce::URL());
    client.addDownload (juce::URL (server.address ("media/missing.wav")), juce::File());
    // None of these calls should produce an answer, so there is nothing to wait for and the loop
    // just runs long enough for a stray request to show up.
    runMessageLoopFor (300);
    EXPECT_EQ (server.requestsTo ("media/missing.wav").size(), before);
}

TEST (Downloads, HostileServerPathsWriteNothingOutsideTheDownloadsFolder)
{
    StandInServer server;
    // The server has a body ready for each of these paths, so a file missing later cannot be put
    // down to a 404.
    for (const auto* path : { "%2e%2e/escape.wav", "C:\\escape2.wav", "..%2fescape3.wav" })
        server.answer (path, 200, juce::MemoryBlock ("x", 1));

    API_Adaptor client;
    for (const auto* path : { "%2e%2e/escape.wav", "C:\\escape2.wav", "..%2fescape3.wav" })
        client.download (juce::URL (server.address (path)));
    runMessageLoopFor (500);

    for (const auto* name : { "escape.wav", "escape2.wav", "escape3.wav" })
    {
        EXPECT_FALSE (appDir.getChildFile (name).exists()) << name;
        EXPECT_FALSE (juce::File ("/" + juce::String (name)).exists()) << name;
    }
}

TEST (Downloads, ManyDownloadsFromASlowServerAllFinishTenAtATime)
{
    StandInServer server;
    StandInServer::Reply slow;
    // The delay keeps each transfer open long enough to overlap with others. Of the 12, at most 10
    // may run together, so at least two must wait for a free place and still finish.
    slow.delayMs = 300;
    slow.body = juce::MemoryBlock ("audio", 5);
    for (int i = 0; i < 12; ++i)
        server.answer ("many/" + juce::String (i) + ".wav", slow);

    API_Adaptor client;
    ClientListener listener (client);
    for (int i = 0; i < 12; ++i)
        client.download (juce::URL (server.address ("many/" + juce::String (i) + ".wav")));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return listener.answers.size() == 12; }, 15000)) << listener.answers.size();

    EXPECT_LE (server.mostAtOnce(), 10);
    // The lower bound shows that downloads really overlap; fetching them one by one would also
    // satisfy the limit of 10.
    EXPECT_GE (server.mostAtOnce(), 2);
    for (const auto& answer : listener.answers)
        EXPECT_EQ (juce::File (answer.text).loadFileAsString(), "audio");
    EXPECT_FALSE (client.isDownloading());
    EXPECT_EQ (client.downloadProgress.load(), 0);
}

TEST (Downloads, IsDownloadingAnswersAtOnceWhileADownloadConnects)
{
    StandInServer server;
    StandInServer::Reply hang;
    hang.hang = true;
    server.answer ("slow.wav", hang);
    const auto target = downloadDirectory.getChildFile ("slow.wav");

    API_Adaptor client;
    client.download (juce::URL (server.address ("slow.wav")));
    // Waiting until the server has seen the request makes sure the download is in flight, with its
    // reply still held back, when the timing starts.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! server.requestsTo ("slow.wav").empty(); }));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (client.isDownloading (target));
    // Paths are compared without regard to case, so the upper-case spelling counts as the same
    // download.
    EXPECT_TRUE (client.isDownloading (juce::File (target.getFullPathName().toUpperCase())));
    EXPECT_TRUE (client.isDownloading());
    EXPECT_FALSE (client.isDownloading (downloadDirectory.getChildFile ("other.wav")));
    // The four queries together get 50 ms. A query that waited for the hanging connection would go
    // far past that. The test then ends with the download still open, and the client is destroyed
    // before the server.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 50.0);
}

TEST (Downloads, PresetsLandInTheirProductAndPackFolders)
{
    StandInServer server;
    server.answer ("presets/download_preset/", 200, juce::MemoryBlock ("preset", 6));

    API_Adaptor client;
    ClientListener listener (client);
    client.downloadPreset ("warm pad", "TW Delay", "Factory");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! listener.answers.empty(); }));
    // The name is capitalised word by word, and the "TW " in front of the product is dropped. The
    // space is part of that prefix, so "TWDelay" keeps its name in the cases below.
    EXPECT_EQ (presetDir.getChildFile ("Delay/Factory/Warm Pad.fx").loadFileAsString(), "preset");
    const auto sent = server.requestsTo ("presets/download_preset/");
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].method, "GET");

    struct Case
    {
        const char* product;
        const char* pack;
        const char* expected;
    };
    // An empty pack puts the file straight into the product's folder. A pack of "../x" is turned
    // down even though Delay/../x would still lie within the preset folder, because it leaves the
    // product's own.
    for (const auto& c : { Case { "Delay", "", "Delay/Warm Pad.fx" }, Case { "TWDelay", "", "TWDelay/Warm Pad.fx" },
                           Case { "Delay", "../x", nullptr }, Case { "..", "p", nullptr }, Case { "Delay", "a/../..", nullptr } })
    {
        listener.answers.clear();
        // The count starts one level above the preset folder and goes through all subfolders, so a
        // file that climbed out by one step would be noticed too.
        const auto before = presetDir.getParentDirectory().findChildFiles (juce::File::findFiles, true, "*.fx").size();
        client.downloadPreset ("warm pad", c.product, c.pack);
        if (c.expected != nullptr)
        {
            ASSERT_TRUE (runMessageLoopUntil ([&] { return ! listener.answers.empty(); })) << c.expected;
            EXPECT_TRUE (presetDir.getChildFile (c.expected).existsAsFile()) << c.expected;
        }
        else
        {
            runMessageLoopFor (300);
            EXPECT_EQ (presetDir.getParentDirectory().findChildFiles (juce::File::findFiles, true, "*.fx").size(), before) << c.pack;
        }
    }
}

TEST (Downloads, AClipFetchesOnlyTheLinkTheServiceNames)
{
    StandInServer server;
    server.answer ("media/full.wav", 200, juce::MemoryBlock ("full", 4));
    server.answer ("media/p_p.mp3", 200, juce::MemoryBlock ("preview", 7));
    const SignedInAs user ("me@example.test");

    struct Case
    {
        juce::String answer;
        const char* fetched;
    };
    // The full link is preferred, and the preview is used only when the download_link field is
    // absent. A field that is present but empty fetches nothing, and neither does a reply that
    // cannot be parsed.
    const Case cases[] = {
        { "{\"download_link\": \"" + server.address ("media/full.wav") + "\", \"preview_link\": \"" + server.address ("media/p_p.mp3") + "\"}", "media/full.wav" },
        { "{\"preview_link\": \"" + server.address ("media/p_p.mp3") + "\"}", "media/p_p.mp3" },
        { "{\"download_link\": \"\", \"preview_link\": \"" + server.address ("media/p_p.mp3") + "\"}", nullptr },
        { "not json", nullptr },
    };
    for (const auto& c : cases)
    {
        // A file kept from an earlier run would count as present, and the second request expected
        // below might then never be sent.
        downloadDirectory.getChildFile ("media").deleteRecursively();
        const auto before = server.allRequests().size();
        server.answerJson ("clip/get_audio_info/", c.answer);

        API_Adaptor client;
        ClientListener listener (client);
        client.downloadAudio (42, {});
        if (c.fetched != nullptr)
            ASSERT_TRUE (runMessageLoopUntil ([&] { return ! listener.answers.empty(); })) << c.answer;
        else
            runMessageLoopFor (300);

        const auto all = server.allRequests();
        // The look-up is always one request, and a named link adds exactly one more. Comparing the
        // totals also catches a fetch of the other link.
        ASSERT_EQ (all.size() - before, c.fetched != nullptr ? 2u : 1u) << c.answer;
        EXPECT_EQ (all[before].fieldList(), "id=42&email=me@example.test");
        if (c.fetched != nullptr)
        {
            EXPECT_EQ (all[before + 1].path, "/" + juce::String (c.fetched));
        }
        EXPECT_TRUE (client.responses.isEmpty() || listener.answers.size() == 1) << "the look-up is not stored";
    }

    API_Adaptor client;
    const auto before = server.allRequests().size();
    client.downloadAudio (-1, "pack");
    EXPECT_EQ (server.allRequests().size(), before);
}

TEST (Downloads, ABodyPastTheBoundOfWhatItFetchesFailsAndLeavesNoFile)
{
    // Packs may take what the volume holds short of the unpacker's margin: 4 MB here.
    ArchiveUnpacker::setFreeSpaceForTests (ArchiveUnpacker::freeSpaceMargin + (4 << 20));
    StandInServer server;
    API_Adaptor client;
    ClientListener listener (client);

    struct Case
    {
        const char* what;
        bool preset;                 // else a pack's archive
        juce::int64 bytes;           // the body the server streams
        // A stated length lets the client refuse before it reads the body. Without one it has to
        // count the bytes as they arrive, so both ways are tried for presets and for packs.
        bool declared;               // whether it states its length first
        bool arrives;
    };
    const Case cases[] = {
        { "a preset streaming 64 MB with no length", true, 64 << 20, false, false },
        { "a preset declaring 64 MB", true, 64 << 20, true, false },
        { "a small preset with no length", true, 1000, false, true },
        { "a pack streaming 8 MB with no length", false, 8 << 20, false, false },
        { "a pack declaring 8 MB", false, 8 << 20, true, false },
        { "a small pack with no length", false, 1000, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StandInServer::Reply reply;
        reply.body = juce::MemoryBlock ("<", 1);
        // One byte is the body itself and the rest is padding, so the total comes to exactly
        // c.bytes.
        reply.paddingBytes = c.bytes - 1;
        reply.undeclaredLength = ! c.declared;
        const auto path = c.preset ? juce::String ("presets/download_preset/") : juce::String ("API/Packs/BigPack.zip");
        server.answer (path, reply);

        const auto target = c.preset ? API_Adaptor::getPresetDownloadFile ("Big", "Delay", "Remote")
                                     : getLocalFileForDownload (juce::URL (server.address (path)));
        // Clearing the folder makes sure the file is really fetched, and that the file count below
        // sees only what this case wrote.
        target.getParentDirectory().deleteRecursively();
        listener.answers.clear();
        const auto asked = server.requestsTo (path).size();
        if (c.preset)
            client.downloadPreset ("Big", "Delay", "Remote");
        else
            client.download (juce::URL (server.address (path)));
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! listener.answers.empty(); }, 30000));

        // This rules out a failure for the wrong reason: the client must have sent the request and
        // turned down the reply, not skipped the download.
        EXPECT_EQ (server.requestsTo (path).size(), asked + 1) << "the server was asked and answered";
        ASSERT_TRUE (listener.answers[0].isDownload());
        EXPECT_EQ (listener.answers[0].text.isNotEmpty(), c.arrives) << "a failed request is told as failed";
        // A file that does not exist has size 0, so the same comparison covers both a finished and
        // a failed download.
        EXPECT_EQ (target.getSize(), c.arrives ? c.bytes : 0);
        EXPECT_EQ (filesIn (target.getParentDirectory()), c.arrives ? 1 : 0) << "no partly written file stays";
        EXPECT_FALSE (client.isDownloading());
        target.getParentDirectory().deleteRecursively();
    }
    // The free space was set through a static call, so it would otherwise carry over into tests
    // that run later in the same process.
    ArchiveUnpacker::setFreeSpaceForTests (-1);
}
