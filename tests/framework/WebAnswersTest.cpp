/*
 * Puts finished web answers and downloads into a plug-in's store by hand and checks what
 * APIAdaptorFinished() makes of them. An answer is filed under the address of its request, and the
 * handler works through the store, merges what concerns this plug-in, passes results to the hooks
 * and removes the entries. HookedPlugin records the hook calls in infos and downloads, so a test
 * can tell an ignored answer from one that was reported but not merged. Windows, requests and
 * state loading happen later, so those checks run the message loop first.
 */
#include "MetadataTestHelpers.h"
#include "ui/style/MessageWindows.h"

using namespace metadata_testing;
using testing_helpers::runMessageLoopFor;
using testing_helpers::runMessageLoopUntil;

namespace web_answers_test
{
// Adds to the preset folder fixture what these tests share: request addresses, preset files as a
// download would leave them, and the count of answers not yet handled.
class WebAnswers : public PresetFolders
{
protected:
    static juce::URL presetById (int id) { return API_Adaptor::endpoint ("presets/get_preset/").withParameter ("preset_id", juce::String (id)); }

    /** A preset file of the probe with "Drive" at drive, in presetDir / plugin / pack (none: directly). */
    static juce::File downloadedPreset (const juce::String& plugin, const juce::String& pack, const juce::String& name, float drive)
    {
        // The preset's body is the host chunk of a real probe, as hex with a space between bytes.
        // A drive other than the probe's initial 0.5 lets a test see that the preset was truly
        // loaded.
        ProbePlugin source;
        source.param (0).updateValue (drive, false, 0.0);
        const auto chunk = state_testing::chunkOf (source);
        auto folder = presetDir.getChildFile (plugin);
        if (pack.isNotEmpty())
            folder = folder.getChildFile (pack);
        return writePreset (folder.getChildFile (name + ".fx"), name, juce::String::toHexString (chunk.getData(), (int) chunk.getSize(), 1));
    }

    // Answers still waiting in the adaptor. Zero after APIAdaptorFinished() means that they were
    // removed, whether or not they had an effect.
    static int stored (InternalPlugin& p) { return p.apiAdaptor.responses.size(); }
};

/** Counts the message windows shown through the one message function. */
struct ShownWindows
{
    ShownWindows()
    {
        // The presenter keeps a pointer to this object, so the object must not be moved or copied
        // while it is installed.
        MessageWindows::setPresenter ([this] (const juce::String& text) { shown.add (text); });
    }
    // Takes the presenter out before the list it writes to is destroyed.
    ~ShownWindows() { MessageWindows::setPresenter (nullptr); }
    juce::StringArray shown;
};

TEST_F (WebAnswers, AnErrorAnswerIsRemovedWithoutEffect)
{
    StandInServer server;
    HookedPlugin p;
    // The id matches the request and the record names this plug-in, so the error message is what
    // keeps the record from being merged.
    p.metaTree.setProperty ("id", 42, nullptr);
    storeAnswer (p.apiAdaptor, presetById (42), R"({"error_message": "no", "preset": {"name": "X", "product_name": "Probe Plug 5"}})");
    const auto before = p.metaTree.createCopy();

    p.APIAdaptorFinished();
    EXPECT_TRUE (p.metaTree.isEquivalentTo (before));
    EXPECT_EQ (stored (p), 0);
    EXPECT_TRUE (p.infos.empty());
}

TEST_F (WebAnswers, AnUnknownIdIsForgottenAndAskedByNameOnce)
{
    StandInServer server;
    HookedPlugin p;
    p.isProductProcessor = true;
    p.metaTree.setProperty ("name", "Warm", nullptr);
    p.metaTree.setProperty ("id", 42, nullptr);

    // The service knows no preset 42: the empty answer makes the plug-in drop the id and ask again
    // with the preset's name.
    storeAnswer (p.apiAdaptor, presetById (42), "{}");
    p.APIAdaptorFinished();
    EXPECT_FALSE (p.metaTree.hasProperty ("id"));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return requestsWith (server, "presets/get_preset/", "preset_name", "Warm") == 1; }));

    // The name is unknown too. With the id gone there is nothing left to fall back on, which ends
    // the chain instead of asking in a circle.
    storeAnswer (p.apiAdaptor, API_Adaptor::endpoint ("presets/get_preset/").withParameter ("preset_name", "Warm"), "{}");
    p.APIAdaptorFinished();
    runMessageLoopFor (300);
    // The answer for id 42 was stored directly and never went through the server, so the one
    // request counted is the one by name.
    EXPECT_EQ (server.requestsTo ("presets/get_preset/").size(), 1u) << "no id left: nothing more is asked";
    EXPECT_TRUE (p.infos.empty());
}

