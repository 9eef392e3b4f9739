/*
 * Drives a SamplePlayer through its ways of getting audio: files on disk, finished downloads,
 * recorded takes, and clip look-ups and uploads answered by a StandInServer. The tests then check
 * the clip, the metaTree record and the pad's parameters that result. Reads and requests finish
 * asynchronously, so a test pumps the message loop, mostly through waitForRead, before it looks at
 * their results. Where nothing should happen there is no event to wait for, and the loop is pumped
 * for a fixed time instead. Audio is written into fresh temporary folders, and server requests are
 * counted relative to an earlier count where several cases share one server.
 */
#include "engine/SamplePlayer.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "../online/StandInServer.h"
#include "PlayerRig.h"
#include "HostileAudioFiles.h"
#include "ui/style/MessageWindows.h"
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

using testing_helpers::noise;
using testing_helpers::PlayerRig;
using testing_helpers::runMessageLoopFor;
using testing_helpers::runMessageLoopUntil;
using testing_helpers::StandInServer;

namespace
{
/** A stereo file of a quiet tone in the format its extension names, with the given tags. */
juce::File writeAudio (const juce::File& file, double seconds, double rate = 44100.0, const juce::StringPairArray& tags = {})
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    EXPECT_NE (format, nullptr) << file.getFileName();
    // FileOutputStream opens an existing file at its end, so an old file has to go first or the
    // new audio would be appended to it.
    file.deleteFile();
    // The cast drops a fraction of a sample: 0.5 s at 44100 Hz gives 22050 samples.
    const int length = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i, 0.25f * (float) std::sin (0.05 * i));
    // The writer owns the stream once it is created. Both are destroyed when the function returns,
    // which completes the file before a caller can open it.
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, tags, 0));
    EXPECT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    return file;
}

juce::File testFolder()
{
    // Every call yields a folder name not yet in use, so files of an earlier case or run can't be
    // taken for siblings of the one under test.
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varnock-loading").getNonexistentSibling();
    folder.createDirectory();
    return folder;
}

/** The clip is read and the change it announced has been handled. */
bool waitForRead (SamplePlayer& p)
{
    // The first three terms say the reader is done; the "bpm" property says the message thread has
    // handled the result too. A record that already holds "bpm" meets that last term at once, and
    // a clip that stays empty never passes, so a refused file has to be awaited in another way.
    if (runMessageLoopUntil ([&] { return ! p.clip->isLoading.load() && ! p.clip->isThreadRunning() && p.getClipLength() > 0
                                          && p.metaTree.hasProperty ("bpm"); },
                             20000))
        return true;
    // The state at the timeout shows which of the four conditions was never met. Returning false
    // lets the caller's ASSERT end the test.
    ADD_FAILURE() << "still loading " << p.clip->isLoading.load() << ", reader running " << p.clip->isThreadRunning()
                  << ", length " << p.getClipLength() << ", bpm " << p.metaTree.hasProperty ("bpm");
    return false;
}

/** The server serves a short WAV at `path` and names it as clip 42's audio. */
void serveClip42 (StandInServer& server, const juce::String& path)
{
    juce::MemoryBlock bytes;
    writeAudio (testFolder().getChildFile ("fixture.wav"), 0.5).loadFileAsData (bytes);
    server.answer (path, 200, bytes);
    // The link in the answer points back at this server, so following it requests the bytes
    // registered above and the request shows up in the server's log.
    server.answerJson ("clip/get_audio_info/", R"({"id": 42, "download_link": ")" + server.address (path) + "\"}");
}

// Turns the parameter's normalised 0 to 1 value into its user range, so that tests can compare
// bars or switch states directly.
float userValue (SamplePlayer& p, int index) { return p.param (index).convertFrom0to1 (p.param (index).getValue()); }
}   // namespace

