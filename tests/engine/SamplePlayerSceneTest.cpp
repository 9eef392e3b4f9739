/*
 * Checks that a scene, the ValueTree filled by saveScene() and read by loadScene(), brings back
 * the same sound and settings. A PlayerRig drives each player block by block with a simulated
 * host, while the helpers write a sample file, load a gain effect and render from bar 0. A restore
 * goes on after loadScene() returns, because the clip is read on a thread and the effect appears
 * through the message loop, so tests wait for both before comparing. Recorded audio gets its file
 * during saveScene(), so paths are read only after a save.
 */
#include "engine/SamplePlayer.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "framework/GainProcessor.h"
#include "framework/globals.h"
#include "PlayerRig.h"
#include <gtest/gtest.h>

using testing_helpers::PlayerRig;
using testing_helpers::runMessageLoopUntil;

namespace
{
constexpr int bar = PlayerRig::bar;

/** A stereo WAV of a quiet tone, as a user's own sample. */
juce::File writeSample (const juce::File& f, int length = 4800)
{
    juce::AudioBuffer<float> audio (2, length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            audio.setSample (c, i, 0.2f * (float) std::sin (0.03 * i));
    AudioClip writer;
    writer.sampleRate = 48000.0f;
    writer.replaceAudio (audio);
    EXPECT_TRUE (writer.saveClipToFile (f));
    return f;
}

// Waits for a clip load to end and returns false if it does not end in time. A player that never
// began loading also has its flag down and no thread running, so the length above zero is what
// tells the two apart.
bool waitForClip (SamplePlayer& p)
{
    return runMessageLoopUntil ([&] { return ! p.clip->isLoading.load() && ! p.clip->isThreadRunning() && p.getClipLength() > 0; }, 20000);
}

/** The gain effect in slot 0 of the player's chain, once the message thread made it. */
GainProcessor* gainIn (SamplePlayer& p) { return dynamic_cast<GainProcessor*> (p.getEffectsHost()->getPlugin (0)); }

// Picks the native gain out of the known plugins by type and category, has slot 0 load it, then
// runs the message loop because the effect appears there only later. The result is null if it
// never does, so callers check it.
GainProcessor* loadGain (SamplePlayer& p)
{
    auto& chain = *p.getEffectsHost();
    for (const auto& d : chain.sharedData->knownPluginList.getTypes())
        if (d.uniqueId == GainProcessor::gainType && d.category == "Native")
            chain.getSlot (0)->loadPlugin (d, false);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return gainIn (p) != nullptr; }));
    return gainIn (p);
}

/** Runs the player's whole block (its own audio, chain and strip) from the host's bar 0. */
std::vector<float> renderFromBarZero (PlayerRig& rig, int samples, const std::function<void (int)>& atSample)
{
    rig.host.ppqPosition = 0.0;
    rig.host.timeInSamples = 0;
    std::vector<float> out;
    // Works in whole blocks, so the output is rounded up to a multiple of the block size. The
    // callback sees only offsets where a block begins: a test such as at == 2 * bar fires only if
    // that is a multiple of PlayerRig::block.
    for (int done = 0; done < samples; done += PlayerRig::block)
    {
        // The action comes first so that it takes part in the block about to be rendered. The host
        // moves on only after processing, which leaves the first block at position 0.
        atSample (done);
        rig.player.sharedData->playHead.updateFromDAW (&rig.host);
        rig.buffer.clear();
        rig.player.processBlock (rig.buffer, rig.midi);
        out.insert (out.end(), rig.buffer.getReadPointer (0), rig.buffer.getReadPointer (0) + PlayerRig::block);
        rig.host.advance (PlayerRig::block, PlayerRig::rate);
    }
    return out;
}

juce::StringArray propertyNames (const juce::ValueTree& t)
{
    juce::StringArray names;
    for (int i = 0; i < t.getNumProperties(); ++i)
        names.add (t.getPropertyName (i).toString());
    return names;
}
}   // namespace

