// The loop player's description of its clip, and the clip's record on the web service.
#include "engine/SamplePlayer.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
const char* const nameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
const char* const recordedPack = "User";
constexpr int maxTempoFolds = 40;
}   // namespace

double SamplePlayer::estimateBars (double seconds)
{
    // No length gives no tempo to fold: the clip stays one bar.
    if (! (seconds > 0.0) || ! std::isfinite (seconds))
        return 1.0;

    double tempo = 240.0 / seconds;
    double bars = 1.0;
    for (int k = 0; k < maxTempoFolds && tempo < 80.0; ++k)
        tempo *= 2.0, bars *= 2.0;
    for (int k = 0; k < maxTempoFolds && tempo > 180.0; ++k)
        tempo *= 0.5, bars *= 0.5;
    return bars;
}

void SamplePlayer::createBasicMetaData()
{
    const auto file = clip->getFile();
    if (! file.existsAsFile())
        return;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return;

    if (! metaTree.isValid())
        metaTree = juce::ValueTree ("meta");

    const auto cleanName = juce::File::createLegalFileName (file.getFileNameWithoutExtension()).retainCharacters (nameCharacters);
    const auto& tags = reader->metadataValues;

    juce::String title = cleanName, artist = "Unknown", album;
    if (tags.size() > 0)
    {
        title = tags.getValue ("TIT2", cleanName);
        artist = tags.getValue ("TPE1", "unknown");
        album = tags.getValue ("TALB", "unknown");
        for (int i = 0; i < tags.size(); ++i)
            if (const auto key = tags.getAllKeys()[i].retainCharacters (nameCharacters); key.isNotEmpty())
                metaTree.setProperty (key, tags.getAllValues()[i], nullptr);
    }

    const double duration = reader->sampleRate > 0.0 ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
    metaTree.setProperty ("filename", cleanName, nullptr);
    metaTree.setProperty ("path", file.getFullPathName(), nullptr);
    metaTree.setProperty ("title", title, nullptr);
    metaTree.setProperty ("artist", artist, nullptr);
    metaTree.setProperty ("album", album, nullptr);
    metaTree.setProperty ("duration", duration, nullptr);
    metaTree.setProperty ("length", duration, nullptr);

    // The first loop points a tree was given are kept: a user's edit outlives a reread.
    if (tags.containsKey ("Loop0Start") && ! metaTree.hasProperty ("loop_start"))
    {
        metaTree.setProperty ("loop_start", tags.getValue ("Loop0Start", {}), nullptr);
        metaTree.setProperty ("loop_end", tags.getValue ("Loop0End", {}), nullptr);
    }

    const double bpm = getBPM();
    metaTree.setProperty ("bpm", bpm, nullptr);
    metaTree.setProperty ("tempo", bpm, nullptr);
}

void SamplePlayer::refreshAssetMeta (bool sendNow)
{
    const auto asset = metaTree.getOrCreateChildWithName ("asset", nullptr);
    if (asset.hasProperty ("id"))
    {
        apiAdaptor.getClipInfo ((int) asset.getProperty ("id"), sendNow);
        return;
    }

    if (const auto file = clip->getFile(); file.existsAsFile())
        apiAdaptor.getClipInfoForFilename (file.getFileName(), false, {});
}

void SamplePlayer::uploadAssets (bool)
{
    const auto file = clip->getFile();
    if (! file.existsAsFile())
        return;

    const juce::ScopedLock sl (stateLock);
    // Read, never made here: this may run on the thread that saves the host's state.
    const auto asset = metaTree.getChildWithName ("asset");
    if (asset.hasProperty ("id") || uploadingFile == file)
        return;

    auto pack = asset.getProperty ("pack").toString();
    if (! asset.hasProperty ("pack"))
        pack = getCurrentMetadata().getProperty ("pack", recordedPack).toString();

    // Queued, never sent here: the upload may take long and this thread must not wait for it.
    const auto request = API_Adaptor::uploadAudioRequest (file, pack);
    if (request.isEmpty() || (int) userData.getProperty ("id", -1) == -1 || API_Adaptor::getRootAddress().isEmpty())
        return;
    apiAdaptor.addRequest (request, API_Adaptor::longPost, {});
    uploadingFile = file;
}