TEST (SamplePlayerLoading, AWavWithASamplerLoopIsDescribedGetsItsBarsAndIsNotReadTwice)
{
    PlayerRig rig;
    auto& player = rig.player;
    player.setLooping (true);

    juce::StringPairArray tags;
    // These are the keys under which JUCE's WAV format writes and reads the sampler loop chunk, so
    // the loop points travel inside the file itself.
    tags.set ("NumSampleLoops", "1");
    tags.set ("Loop0Start", "1000");
    tags.set ("Loop0End", "20000");
    // The name has spaces, brackets and an extension to lose: the record below should say
    // "MyLoop2".
    const auto file = writeAudio (testFolder().getChildFile ("My Loop (2).wav"), 3.3, 44100.0, tags);

    player.loadAudio (file);
    ASSERT_TRUE (waitForRead (player));

    const auto& meta = player.metaTree;
    EXPECT_EQ (meta["filename"].toString(), "MyLoop2");
    EXPECT_EQ (meta["title"].toString(), "MyLoop2");
    EXPECT_EQ (meta["artist"].toString(), "unknown") << "the file has tags, but no artist among them";
    EXPECT_EQ (meta["path"].toString(), file.getFullPathName());
    EXPECT_EQ (meta["loop_start"].toString(), "1000");
    EXPECT_EQ (meta["loop_end"].toString(), "20000");
    EXPECT_NEAR ((double) meta["duration"], 3.3, 1.0e-3);
    EXPECT_EQ ((double) meta["length"], (double) meta["duration"]);

    const double bars = userValue (player, SamplePlayer::measureLengthParam);
    // A bar of four beats lasts 240 / bpm seconds. For 3.3 s one bar would mean 72.7 bpm, below
    // the range, so the guess has to be two bars, at 145.5 bpm.
    const double bpm = 240.0 * bars / (double) meta["duration"];
    EXPECT_GE (bpm, 80.0);
    EXPECT_LE (bpm, 180.0);
    EXPECT_FLOAT_EQ (player.loopPointParams[0]->getValue(), 0.0f);
    EXPECT_FLOAT_EQ (player.loopPointParams[1]->getValue(), 1.0f);
    EXPECT_EQ (userValue (player, SamplePlayer::syncLockParam), 1.0f);

    // The same file again: nothing is reset and nothing is read.
    player.playPoints[6] = 0.5f;
    player.loadAudio (file);
    EXPECT_FALSE (player.clip->isLoading.load());
    EXPECT_EQ (player.playPoints[6].load(), 0.5f);
}

