// How audio reaches the loop player: files, previews, downloads and the web client's answers.
#include "engine/SamplePlayer.h"

namespace
{
constexpr float cuesAfterLoad[SamplePlayer::numCues] = { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, -1.0f, -1.0f, -1.0f };
const char* const fullQualityExtensions[] = { ".wav", ".aif", ".aiff", ".flac" };

/** The full-quality file a preview ("name_p") stands for, when one lies beside it. */
juce::File withFullQualitySibling (const juce::File& file)
{
    const auto name = file.getFileNameWithoutExtension();
    if (! name.endsWith ("_p"))
        return file;

    // Later extensions win: FLAC before AIFF before WAV.
    auto chosen = file;
    const auto base = name.dropLastCharacters (2);
    for (const char* ext : fullQualityExtensions)
        if (const auto sibling = file.getSiblingFile (base + ext); sibling.existsAsFile())
            chosen = sibling;
    return chosen;
}
}   // namespace


void SamplePlayer::loadAudio (juce::File file)
{
    if (file.getFullPathName().isEmpty())
        return;

    if (metaTree.isValid())
        sendChangeMessage();

    if (const auto current = clip->getFile(); current.existsAsFile() && current.getFullPathName().equalsIgnoreCase (file.getFullPathName()))
        return;

    // The file replaces the clip: a take in progress is no longer to become it.
    dropTake();

    // Other audio's description and state must not stick to the new clip.
    auto currentName = metaTree.getProperty ("filename").toString();
    if (currentName.isEmpty())
        currentName = getAssetFile().getFullPathName();
    if (currentName.isNotEmpty() && currentName != file.getFileNameWithoutExtension())
    {
        // At once: the new audio replaces what plays, so no fade waits for the old.
        stop();
        emptyPlayer();
    }
    cancelPendingClear();

    file = withFullQualitySibling (file);

    enabledParam.setParamValue (1.0f);
    outNode.pan.setParamValue (0.0f);
    for (int k = 0; k < numCues; ++k)
        playPoints[(size_t) k] = cuesAfterLoad[k];
    param (sliceTriggerParam).setParamValue (0.0f);

    if (isPlaying() && ! recordHelper->isThreadRunning())
        slipPosition = 0.0f;

    clip->loadFileToClip (file);
}

void SamplePlayer::API_InfoFinished (API_Adaptor::Response response)
{
    if (response.isAnswerTo ("clip/upload_audio/"))
    {
        keepUploadedId (response);
        return;
    }

    if (response.isAnswerTo ("clip/get_audio_info/") && response.tree.getNumProperties() > 0)
        addAssetMetaData (response.tree);
}

void SamplePlayer::keepUploadedId (const API_Adaptor::Response& response)
{
    // Whatever the answer, the upload is over: a failed one is tried again at the next save.
    const juce::ScopedLock sl (stateLock);
    const auto uploaded = std::exchange (uploadingFile, juce::File());

    // The id marks the audio as known, so the same file is not sent again; it belongs to the
    // clip only while the clip still holds the uploaded file.
    if (response.text.isEmpty() || uploaded == juce::File() || uploaded != clip->getFile())
        return;

    for (const char* key : { "id", "asset_id", "clip_id" })
    {
        if (response.tree.hasProperty (key))
        {
            juce::ValueTree asset ("asset");
            asset.setProperty ("id", response.tree.getProperty (key), nullptr);
            addAssetMetaData (asset);
            return;
        }
    }
}

void SamplePlayer::API_DownloadFinished (API_Adaptor::Response response)
{
    if (! response.url.toString (false).startsWith ("file"))
        return;

    // A failed download leaves the player as it was: its audio is not given up for a file
    // that did not arrive.
    if (response.text.isEmpty() || ! juce::File::isAbsolutePath (response.text))
        return;

    const juce::File file (response.text);
    if (file.getFileExtension() == ".fx")
        loadPreset (file.getFileNameWithoutExtension(), false);
    else
        loadAudio (file);
}
