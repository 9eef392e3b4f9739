/*
 * Exercises the desktop folder scan, in which audio files are uploaded and an answer with an id
 * leads to a looping preset that is uploaded in turn. ScanRig joins a player, a test server and a
 * message presenter, and puts the shared user data back afterwards. The scan has its own thread
 * while messages are delivered from the message loop, so the scan tests keep that loop running and
 * check results once the thread has stopped or a request has arrived.
 */
#include "engine/SamplePlayer.h"
#include "engine/ScannerPresetUploader.h"
#include "framework/globals.h"
#include "ui/style/MessageWindows.h"
#include "../online/StandInServer.h"
#include "../ui/looper/LooperViewRig.h"

#include <gtest/gtest.h>

using namespace looper_view_testing;

namespace
{
/** A desktop folder to scan, the messages the scan shows and an account of the chosen kind. */
struct ScanRig
{
    explicit ScanRig (const juce::String& email)
    {
        StyleSheet::installIfMissing();
        folder.deleteRecursively();
        folder.createDirectory();
        // The user data is shared across the process, so a deep copy is kept for the destructor.
        // Another handle to the same tree would change along with the email set next.
        saved = shared->userData.createCopy();
        shared->userData.setProperty ("email", email, nullptr);
        MessageWindows::setPresenter ([this] (const juce::String& text) { messages.add (text); });
        server.answerJson ("presets/upload_preset/", "{}");
    }
    ~ScanRig()
    {
        // The player goes first, which ends its scan before the presenter that captures this rig
        // is removed and the folder is deleted.
        player = nullptr;
        MessageWindows::setPresenter ({});
        shared->userData.copyPropertiesFrom (saved, nullptr);
        folder.deleteRecursively();
    }
    /** Starts the scan as the pad's menu does and waits for its end. */
    bool scan()
    {
        player->loadMenuCallback (SamplePlayer::scanDesktopFolderId);
        // Messages are delivered on each pass, before the thread is looked at, so that they reach
        // the list while the scan runs.
        return runMessageLoopUntil ([this] {
            MessageWindows::deliverPending();
            auto* s = player->getFolderScanner();
            return s != nullptr && ! s->isThreadRunning();
        },
                                    20000);
    }

    testing_helpers::StandInServer server;
    juce::SharedResourcePointer<MySharedData> shared;
    juce::ValueTree saved;
    // The very folder the scanner reads; the rig deletes it with all its contents before and after
    // a test.
    juce::File folder = ScannerPresetUploader::getScanFolder();
    juce::StringArray messages;
    std::unique_ptr<SamplePlayer> player = std::make_unique<SamplePlayer>();
};
}   // namespace

TEST (ScannerPresetUploader, ANonAdministratorOnlyHearsNotLoggedIn)
{
    ScanRig r ("someone@example.com");
    // With a sound file present, the lack of requests comes from the account and not from an empty
    // folder.
    writeTone (r.folder.getChildFile ("Drum Loop 01.wav"));
    ASSERT_TRUE (r.scan());
    EXPECT_EQ (r.messages, juce::StringArray ({ "Not Logged in" }));
    EXPECT_TRUE (r.server.allRequests().empty());
}

TEST (ScannerPresetUploader, ALoopBecomesAnUploadedLoopingPreset)
{
    ScanRig r ("dev@tarnwick.com");
    r.server.answerJson ("clip/upload_audio/", "{\"id\": 4711}");
    writeTone (r.folder.getChildFile ("Drum Loop 01.wav"));
    r.folder.getChildFile ("skip.flac").replaceWithText ("not read");
    r.folder.getChildFile ("notes.txt").replaceWithText ("not read");
    ASSERT_TRUE (r.scan());

    EXPECT_EQ (r.messages, juce::StringArray ({ "LOOP FOUND ", "Uploading Drum Loop 01" }));
    const auto uploads = r.server.requestsTo ("clip/upload_audio/");
    ASSERT_EQ (uploads.size(), 1u);
    EXPECT_EQ (uploads[0].field ("title"), "Drum Loop 01");
    EXPECT_EQ (uploads[0].field ("pack"), "Vazezo Zurari");
    EXPECT_EQ (uploads[0].partType ("audio_file"), "audio/wav");
    // The preset upload may arrive after the scan thread has ended, so it gets a wait of its own.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! r.server.requestsTo ("presets/upload_preset/").empty(); }));
    EXPECT_EQ (r.player->playMode.load(), 0);
    EXPECT_EQ (r.player->getCurrentMetadata().getProperty ("name").toString(), "Drum Loop 01");
    EXPECT_EQ (r.player->getCurrentMetadata().getProperty ("product_version").toString(), "9.07");
}

TEST (ScannerPresetUploader, AnAnswerWithoutIdMakesNoPreset)
{
    ScanRig r ("dev@tarnwick.com");
    r.server.answerJson ("clip/upload_audio/", "{\"error\": \"no\"}");
    writeTone (r.folder.getChildFile ("Drum Loop 01.wav"));
    ASSERT_TRUE (r.scan());
    EXPECT_EQ (r.messages, juce::StringArray ({ "LOOP FOUND ", "Uploading Drum Loop 01", "FAILED Drum Loop 01" }));
    // Nothing signals that a preset will not be sent, so the loop runs on for a while to let a
    // late request show up.
    testing_helpers::runMessageLoopFor (200);
    EXPECT_TRUE (r.server.requestsTo ("presets/upload_preset/").empty());
    EXPECT_FALSE (r.player->getCurrentMetadata().hasProperty ("preset_group"));
}

TEST (ScannerPresetUploader, DeletingThePlayerMidScanEndsItCleanly)
{
    ScanRig r ("dev@tarnwick.com");
    testing_helpers::StandInServer::Reply slow;
    slow.delayMs = 400;
    const juce::String body ("{\"id\": 5}");
    slow.body.append (body.toRawUTF8(), body.getNumBytesAsUTF8());
    r.server.answer ("clip/upload_audio/", slow);
    for (int i = 0; i < 3; ++i)
        writeTone (r.folder.getChildFile ("Loops").getChildFile ("part " + juce::String (i) + ".wav"));

    r.player->loadMenuCallback (SamplePlayer::scanDesktopFolderId);
    // The first request is now with the server, whose answer takes 400 ms, so the deletion falls
    // in the middle of an upload. Running on for 600 afterwards outlasts that answer and would
    // reveal a second of the three files being sent.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! r.server.requestsTo ("clip/upload_audio/").empty(); }, 10000));
    r.player = nullptr;   // stops the scan, then goes
    testing_helpers::runMessageLoopFor (600);
    EXPECT_LE (r.server.requestsTo ("clip/upload_audio/").size(), 1u);
}

TEST (ScannerPresetUploader, TheWalkFindsTheFourKindsAndFollowsNoLinks)
{
    juce::TemporaryFile dir;
    const auto root = dir.getFile();
    root.getChildFile ("sub").createDirectory();
    // The files are empty, so the choice rests on their names: b.MP3 counts despite its capitals,
    // while .flac and .txt are left out, which makes four.
    for (const auto* name : { "a.wav", "b.MP3", "c.aif", "d.aiff", "e.flac", "f.txt" })
        root.getChildFile ("sub").getChildFile (name).create();
    root.getChildFile ("sub").getChildFile ("up").createSymbolicLink (root, true);

    const auto found = ScannerPresetUploader::findAudioFiles (root);
    EXPECT_EQ (found.size(), 4);
    root.deleteRecursively();
}
