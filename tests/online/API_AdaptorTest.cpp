#include "../TestHelpers.h"
#include "StandInServer.h"
#include "framework/globals.h"
#include "online/API_Adaptor.h"
#include <gtest/gtest.h>

using testing_helpers::runMessageLoopUntil;
using testing_helpers::StandInServer;

namespace
{
/** A client that keeps every answer its change messages announce. */
struct Collector : juce::ChangeListener
{
    explicit Collector (API_Adaptor& c) : client (c) { client.addChangeListener (this); }
    ~Collector() override { client.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        for (auto& r : client.takeResponses())
            answers.push_back (r);
    }
    API_Adaptor& client;
    std::vector<API_Adaptor::Response> answers;
};
}   // namespace

TEST (API_Adaptor, ServerAddressesMapInsideTheDownloadsFolderOrNowhere)
{
    const auto root = API_Adaptor::getRootAddress();
    struct Case { const char* address; const char* expected; };
    const Case cases[] = {
        { "http://example.test/API/Media/5462/a%20b_p.mp3", "API/Media/1/a b_p.mp3" },
        { "http://example.test/clips/loop.wav?x=1", "clips/loop.wav" },
        { "http://example.test/a/../../../etc/passwd", nullptr },
        { "http://example.test/a/%2e%2e/%2e%2e/secret", nullptr },
        { "http://example.test/a/..%5c..%5cevil.wav", nullptr },
        { "http://example.test/", nullptr },
    };
    for (const auto& c : cases)
    {
        const auto file = API_Adaptor::getLocalFileForDownload (juce::URL (c.address));
        if (c.expected == nullptr)
            EXPECT_EQ (file, juce::File()) << c.address;
        else
            EXPECT_EQ (file, downloadDirectory.getChildFile (c.expected)) << c.address;
    }

    const auto preset = API_Adaptor::getLocalFileForDownload (
        juce::URL (root + "presets/download_preset/").withParameter ("product_name", "Varnock").withParameter ("preset_name", "Song"));
    EXPECT_EQ (preset, presetDir.getChildFile ("Varnock").getChildFile ("Song.fx"));
    EXPECT_EQ (API_Adaptor::getLocalFileForDownload (
                   juce::URL (root + "presets/download_preset/").withParameter ("product_name", "..").withParameter ("preset_name", "x")),
               juce::File());
}

TEST (API_Adaptor, APreviewAddressMapsToItsFullQualityFileOnDisk)
{
    const auto folder = downloadDirectory.getChildFile ("API/Media/1");
    ASSERT_TRUE (folder.createDirectory());
    const juce::URL preview ("http://example.test/API/Media/5462/a%20b_p.mp3");
    EXPECT_EQ (API_Adaptor::getLocalFileForDownload (preview), folder.getChildFile ("a b_p.mp3"));

    folder.getChildFile ("a b.mp3").replaceWithText ("x");
    folder.getChildFile ("a b.flac").replaceWithText ("x");
    EXPECT_EQ (API_Adaptor::getLocalFileForDownload (preview), folder.getChildFile ("a b.flac"));
    folder.getChildFile ("a b.wav").replaceWithText ("x");
    EXPECT_EQ (API_Adaptor::getLocalFileForDownload (preview), folder.getChildFile ("a b.wav"));
}

TEST (API_Adaptor, DownloadsArriveWholeOrLeaveTheOldFileAndReportAFailure)
{
    StandInServer server;
    server.answer ("media/good.wav", 200, juce::MemoryBlock ("new audio", 9));
    server.answer ("media/bad.wav", 500, juce::MemoryBlock ("error page", 10));

    const auto bad = downloadDirectory.getChildFile ("media/bad.wav");
    ASSERT_TRUE (bad.create());
    bad.replaceWithText ("old audio");

    API_Adaptor client;
    Collector collector (client);
    client.download (juce::URL (server.address ("media/good.wav")));
    client.download (juce::URL (server.address ("media/bad.wav")));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return collector.answers.size() == 2; }));

    struct Case { const char* name; bool succeeded; const char* content; };
    const Case cases[] = { { "good.wav", true, "new audio" }, { "bad.wav", false, "old audio" } };
    for (const auto& c : cases)
    {
        const auto target = downloadDirectory.getChildFile ("media").getChildFile (c.name);
        const auto it = std::find_if (collector.answers.begin(), collector.answers.end(),
                                      [&] (const auto& r) { return r.text == target.getFullPathName(); });
        ASSERT_NE (it, collector.answers.end()) << c.name;
        EXPECT_TRUE (it->isDownload());
        EXPECT_EQ (it->succeeded, c.succeeded) << c.name;
        EXPECT_EQ (target.loadFileAsString(), c.content) << c.name;
    }
    EXPECT_FALSE (client.isDownloading());
    EXPECT_EQ (downloadDirectory.getChildFile ("media").getNumberOfChildFiles (juce::File::findFiles), 2) << "no temporary file stays";
}

TEST (API_Adaptor, QueuedRequestsPostTheirFieldsAndAnswersBecomeTrees)
{
    StandInServer server;
    server.answerJson ("clip/get_audio_info/", R"({"id": 42, "download_link": "http://x/y.wav", "tags": {"genre": "dub"}})");

    API_Adaptor client;
    Collector collector (client);
    const auto shared = std::exchange (userData, juce::ValueTree ("userData"));
    userData.setProperty ("email", "someone@example.test", nullptr);
    client.getClipInfoForFilename ("My Loop (2)!.wav", false, "Pack");
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! collector.answers.empty(); }));

    const auto requests = server.requestsTo ("clip/get_audio_info/");
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].field ("filename"), "My Loop 2.wav");
    EXPECT_EQ (requests[0].field ("email"), "someone@example.test");
    EXPECT_EQ (requests[0].field ("pack"), "Pack");

    const auto& answer = collector.answers.front();
    EXPECT_TRUE (answer.isAnswerTo ("clip/get_audio_info/"));
    EXPECT_EQ ((int) answer.tree["id"], 42);
    EXPECT_EQ (answer.tree["download_link"].toString(), "http://x/y.wav");
    EXPECT_EQ (answer.tree.getChildWithName ("tags")["genre"].toString(), "dub");
    userData = shared;
}