TEST (SamplePlayerLoading, TheBarGuessFoldsTheTempoIntoEightyToOneEightyAndNeverDividesByNothing)
{
    struct Case { double seconds, bars; };
    // One bar in 3 s is 80 bpm, just inside the range, so it stays. In 4 s it would be 60, so the
    // guess doubles to two bars at 120; in 0.5 s it would be 480, so it halves twice to a quarter
    // bar. Lengths that are zero, negative, infinite or not a number give one bar.
    const Case cases[] = { { 3.0, 1.0 }, { 4.0, 2.0 }, { 0.5, 0.25 }, { 8.0, 4.0 }, { 0.0, 1.0 }, { -2.0, 1.0 }, { std::numeric_limits<double>::infinity(), 1.0 }, { std::numeric_limits<double>::quiet_NaN(), 1.0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (SamplePlayer::estimateBars (c.seconds), c.bars) << c.seconds;
    // A tiny positive length would mean an enormous tempo before folding; here only a finite
    // result is asked for, not a certain number of bars.
    EXPECT_TRUE (std::isfinite (SamplePlayer::estimateBars (1.0e-12)));
}

TEST (SamplePlayerLoading, ReadClipsGetTheirSyncLockAndPlayModeFromTheirLength)
{
    struct Case { double seconds; float syncLock; int playMode; };
    // A short clip locks to the host's tempo and gets play mode 0, a long one runs free in mode 3.
    // The two lengths lie well apart and don't pin down where the switch happens.
    const Case cases[] = { { 2.0, 1.0f, 0 }, { 70.0, 0.0f, 3 } };
    for (const auto& c : cases)
    {
        PlayerRig rig;
        rig.player.setLooping (true);
        // The lock starts at the opposite of the expected value, so the case passes only if
        // loading really sets it.
        rig.player.param (SamplePlayer::syncLockParam).updateValue (1.0f - c.syncLock, true, 0.0);
        // At the player's own rate: converting a long clip would only slow the sanitizer runs.
        rig.player.loadAudio (writeAudio (testFolder().getChildFile ("clip.wav"), c.seconds, PlayerRig::rate));
        ASSERT_TRUE (waitForRead (rig.player)) << c.seconds;
        EXPECT_EQ (userValue (rig.player, SamplePlayer::syncLockParam), c.syncLock) << c.seconds;
        EXPECT_EQ (rig.player.playMode.load(), c.playMode) << c.seconds;
    }
}

TEST (SamplePlayerLoading, APreviewGivesWayToItsFullQualitySibling)
{
    struct Case { const char* siblings; const char* loaded; const char* expected; };
    // A "_p" at the end of the stem marks a preview. With both an AIFF and a WAV beside it the
    // AIFF wins; with no sibling the preview itself is loaded; a stem of nothing but "_p" leads to
    // ".wav". A name without the mark is loaded as it is, even with a FLAC next to it.
    const Case cases[] = {
        { "drum.wav drum.flac", "drum_p.wav", "drum.flac" },
        { "drum.aif drum.wav", "drum_p.wav", "drum.aif" },
        { "", "drum_p.wav", "drum_p.wav" },
        { ".wav", "_p.wav", ".wav" },
        { "drum.flac", "drum.wav", "drum.wav" },
    };
    for (const auto& c : cases)
    {
        PlayerRig rig;
        const auto folder = testFolder();
        // An empty list yields no tokens, so that case writes no sibling. Siblings have to be on
        // disk before loadAudio is called, since it is the load that looks for them.
        for (const auto& name : juce::StringArray::fromTokens (c.siblings, " ", {}))
            writeAudio (folder.getChildFile (name), 0.2);
        rig.player.loadAudio (writeAudio (folder.getChildFile (c.loaded), 0.2));
        ASSERT_TRUE (waitForRead (rig.player)) << c.loaded;
        EXPECT_EQ (rig.player.clip->getFile(), folder.getChildFile (c.expected)) << c.siblings;
    }
}

TEST (SamplePlayerLoading, NewAudioResetsThePadAndOtherAudiosRecordIsCleared)
{
    struct Case { const char* filename; bool keepsRecord; };
    // The loaded file is "kick". A record without a name, or with the same one, is taken to
    // describe it and stays; a record of "snare" belongs to other audio and is cleared, marker
    // included.
    const Case cases[] = { { "", true }, { "kick", true }, { "snare", false } };
    for (const auto& c : cases)
    {
        PlayerRig rig;
        auto& player = rig.player;
        player.metaTree.setProperty ("filename", c.filename, nullptr);
        player.metaTree.setProperty ("marker", 1, nullptr);
        // These settings are all moved away from what a fresh pad holds, so the checks after the
        // load can tell a reset from a value that was never touched.
        player.playPoints[6] = 0.5f;
        player.enabledParam.updateValue (0.0f, true, 0.0);
        player.outNode.pan.updateValue (1.0f, true, 0.0);
        player.param (SamplePlayer::sliceTriggerParam).updateValue (1.0f, true, 0.0);

        player.loadAudio (writeAudio (testFolder().getChildFile ("kick.wav"), 0.2));
        // Checked before the read is awaited: the record and the pad are reset inside loadAudio
        // itself, not when the audio arrives.
        EXPECT_EQ (player.metaTree.hasProperty ("marker"), c.keepsRecord) << c.filename;

        // The first five cues lie at fifths of the clip, k / 5, and the last three are unset,
        // written as -1.
        const float cues[] = { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, -1.0f, -1.0f, -1.0f };
        for (int k = 0; k < SamplePlayer::numCues; ++k)
            EXPECT_FLOAT_EQ (player.playPoints[(size_t) k].load(), cues[k]) << k;
        EXPECT_EQ (player.enabledParam.getValue(), 1.0f);
        EXPECT_FLOAT_EQ (player.outNode.pan.getValue(), 0.5f) << "centred";
        EXPECT_EQ (player.param (SamplePlayer::sliceTriggerParam).getValue(), 0.0f);
        ASSERT_TRUE (waitForRead (player));
    }
}

TEST (SamplePlayerLoading, FinishedDownloadsLoadPresetsOrAudioAndFailuresChangeNothing)
{
    enum Outcome
    {
        preset,
        audio,
        nothing
    };
    struct Case { const char* name; bool succeeded; bool fileAddress; Outcome outcome; };
    // Only the lower-case ".fx" counts as a preset; ".FX" goes down the audio path. The last two
    // cases each take away one condition, the success or the file address, and either is enough to
    // stop the load.
    const Case cases[] = { { "song.fx", true, true, preset }, { "song.FX", true, true, audio }, { "loop.wav", true, true, audio }, { "loop.wav", false, true, nothing }, { "loop.wav", true, false, nothing } };
    for (const auto& c : cases)
    {
        PlayerRig rig;
        auto& player = rig.player;
        // Just a path: the file is never written. That is enough, because the checks look at the
        // preset's name and the pad's reset, not at audio that was read.
        const auto file = testFolder().getChildFile (c.name);
        player.playPoints[6] = 0.5f;

        API_Adaptor::Response response;
        response.url = c.fileAddress ? juce::URL (file) : API_Adaptor::endpoint ("clip/get_audio_info/");
        // A failed download is announced with an empty text.
        response.text = c.succeeded ? file.getFullPathName() : juce::String();
        player.API_DownloadFinished (response);

        EXPECT_EQ (player.pendingPresetName, c.outcome == preset ? "Song" : "") << c.name;
        // Cue 6 goes to -1 in the reset that loadAudio makes and otherwise keeps the 0.5 set
        // above, so it tells whether the response got that far.
        EXPECT_EQ (player.playPoints[6].load(), c.outcome == audio ? -1.0f : 0.5f) << c.name << " reaches loadAudio";
    }
}

TEST (SamplePlayerLoading, AnEmptyPlayerFetchesTheAudioItsAssetNamesAndAFullOneKeepsItsOwn)
{
    StandInServer server;
    serveClip42 (server, "API/Media/42/loop.wav");

    struct Case { bool holdsAudio; };
    for (const auto& c : { Case { false }, Case { true } })
    {
        // Both cases share the download folder. Without this, a file left by the first could pass
        // for a fresh download.
        downloadDirectory.getChildFile ("API").deleteRecursively();
        PlayerRig rig;
        auto& player = rig.player;
        const auto own = testFolder().getChildFile ("own.wav");
        if (c.holdsAudio)
        {
            player.loadAudio (writeAudio (own, 0.3));
            ASSERT_TRUE (waitForRead (player));
        }
        // The server's log runs across both cases, so the full player is judged by whether the
        // count grows, not by whether it is zero.
        const auto downloadsBefore = server.requestsTo ("API/Media/42/loop.wav").size();

        player.apiAdaptor.getClipInfo (42, false);
        // The id arrives with the service's answer, so from here on the player has what it needs
        // to decide about the download.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return player.getAssetId() == 42; }));

        if (c.holdsAudio)
        {
            runMessageLoopFor (300);
            EXPECT_EQ (server.requestsTo ("API/Media/42/loop.wav").size(), downloadsBefore);
            EXPECT_EQ (player.clip->getFile(), own);
        }
        else
        {
            // A download is stored under the download folder at the path its address has on the
            // server.
            const auto target = downloadDirectory.getChildFile ("API/Media/42/loop.wav");
            ASSERT_TRUE (runMessageLoopUntil ([&] { return player.clip->getFile() == target; }, 10000));
            ASSERT_TRUE (waitForRead (player));
            EXPECT_EQ (player.metaTree["filename"].toString(), "loop");
        }
    }
}

TEST (SamplePlayerLoading, AFailedDownloadLeavesThePlayersAudio)
{
    StandInServer server;
    server.answer ("API/Media/7/broken.wav", 500, juce::MemoryBlock ("oops", 4));

    PlayerRig rig;
    auto& player = rig.player;
    const auto own = writeAudio (testFolder().getChildFile ("own.wav"), 0.3);
    player.loadAudio (own);
    ASSERT_TRUE (waitForRead (player));
    const int length = player.getClipLength();

    player.apiAdaptor.download (juce::URL (server.address ("API/Media/7/broken.wav")));
    // Both terms are needed: before the request starts the player isn't downloading either, and
    // once the server has seen the request the download may still be running.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! server.requestsTo ("API/Media/7/broken.wav").empty() && ! player.isDownloading(); }));
    // Gives a late reaction to the failed answer time to show before the player is compared with
    // its earlier state.
    runMessageLoopFor (200);

    EXPECT_EQ (player.clip->getFile(), own);
    EXPECT_EQ (player.getClipLength(), length);
    EXPECT_EQ (player.metaTree["filename"].toString(), "own");
    // The error's body must not be left on disk either, where it could be mistaken for the clip.
    EXPECT_FALSE (downloadDirectory.getChildFile ("API/Media/7/broken.wav").exists());
}

TEST (SamplePlayerLoading, AClipWithoutAnIdIsUploadedOnceForTheSignedInUser)
{
    StandInServer server;
    server.answerJson ("clip/upload_audio/", R"({"id": 77})");

    PlayerRig rig;
    auto& player = rig.player;
    player.sharedData->userData.setProperty ("id", 5, nullptr);
    const auto file = writeAudio (testFolder().getChildFile ("my first loop.aif"), 0.3);
    player.loadAudio (file);
    ASSERT_TRUE (waitForRead (player));

    // The second call comes while the first upload is still unanswered, the third below once the
    // id is known. Neither may send another request, so exactly one is expected at the end.
    player.uploadAssets (false);
    player.uploadAssets (false);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return player.getAssetId() == 77; }));
    player.uploadAssets (false);
    runMessageLoopFor (300);

    const auto uploads = server.requestsTo ("clip/upload_audio/");
    ASSERT_EQ (uploads.size(), 1u);
    EXPECT_EQ (uploads[0].method, "POST");
    EXPECT_EQ (uploads[0].field ("user_id"), "5");
    // The title is made from the file name: the extension goes and each word gets a capital.
    EXPECT_EQ (uploads[0].field ("title"), "My First Loop");
    EXPECT_EQ (uploads[0].field ("pack"), "User");
    // The part is labelled as WAV although the loaded file is an AIFF.
    EXPECT_EQ (uploads[0].partType ("audio_file"), "audio/wav");
    EXPECT_TRUE (uploads[0].headers.containsIgnoreCase ("multipart/form-data"));
}

