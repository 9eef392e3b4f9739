// The loop player's part of a saved scene.
#include "engine/SamplePlayer.h"
#include "effectshost/EffectsHost.h"
#include "framework/UserAlert.h"
#include "framework/globals.h"
#include "online/DownloadPaths.h"

namespace
{
const juce::Identifier playerNode { "samplePlayer" };

/** Cues that a scene leaves unset among the first ones get evenly spread places. */
constexpr int spreadCues = 5;
constexpr float unsetCue = -1.0f;

/** Parameters whose values are the player's sound: the strip, the stack decay, tempo, pitch,
    speed, length and slicing, sync. Transport buttons are left out, so a load never starts a
    take, a stack or a clear. */
constexpr int soundParams[] = { SamplePlayer::volumeParam, SamplePlayer::panParam, SamplePlayer::muteParam, SamplePlayer::soloParam,
                                SamplePlayer::stackDecayParam, SamplePlayer::tempoParam, SamplePlayer::pitchParam, SamplePlayer::speedParam,
                                SamplePlayer::freqParam, SamplePlayer::measureLengthParam, SamplePlayer::sliceLengthParam,
                                SamplePlayer::sliceOffsetParam, SamplePlayer::syncPositionParam, SamplePlayer::syncLockParam };

/** True when the scene holds a value of the parameter's own. A scene without the player's
    "Stack Decay" leaves it the one its looper gave it, not the bare player's "keeps nothing". */
bool storesValueOf (const juce::ValueTree& sp, const MidiParam& p)
{
    return sp.getChildWithName (p.id.isNotEmpty() ? p.id : juce::String ("invalid")).hasProperty ("value");
}

juce::Identifier indexed (const char* key, int k) { return key + juce::String (k); }

/** A number from the tree within lo..hi; `fallback` when missing or not a number. */
double readClamped (const juce::ValueTree& node, const juce::Identifier& key, double fallback, double lo, double hi)
{
    const auto& v = node.getProperty (key);
    const double d = v.isVoid() ? fallback : (double) v;
    return std::isfinite (d) ? juce::jlimit (lo, hi, d) : fallback;
}

/** One component of a path built from metadata: a legal name, never "." or "..". */
juce::String legalName (const juce::String& text, const juce::String& fallback)
{
    const auto name = juce::File::createLegalFileName (text.trim());
    return name.isEmpty() || name == "." || name == ".." ? fallback : name;
}

/** A scene's path, absolute as a file the user chose once; a relative one names no file. */
juce::File fileFromScene (const juce::String& path)
{
    const auto cleaned = cleanFilePath (path);
    return cleaned.startsWithChar ('/') || cleaned.startsWithChar ('~') ? juce::File (cleaned) : juce::File();
}
}   // namespace

juce::File SamplePlayer::getRecordedClipFile()
{
    const auto meta = getCurrentMetadata();
    const auto pack = legalName (meta.getProperty ("pack", "User").toString(), "User");

    // The title's extension, if it has one, gives way to ".wav".
    auto title = meta.getProperty ("title", "untitled").toString();
    if (title.containsChar ('.'))
        title = title.upToLastOccurrenceOf (".", false, false);

    auto file = mediaDirectory.getChildFile (juce::String (sharedData->getUserId()))
                    .getChildFile (pack)
                    .getChildFile (legalName (title, "untitled") + ".wav");
    if (! file.isAChildOf (mediaDirectory))
        return {};

    // Another project's recording may carry the same title: it is never written over.
    return file.exists() ? file.getNonexistentSibling (false) : file;
}