TEST (SamplePlayerScene, ARecordedLoopWithCuesLoopPointsAndAGainEffectPlaysTheSameAfterARestore)
{
    PlayerRig source;
    source.player.setLooping (true);
    source.input = testing_helpers::noise;
    source.recordTake (2 * bar + 56 * PlayerRig::block);
    ASSERT_EQ (source.player.getClipLength(), 2 * bar);

    // This cue starts at 0.25 in a new player, so 0.3 after the restore can only come from the
    // scene.
    source.player.playPoints[2] = 0.3f;
    source.player.loopPointParams[0]->setParamValue (0.125f);
    source.player.loopPointParams[1]->setParamValue (0.875f);
    source.player.entranceType = 0;
    auto* gain = loadGain (source.player);
    ASSERT_NE (gain, nullptr);
    gain->getControlParameter (0)->setParamValue (-6.0f);
    source.player.outNode.pan.setParamValue (-30.0f);

    juce::ValueTree saved ("player0");
    source.player.saveScene (saved);
    const auto file = juce::File (saved.getChildWithName ("samplePlayer")["path"].toString());
    EXPECT_TRUE (file.isAChildOf (mediaDirectory)) << file.getFullPathName();

    PlayerRig restored;
    restored.player.loadScene (saved);
    ASSERT_TRUE (waitForClip (restored.player));
    // The effect can exist before its saved state reaches it, so the wait also asks for an applied
    // state. Without that, the gain read below could still be the value the effect was created
    // with.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return gainIn (restored.player) != nullptr && gainIn (restored.player)->getNumStatesApplied() > 0; }));
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! restored.player.isLoading(); }));
    EXPECT_NEAR (gainIn (restored.player)->getControlParameter (0)->getValueObject()->value.load(), -6.0f, 1.0e-3f);
    EXPECT_EQ (restored.player.playMode.load(), 0);
    EXPECT_EQ (restored.player.getClipLength(), 2 * bar);

    // The same actions on both: launch at bar 0, then the third cue after two bars.
    std::vector<float> outputs[2];
    int k = 0;
    for (auto* rig : { &source, &restored })
    {
        // Only the source has recorded, so the two players arrive here in different conditions.
        // Stopping both and running one block outside the comparison evens them out before bar 0.
        rig->player.stop();
        rig->player.processBlock (rig->buffer, rig->midi);
        outputs[k++] = renderFromBarZero (*rig, 3 * bar, [rig] (int at) {
            if (at == 0)
                rig->player.param (SamplePlayer::launchParam).updateValue (1.0f, true, 0.0);
            // A cue is a fraction of the clip: 0.3 of 2 * bar starts playback 0.6 bar into the
            // audio.
            if (at == 2 * bar)
                rig->player.play ((int) (rig->player.playPoints[2].load() * (float) rig->player.getClipLength()));
        });
    }

    double energy = 0.0;
    // The comparison starts half a bar in and covers 2.5 of the 3 rendered bars. The sum is still
    // divided by the full length, so the mean reads a little low. It is needed because two silent
    // renders would match as well.
    for (size_t i = (size_t) bar / 2; i < outputs[0].size(); ++i)
    {
        ASSERT_NEAR (outputs[1][i], outputs[0][i], 1.0e-5f) << i;
        energy += outputs[0][i] * outputs[0][i];
    }
    EXPECT_GT (energy / (double) outputs[0].size(), 1.0e-4) << "the loop was heard";
}