TEST (SamplePlayerLoading, NothingIsUploadedWithoutAUserAFileOrWhenTheServiceKnowsTheClip)
{
    StandInServer server;
    // An upload would succeed if one were made, so an empty log means that the player didn't ask,
    // not that the server turned it down.
    server.answerJson ("clip/upload_audio/", R"({"id": 77})");

    struct Case { const char* what; bool signedIn, withAudio, withId; };
    // Each case lacks exactly one condition for an upload: a user, a file, or a clip the service
    // doesn't know yet. A failure therefore points at the check that let it through.
    const Case cases[] = { { "nobody signed in", false, true, false }, { "no audio", true, false, false }, { "known clip", true, true, true } };
    for (const auto& c : cases)
    {
        PlayerRig rig;
        auto& player = rig.player;
        if (c.signedIn)
            player.sharedData->userData.setProperty ("id", 5, nullptr);
        else
            player.sharedData->userData.removeProperty ("id", nullptr);
        if (c.withAudio)
        {
            player.loadAudio (writeAudio (testFolder().getChildFile ("loop.wav"), 0.3));
            ASSERT_TRUE (waitForRead (player));
        }
        if (c.withId)
        {
            juce::ValueTree asset ("asset");
            asset.setProperty ("id", 9, nullptr);
            player.addAssetMetaData (asset);
        }
        player.uploadAssets (false);
        runMessageLoopFor (300);
        EXPECT_TRUE (server.requestsTo ("clip/upload_audio/").empty()) << c.what;
    }
}