//==============================================================================
void SamplePlayer::saveScene (juce::ValueTree tree)
{
    auto sp = tree.getOrCreateChildWithName (playerNode, nullptr);

    if (effectsHost != nullptr)
        effectsHost->saveScene (sp);
    envelope.saveScene (sp);
    for (int which : soundParams)
        param (which).saveScene (sp);
    sp.setProperty ("playMode", playMode.load(), nullptr);

    // A take still being written is not a clip yet. The audio a clip's file does not hold (a
    // recording, or a stack onto a loaded file) gets a file of its own; a closed take that is
    // still being made into the clip is written whole from the take, as the clip will hold it.
    juce::File takeFile;
    if (! isRecording.load() && getClipLength() > 0 && (clip->getFile() == juce::File() || clip->changedSinceFile.load()))
        if (const auto target = getRecordedClipFile(); target != juce::File())
            if (! saveTakeBeingMade (target, takeFile))
                clip->saveClipToFile (target);

    // Only queued here: the upload runs on the web client's own thread.
    uploadAssets (false);

    // The take's file, when the clip took other audio before it could take the file.
    const auto file = takeFile.existsAsFile() ? takeFile : clip->getFile();
    if (file.existsAsFile())
    {
        sp.setProperty ("path", file.getFullPathName(), nullptr);
        sp.setProperty ("fileToLoad", file.getFullPathName(), nullptr);
    }
    else
    {
        sp.setProperty ("path", juce::String(), nullptr);
    }
    // A recording is reloaded as it was saved, without levelling or edge fades.
    sp.setProperty ("recordedClip", file.existsAsFile() && (file == takeFile || clip->ownRecording.load()), nullptr);

    for (int k = numCues; --k >= 0;)
        sp.setProperty (indexed ("playPoint", k), (double) playPoints[(size_t) k].load(), nullptr);

    for (int k = 2; --k >= 0;)
        sp.setProperty (indexed ("loopPoint", k), (double) loopPointParams[k]->getValueObject()->value.load(), nullptr);

    sp.setProperty ("entranceType", entranceType.load(), nullptr);
    sp.setProperty ("soloEntranceType", soloEntranceType, nullptr);
    sp.setProperty ("tempoEntranceType", tempoEntranceType, nullptr);
}

void SamplePlayer::loadScene (juce::ValueTree tree)
{
    restoringScene = true;
    const struct Restored { std::atomic<bool>& flag; ~Restored() { flag = false; } } restored { restoringScene };

    // The take in progress belongs to the clip the scene replaces: none of it may land in the
    // restored one, whatever its length.
    dropTake();
    clip->clear();
    if (juce::Thread::currentThreadShouldExit())
        return;

    gateOpen = false;
    armed = false;

    auto sp = tree.getOrCreateChildWithName (playerNode, nullptr);
    for (int which : soundParams)
        if (which != stackDecayParam || storesValueOf (sp, param (which)))
            param (which).loadScene (sp);

    if (effectsHost != nullptr)
        effectsHost->loadScene (sp);
    envelope.loadScene (sp);

    for (int k = numCues; --k >= 0;)
    {
        float v = (float) readClamped (sp, indexed ("playPoint", k), playPoints[(size_t) k].load(), -1.0, 1.0);
        if (v < 0.0f)
            v = k < spreadCues ? (float) k / (float) spreadCues : unsetCue;
        playPoints[(size_t) k] = v;
    }

    for (int k = 2; --k >= 0;)
    {
        auto& point = *loopPointParams[k];
        point.setParamValue ((float) readClamped (sp, indexed ("loopPoint", k), 0.0, 0.0, 1.0));
    }

    entranceType = (int) readClamped (sp, "entranceType", entranceType.load(), 0, 1);
    soloEntranceType = (bool) sp.getProperty ("soloEntranceType", false);
    tempoEntranceType = (int) readClamped (sp, "tempoEntranceType", tempoEntranceType, 0, 1);

    auto& record = param (recordParam);
    record.setParamValue (0.0f);

    playMode = (int) readClamped (sp, "playMode", playMode.load(), 0, 3);
    refreshMode();
    refreshState();

    if (! clip->isLoading.load())
    {
        auto path = sp.getProperty ("fileToLoad").toString();
        if (sp.hasProperty ("path"))
            path = sp.getProperty ("path").toString();

        // Scenes from before the player kept its own path name the clip in a child node.
        if (! fileFromScene (path).existsAsFile())
            if (const auto older = sp.getChildWithName ("AudioClip").getProperty ("path").toString(); older.isNotEmpty())
                path = older;

        if (path.isNotEmpty())
        {
            const auto file = fileFromScene (path);
            if (file.existsAsFile())
            {
                clip->loadFileToClip (file, (bool) sp.getProperty ("recordedClip", false));
            }
            else
            {
                clip->clear();
                // An empty loop where one was saved would look like a lost take.
                UserAlert::warn ("Sorry, Loop cannot load.\n\nThe audio file \"" + path.trim()
                                 + "\" is missing: it was moved or deleted after the session was saved.");
            }
        }
    }

    sendChangeMessage();
}