TEST (SamplePlayerScene, WritesItsNodeInOrderAndRewritesTheChainLast)
{
    PlayerRig rig;
    const auto sample = writeSample (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("beat.wav"));
    rig.player.clip->loadFileToClip (sample);
    ASSERT_TRUE (waitForClip (rig.player));
    rig.player.getEffectsHost()->addEffect();
    ASSERT_NE (loadGain (rig.player), nullptr);

    juce::ValueTree tree ("player0");
    rig.player.saveScene (tree);
    // The second save into the same tree has to reuse the node; appending would leave two
    // samplePlayer children.
    rig.player.saveScene (tree);
    ASSERT_EQ (tree.getNumChildren(), 1);
    const auto sp = tree.getChild (0);
    EXPECT_EQ (sp.getType().toString(), "samplePlayer");
    EXPECT_EQ (sp.getChildWithName ("effectsChain"), sp.getChild (sp.getNumChildren() - 1));
    EXPECT_EQ ((int) sp.getChildWithName ("effectsChain")["numOfEffects"], 2);
    for (const char* child : { "Attack", "Decay", "Sustain", "Release", "Volume", "Pan", "Tempo", "MeasureLengthBase", "SyncLock" })
        EXPECT_TRUE (sp.getChildWithName (child).isValid()) << child;

    // Cues are listed from 7 down to 0, and loop point 1 before 0. The whole list is compared, so
    // an added, dropped or moved property fails here.
    const juce::StringArray expected { "triggerLevel", "playMode", "path", "fileToLoad", "recordedClip",
                                       "playPoint7", "playPoint6", "playPoint5", "playPoint4", "playPoint3", "playPoint2", "playPoint1", "playPoint0",
                                       "loopPoint1", "loopPoint0", "entranceType", "soloEntranceType", "tempoEntranceType" };
    EXPECT_EQ (propertyNames (sp), expected);
    EXPECT_EQ (sp["path"].toString(), sample.getFullPathName());
    EXPECT_EQ (sp["fileToLoad"].toString(), sample.getFullPathName());
    EXPECT_FALSE ((bool) sp["recordedClip"]) << "the user's own sample is levelled again on loading";
}

TEST (SamplePlayerScene, ValuesFromTheSceneAreClampedAndTheTransportComesBackIdle)
{
    PlayerRig rig;
    // The transport is made busy first; on an untouched player the idle checks at the end would
    // pass even if loadScene() reset nothing.
    rig.player.armed = true;
    rig.player.gateOpen = true;
    rig.player.param (SamplePlayer::recordParam).updateValue (1.0f, false, 0.0);

    juce::ValueTree tree ("player0");
    auto sp = tree.getOrCreateChildWithName ("samplePlayer", nullptr);
    sp.setProperty ("playPoint0", -1.0, nullptr);
    sp.setProperty ("playPoint3", -0.5, nullptr);
    sp.setProperty ("playPoint5", 7.0, nullptr);
    sp.setProperty ("playPoint6", -1.0, nullptr);
    sp.setProperty ("playPoint7", -0.5, nullptr);
    sp.setProperty ("loopPoint1", 3.0, nullptr);
    sp.setProperty ("loopPoint0", -2.0, nullptr);
    sp.setProperty ("playMode", -4, nullptr);
    sp.setProperty ("entranceType", 9, nullptr);
    sp.setProperty ("tempoEntranceType", -9, nullptr);
    rig.player.loadScene (tree);

    struct Case { int cue; float expected; };
    // A stored 7.0 is cut to 1.0, and cue 1, absent from the tree, ends at its starting 0.125. The
    // result for a negative value depends on the cue: -1.0 gives 0.0 for cue 0, -0.5 gives 0.6 for
    // cue 3, and cues 6 and 7 both end at -1.0 although they were stored as -1.0 and -0.5.
    for (const auto& c : { Case { 0, 0.0f }, Case { 1, 0.125f }, Case { 3, 0.6f }, Case { 5, 1.0f }, Case { 6, -1.0f }, Case { 7, -1.0f } })
        EXPECT_FLOAT_EQ (rig.player.playPoints[(size_t) c.cue].load(), c.expected) << c.cue;
    EXPECT_EQ (rig.player.loopPointParams[1]->getValueObject()->value.load(), 1.0f);
    EXPECT_EQ (rig.player.loopPointParams[0]->getValueObject()->value.load(), 0.0f);
    EXPECT_EQ (rig.player.playMode.load(), 0);
    EXPECT_EQ (rig.player.entranceType.load(), 1);
    EXPECT_EQ (rig.player.tempoEntranceType, 0);
    EXPECT_EQ (rig.player.valueOf (SamplePlayer::recordParam), 0.0f);
    EXPECT_FALSE (rig.player.armed.load());
    EXPECT_FALSE (rig.player.gateOpen.load());
    EXPECT_EQ (rig.player.getEffectsHost()->getNumSlots(), 1);
}