TEST (SamplePlayerLoading, AClosedTakeLoopsOnFromTheNextBar)
{
    PlayerRig rig;
    rig.player.setLooping (true);
    rig.input = noise;
    // The take is exactly two bars, so there is no overhang to fold back and the clip has the
    // length that was recorded.
    rig.recordTake (2 * PlayerRig::bar);
    ASSERT_EQ (rig.player.getClipLength(), 2 * PlayerRig::bar);

    rig.input = nullptr;
    const auto start = rig.out.size();
    rig.processSamples (PlayerRig::bar);

    // After the entry fade, each sample is the loop's sample at the host's place in its bars.
    const int loop = 2 * PlayerRig::bar;
    // Eight blocks are left out of the comparison to let the entry fade run out.
    const int settled = 8 * PlayerRig::block;
    // The index into rig.out serves as the host's time. Half a bar into the third bar, for
    // instance, i % loop is half a bar, and that sample of the clip should sound.
    for (size_t i = start + (size_t) settled; i < rig.out.size(); ++i)
        ASSERT_NEAR (rig.out[i], rig.player.clip->buffer.getSample (0, (int) (i % (size_t) loop)), 1.0e-4f) << i;
}

TEST (SamplePlayerLoading, APlayingPreviewIsReplacedByItsFullAudioAtTheLibrarysNextAnswer)
{
    StandInServer server;
    serveClip42 (server, "API/Media/42/beat.wav");

    struct Case { const char* loaded; bool fetchesFullAudio; };
    // Only the name tells the two apart: "_p" marks a preview that still wants its full audio,
    // while "beat.wav" already counts as the full file.
    const Case cases[] = { { "beat_p.wav", true }, { "beat.wav", false } };
    for (const auto& c : cases)
    {
        downloadDirectory.getChildFile ("API").deleteRecursively();
        PlayerRig rig;
        auto& player = rig.player;
        player.loadAudio (writeAudio (testFolder().getChildFile (c.loaded), 0.3));
        ASSERT_TRUE (waitForRead (player));
        juce::ValueTree asset ("asset");
        asset.setProperty ("id", 42, nullptr);
        // The id is set only after the read, so the player holds a finished clip that the service
        // knows before the library speaks up.
        player.addAssetMetaData (asset);
        const auto own = player.clip->getFile();
        const auto downloads = server.requestsTo ("API/Media/42/beat.wav").size();

        // Plays the part of the library's answer: its listeners are told of a change without a
        // library request being made. The message is delivered asynchronously, hence the pumping
        // below.
        player.sharedData->library->api.sendChangeMessage();
        const auto target = downloadDirectory.getChildFile ("API/Media/42/beat.wav");
        if (c.fetchesFullAudio)
        {
            ASSERT_TRUE (runMessageLoopUntil ([&] { return player.clip->getFile() == target; }, 10000));
            EXPECT_TRUE (waitForRead (player));
            // The look-up of the clip's links is sent at once; the new file's own look-up may follow it.
            const auto lookUps = server.requestsTo ("clip/get_audio_info/");
            EXPECT_TRUE (std::any_of (lookUps.begin(), lookUps.end(), [] (const auto& r) { return r.field ("id") == "42"; }));
        }
        else
        {
            runMessageLoopFor (300);
            EXPECT_EQ (server.requestsTo ("API/Media/42/beat.wav").size(), downloads) << c.loaded;
            EXPECT_EQ (player.clip->getFile(), own);
        }
    }
}