TEST_F (WebAnswers, APresetRecordIsMergedAndReachesTheHook)
{
    StandInServer server;
    HookedPlugin p;
    storeAnswer (p.apiAdaptor, presetById (3), R"({"preset": {"name": "Warm", "product_name": "Probe Plug 5", "id": 3, "tags": "soft"}})");
    p.APIAdaptorFinished();
    // The record is looked up by the preset's name, under which the merge has filed its id and
    // tags.
    EXPECT_EQ (p.getMetaForPreset ("Warm")["tags"].toString(), "soft");
    EXPECT_EQ ((int) p.getMetaForPreset ("Warm")["id"], 3);
    EXPECT_EQ (p.infos.size(), 1u);
    EXPECT_EQ (stored (p), 0);
}

TEST_F (WebAnswers, AFinishedDownloadOfThisPluginsPresetIsListedAndLoadedWhenWaitedFor)
{
    struct Case
    {
        const char* label;
        const char* plugin;
        const char* pack;
        bool recordlessAnswerAfter;
        bool ours;
    };
    // The plugin folder decides whether a download is ours; the pack may be missing. The
    // recordless answer checks that a second entry in the store does not stop the handling of the
    // download, nor the reverse.
    const Case cases[] = {
        { "in a pack folder", "Probe Plug 5", "Factory", false, true },
        { "behind a recordless answer", "Probe Plug 5", "Factory", true, true },
        { "without a pack", "Probe Plug 5", "", false, true },
        { "another plug-in's", "Other Plug", "Factory", false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        StandInServer server;
        HookedPlugin p;
        const auto file = downloadedPreset (c.plugin, c.pack, "Warm", 0.8f);
        // Stands for a user who chose the preset before it was on disk: the download is loaded
        // because its name is the one waited for.
        p.pendingPresetName = "Warm";
        storeDownload (p.apiAdaptor, file);
        if (c.recordlessAnswerAfter)
            storeAnswer (p.apiAdaptor, presetById (42), "{}");

        p.APIAdaptorFinished();
        EXPECT_EQ (stored (p), 0) << "the walk goes on to the end";
        ASSERT_EQ (p.downloads.size(), 1u);
        // The hook gets the path the file was downloaded to, even in the case without a pack,
        // where the file ends up in User.
        EXPECT_EQ (p.downloads[0].text, file.getFullPathName());

        if (! c.ours)
        {
            // Loading runs on a worker, so a wrongly started load needs time to show before the
            // checks that nothing happened.
            runMessageLoopFor (200);
            EXPECT_FALSE (p.presetNames.contains ("Warm"));
            EXPECT_EQ (p.presetsTree.getNumChildren(), 0);
            EXPECT_EQ (p.getNumStatesApplied(), 0);
            // The name stays pending, since this file was not the preset waited for, although it
            // is called the same.
            EXPECT_EQ (p.pendingPresetName, "Warm");
        }
        else
        {
            EXPECT_TRUE (p.presetNames.contains ("Warm"));
            // The preset is listed at once, but its state is applied by the worker; the parameter
            // can be read only after that.
            ASSERT_TRUE (state_testing::waitForApplied (p, 1));
            EXPECT_NEAR (p.param (0).getValue(), 0.8f, 1e-6f);
            EXPECT_EQ (p.getCurrentPresetName(), "Warm");
            if (juce::String (c.pack).isEmpty())
            {
                EXPECT_TRUE (presetDir.getChildFile ("Probe Plug 5/User/Warm.fx").existsAsFile()) << "the loose download moved into User";
            }
        }
        // The next case uses the same preset name and must not find this file.
        presetDir.getChildFile (c.plugin).deleteRecursively();
    }
}

TEST_F (WebAnswers, AFailedDownloadOnlyReachesTheHook)
{
    StandInServer server;
    HookedPlugin p;
    const auto target = presetDir.getChildFile ("Probe Plug 5/Factory/Warm.fx");
    p.pendingPresetName = "Warm";
    // The false marks the download as failed; no file was written at target. The hook still hears
    // of it, nothing is listed and the name stays pending.
    storeDownload (p.apiAdaptor, target, false);
    p.APIAdaptorFinished();
    EXPECT_EQ (p.downloads.size(), 1u);
    EXPECT_EQ (p.presetsTree.getNumChildren(), 0);
    EXPECT_EQ (p.pendingPresetName, "Warm");
}

TEST_F (WebAnswers, APackAnswerWithoutIdAddsAPlaceholder)
{
    StandInServer server;
    HookedPlugin p;
    const auto url = API_Adaptor::endpoint ("presets/get_pack/").withParameter ("product_name", "Probe Plug 5");
    // The store keeps one answer per path: each is handled before the next arrives.
    storeAnswer (p.apiAdaptor, url.withParameter ("pack_name", "Drums"), R"({"name": "Drums"})");
    p.APIAdaptorFinished();
    storeAnswer (p.apiAdaptor, url.withParameter ("pack_name", "Keys"), R"({"name": "Keys", "id": 8, "title": "Keys Vol 1"})");
    p.APIAdaptorFinished();

    const auto drums = p.packsTree.getChildWithName ("Drums");
    ASSERT_TRUE (drums.isValid());
    // An answer without an id still creates the pack's node, with -1 as its id. "Keys" brings an
    // id, and its fields are merged.
    EXPECT_EQ ((int) drums["id"], -1);
    EXPECT_EQ (p.packsTree.getChildWithName ("Keys")["title"].toString(), "Keys Vol 1");
    EXPECT_EQ (p.infos.size(), 2u);
}

TEST_F (WebAnswers, EachUploadAnswerShowsPresetSavedOnce)
{
    StandInServer server;
    HookedPlugin p;
    ShownWindows windows;   // after the shared state, which installs the real presenter
    storeAnswer (p.apiAdaptor, API_Adaptor::endpoint ("presets/upload_preset/").withParameter ("name", "A"),
                 R"({"preset": {"name": "A", "product_name": "Probe Plug 5", "id": 11}})");
    // The two answers have different paths, so the store holds both and one call handles them.
    // Each must show its own window, also the one with an empty body.
    storeAnswer (p.apiAdaptor, API_Adaptor::endpoint ("presets/update/").withParameter ("name", "B"), "{}");
    p.APIAdaptorFinished();
    // Windows are presented from the message loop, not within APIAdaptorFinished().
    ASSERT_TRUE (runMessageLoopUntil ([&] { return windows.shown.size() >= 2; }));
    runMessageLoopFor (100);   // time for a third window, which must not come
    EXPECT_EQ (windows.shown, juce::StringArray ({ "Preset Saved", "Preset Saved" }));
    EXPECT_EQ ((int) p.getMetaForPreset ("A")["id"], 11);
}

TEST_F (WebAnswers, AClipAnswerMergesOnlyTheCurrentAsset)
{
    StandInServer server;
    struct Case
    {
        const char* json;
        bool merged;
        size_t hooks;
    };
    // The request names id 5 in each case, so the id inside the answer decides about merging. A
    // readable answer for another asset still reaches the hook, while unreadable text does not,
    // yet it is removed too.
    for (const auto& c : { Case { R"({"id": 5, "title": "Mine"})", true, 1 }, Case { R"({"id": 6, "title": "Other"})", false, 1 }, Case { "not json", false, 0 } })
    {
        SCOPED_TRACE (c.json);
        HookedPlugin p;
        p.metaTree.getOrCreateChildWithName ("asset", nullptr).setProperty ("id", 5, nullptr);
        storeAnswer (p.apiAdaptor, API_Adaptor::endpoint ("clip/get_audio_info/").withParameter ("id", "5"), c.json);
        p.APIAdaptorFinished();
        EXPECT_EQ (p.metaTree.getChildWithName ("asset")["title"].toString() == "Mine", c.merged);
        EXPECT_EQ (p.infos.size(), c.hooks);
        EXPECT_EQ (stored (p), 0);
    }
}

TEST_F (WebAnswers, AProfileAnswerUpdatesOnlyTheSignedInAccount)
{
    StandInServer server;
    struct Case
    {
        const char* label;
        int ownId;
        const char* ownEmail;
        const char* json;
        bool taken;
    };
    // A stored id decides alone: with 5 stored, an answer for 6 is refused although the e-mail
    // matches. Without an id the e-mail decides, ignoring letter case, and an empty one matches
    // nobody.
    const Case cases[] = {
        { "same id", 5, "me@x.test", R"({"id": 5, "email": "me@x.test", "name": "Ann"})", true },
        { "another id", 5, "me@x.test", R"({"id": 6, "email": "me@x.test", "name": "Bob"})", false },
        { "same e-mail, no id stored", -1, "Me@X.test", R"({"id": 6, "email": "me@x.test", "name": "Ann"})", true },
        { "another e-mail, no id stored", -1, "me@x.test", R"({"email": "you@x.test", "name": "Bob"})", false },
        { "nobody signed in", -1, "", R"({"email": "you@x.test", "name": "Bob"})", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        HookedPlugin p;
        // Declared after p and so destroyed before it, while the shared data that p holds still
        // exists.
        const KeptUserData kept (p.sharedData->userData);
        auto& account = p.sharedData->userData;
        account.removeAllProperties (nullptr);
        // In the table -1 means that no id is stored, so the property is left out rather than set
        // to -1.
        if (c.ownId != -1)
            account.setProperty ("id", c.ownId, nullptr);
        if (juce::String (c.ownEmail).isNotEmpty())
            account.setProperty ("email", c.ownEmail, nullptr);
        // A known start value, so a refused answer shows as "Before" and not as an empty name.
        account.setProperty ("name", "Before", nullptr);

        storeAnswer (p.apiAdaptor, API_Adaptor::endpoint ("registration/get_user_info/").withParameter ("user_email", "x"), c.json);
        p.APIAdaptorFinished();
        EXPECT_EQ (account["name"].toString(), c.taken ? "Ann" : "Before");
    }
}
}   // namespace web_answers_test