// "Slice Length" as scenes have always stored it (the plain length in measures, no range keys)
// loads as the same length; the longer rolls of 8 and 16 measures come back from a save too.
TEST (SamplePlayerScene, TheSliceLengthLoadsAsTheLengthItWasSavedWith)
{
    // Builds the node by hand instead of through saveScene(), so the stored format tested here
    // stays fixed when the saving code changes.
    const auto storedScene = [] (double measures) {
        juce::ValueTree tree ("player0");
        auto node = tree.getOrCreateChildWithName ("samplePlayer", nullptr).getOrCreateChildWithName ("SliceLength", nullptr);
        node.setProperty ("units", "meas", nullptr);
        node.setProperty ("QIndex", 3, nullptr);
        node.setProperty ("pitch_QIndex", 1, nullptr);
        node.setProperty ("value", measures, nullptr);
        node.getOrCreateChildWithName ("Automator", nullptr);
        return tree;
    };

    for (const double measures : { 0.015625, 0.125, 0.25, 1.0, 2.0, 4.0 })
    {
        PlayerRig rig;
        rig.player.loadScene (storedScene (measures));
        EXPECT_FLOAT_EQ (rig.player.valueOf (SamplePlayer::sliceLengthParam), (float) measures) << "stored " << measures;
    }

    for (const float measures : { 4.0f, 8.0f, 16.0f })
    {
        PlayerRig source, restored;
        auto& length = source.player.param (SamplePlayer::sliceLengthParam);
        length.setParamValue (measures);
        juce::ValueTree tree ("player0");
        source.player.saveScene (tree);
        const auto node = tree.getChildWithName ("samplePlayer").getChildWithName ("SliceLength");
        EXPECT_FLOAT_EQ ((float) (double) node["value"], measures);
        EXPECT_FALSE (node.hasProperty ("Beat_Prop_CurrentRange_max")) << "the format is the one stored before";
        restored.player.loadScene (tree);
        EXPECT_FLOAT_EQ (restored.player.valueOf (SamplePlayer::sliceLengthParam), measures);
    }
}

TEST (SamplePlayerScene, FindsItsClipByPathOlderNodeOrNotAtAll)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto sample = writeSample (home.getChildFile ("beat.wav"));
    // The sample's path in Windows form: /home/beat.wav would become C:\home\beat.wav. Loading has
    // to get from there back to the local file.
    const auto windowsForm = "C:" + sample.getFullPathName().replaceCharacter ('/', '\\');

    // A void var leaves the property out of the node, while juce::String() is a value and writes
    // an empty path. The second case rests on that difference: a path that is present wins even
    // when empty, and fileToLoad counts only when path is missing.
    struct Case { const char* what; juce::var path; juce::var fileToLoad; juce::String older; bool loads; };
    for (const auto& c : { Case { "windows separators", windowsForm, {}, {}, true },
                           Case { "empty path beats fileToLoad", juce::String(), sample.getFullPathName(), {}, false },
                           Case { "fileToLoad alone", {}, sample.getFullPathName(), {}, true },
                           Case { "older clip node", {}, {}, sample.getFullPathName(), true },
                           Case { "relative path", "beat.wav", {}, {}, false } })
    {
        PlayerRig rig;
        juce::ValueTree tree ("player0");
        auto sp = tree.getOrCreateChildWithName ("samplePlayer", nullptr);
        if (! c.path.isVoid())
            sp.setProperty ("path", c.path, nullptr);
        if (! c.fileToLoad.isVoid())
            sp.setProperty ("fileToLoad", c.fileToLoad, nullptr);
        if (c.older.isNotEmpty())
            sp.getOrCreateChildWithName ("AudioClip", nullptr).setProperty ("path", c.older, nullptr);

        rig.player.loadScene (tree);
        if (c.loads)
        {
            ASSERT_TRUE (waitForClip (rig.player)) << c.what;
            EXPECT_EQ (rig.player.clip->getFile(), sample) << c.what;
        }
        else
        {
            // A path that is not accepted must not start the loader thread. The relative name is
            // turned down even though beat.wav exists in the home folder.
            EXPECT_FALSE (rig.player.clip->isThreadRunning()) << c.what;
            EXPECT_EQ (rig.player.getClipLength(), 0) << c.what;
        }
    }
}