TEST (SamplePlayerLoading, TheRecordNamesTheArtistAndKeepsTheFirstLoopPoints)
{
    juce::StringPairArray loop;
    loop.set ("NumSampleLoops", "1");
    loop.set ("Loop0Start", "1000");
    loop.set ("Loop0End", "2000");

    struct Case { const char* what; bool tagged; const char* keptStart; const char* artist; const char* album; const char* loopStart; };
    // Without tags the artist is "Unknown" and the album empty; with tags that name neither, both
    // are "unknown" in lower case. The file's loop start of 1000 is taken only if the record has
    // none: the "5" already there stays.
    const Case cases[] = { { "no tags at all", false, nullptr, "Unknown", "", nullptr },
                           { "tags without an artist", true, nullptr, "unknown", "unknown", "1000" },
                           { "loop points already known", true, "5", "unknown", "unknown", "5" } };
    for (const auto& c : cases)
    {
        PlayerRig rig;
        auto& player = rig.player;
        if (c.keptStart != nullptr)
            player.metaTree.setProperty ("loop_start", c.keptStart, nullptr);
        player.loadAudio (writeAudio (testFolder().getChildFile ("loop.wav"), 0.3, 44100.0, c.tagged ? loop : juce::StringPairArray()));
        ASSERT_TRUE (waitForRead (player)) << c.what;
        EXPECT_EQ (player.metaTree["artist"].toString(), c.artist) << c.what;
        EXPECT_EQ (player.metaTree["album"].toString(), c.album) << c.what;
        EXPECT_EQ (player.metaTree.hasProperty ("loop_start"), c.loopStart != nullptr) << c.what;
        if (c.loopStart != nullptr)
        {
            EXPECT_EQ (player.metaTree["loop_start"].toString(), c.loopStart) << c.what;
        }
    }
}