TEST (SamplePlayerScene, RecordedClipsGetLegalFilesInsideTheMediaFolderAndNeverOverwriteOne)
{
    // The expected file is id/pack/title plus .wav. A missing id becomes -1, a missing pack User
    // and a missing title untitled. Slashes and colons are dropped, so ../../etc turns into
    // ....etc and a/b:c into abc. A pack or title of dots alone falls back to the default, and
    // Take 1.2 loses what follows its last dot.
    struct Case { juce::var user; juce::var pack; juce::var title; const char* expected; };
    for (const auto& c : { Case { 42, {}, "Take 1.2", "42/User/Take 1.wav" }, Case { {}, "Drums", {}, "-1/Drums/untitled.wav" },
                           Case { 7, "../../etc", "passwd", "7/....etc/passwd.wav" }, Case { 7, "..", "..", "7/User/untitled.wav" },
                           Case { 7, ".", "a/b:c", "7/User/abc.wav" } })
    {
        PlayerRig rig;
        // The id sits in userData, outside the player's metadata, and the second player below uses
        // it too. It is cleared before and after each case so that one case's id cannot choose the
        // folder of the next.
        rig.player.sharedData->userData.removeProperty ("id", nullptr);
        if (! c.user.isVoid())
            rig.player.sharedData->userData.setProperty ("id", c.user, nullptr);
        // A ValueTree is a handle to shared data, so properties set through this copy show up in
        // the player's own metadata.
        auto meta = rig.player.getCurrentMetadata();
        if (! c.pack.isVoid())
            meta.setProperty ("pack", c.pack, nullptr);
        if (! c.title.isVoid())
            meta.setProperty ("title", c.title, nullptr);
        rig.loadBarOfSine();

        juce::ValueTree tree ("player0");
        rig.player.saveScene (tree);
        const auto expected = mediaDirectory.getChildFile (c.expected);
        EXPECT_EQ (tree.getChild (0)["path"].toString(), expected.getFullPathName()) << c.expected;
        EXPECT_TRUE ((bool) tree.getChild (0)["recordedClip"]);
        EXPECT_TRUE (expected.existsAsFile()) << c.expected;

        // A second recording of the same name is written beside it.
        PlayerRig other;
        other.player.getCurrentMetadata().copyPropertiesFrom (meta, nullptr);
        other.loadRamp();
        const auto before = expected.getSize();
        juce::ValueTree second ("player0");
        other.player.saveScene (second);
        const juce::File written (second.getChild (0)["path"].toString());
        EXPECT_NE (written, expected);
        EXPECT_TRUE (written.isAChildOf (mediaDirectory));
        EXPECT_EQ (expected.getSize(), before);
        rig.player.sharedData->userData.removeProperty ("id", nullptr);
    }
}

TEST (SamplePlayerScene, OnlyAudioItsFileDoesNotHoldIsWrittenAndATakeInProgressIsNot)
{
    PlayerRig rig;
    rig.loadBarOfSine();
    juce::ValueTree tree ("player0");
    rig.player.saveScene (tree);
    const juce::File first (tree.getChild (0)["path"].toString());
    ASSERT_TRUE (first.existsAsFile());
    // Kept to detect a needless second write: 20 ms pass before the next save, so a rewritten file
    // would carry a later time.
    const auto written = first.getLastModificationTime();

    // Saved again unchanged: the same file, not written again.
    juce::Thread::sleep (20);
    rig.player.saveScene (tree);
    EXPECT_EQ (juce::File (tree.getChild (0)["path"].toString()), first);
    EXPECT_EQ (first.getLastModificationTime(), written);

    // A stack onto it: the file no longer holds what plays, so a new one is written.
    rig.player.clip->changedSinceFile = true;
    rig.player.saveScene (tree);
    const juce::File stacked (tree.getChild (0)["path"].toString());
    EXPECT_NE (stacked, first);
    EXPECT_TRUE (stacked.existsAsFile());
    EXPECT_TRUE (first.existsAsFile());

    // A take being recorded has no audio worth a file yet.
    rig.player.recordNewClip();
    // One block runs after the record request, so the save happens with the take under way.
    rig.processBlock();
    juce::ValueTree during ("player0");
    rig.player.saveScene (during);
    EXPECT_EQ (during.getChild (0)["path"].toString(), "");
}