TEST (SamplePlayerLoading, TheServiceIsAskedForTheClipByIdOrElseByFileName)
{
    StandInServer server;
    struct Case { int id; const char* field; const char* expected; };
    // An id of -1 means that the clip has none; the request then carries the file's name with its
    // extension.
    const Case cases[] = { { 42, "id", "42" }, { -1, "filename", "loop.wav" } };
    for (const auto& c : cases)
    {
        PlayerRig rig;
        auto& player = rig.player;
        player.loadAudio (writeAudio (testFolder().getChildFile ("loop.wav"), 0.3));
        ASSERT_TRUE (waitForRead (player));
        if (c.id != -1)
        {
            juce::ValueTree asset ("asset");
            asset.setProperty ("id", c.id, nullptr);
            player.addAssetMetaData (asset);
        }
        // The load above may have sent look-ups of its own. Taking the count now lets the check
        // skip those and consider only requests made from here on.
        const auto before = server.requestsTo ("clip/get_audio_info/").size();
        player.refreshAssetMeta (false);
        // Reads of the clip ask too, by then in their own way; this request is among the newer ones.
        const auto asked = [&] {
            const auto requests = server.requestsTo ("clip/get_audio_info/");
            return std::any_of (requests.begin() + (long) before, requests.end(), [&] (const auto& r) { return r.field (c.field) == c.expected; });
        };
        EXPECT_TRUE (runMessageLoopUntil (asked)) << c.field;
    }
}

TEST (SamplePlayerLoading, AudioBeyondTheClipLimitIsRefusedWithOneClearMessage)
{
    PlayerRig rig;
    // After the rig: its look and feel installs the real windows.
    juce::StringArray shown;
    // The presenter holds a reference to the local list, so it has to be taken out again before
    // the test returns.
    MessageWindows::setPresenter ([&shown] (const juce::String& text) { shown.add (text); });
    const auto file = testFolder().getChildFile ("too long.wav");
    hostile_audio::writeSparseWav (file, 300000000u);
    rig.player.loadAudio (file);
    // waitForRead can't serve here, since a refused file leaves the clip at length 0. The message
    // itself is the sign that the read has ended.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! shown.isEmpty(); }, 20000));
    // A second message would arrive in this time and break the comparison below, which expects a
    // list of exactly one text.
    runMessageLoopFor (100);
    MessageWindows::setPresenter (nullptr);

    EXPECT_EQ (shown, juce::StringArray ("The file is too long to load: a clip holds at most 93 minutes of audio."));
    EXPECT_EQ (rig.player.getClipLength(), 0);
    file.getParentDirectory().deleteRecursively();
}

