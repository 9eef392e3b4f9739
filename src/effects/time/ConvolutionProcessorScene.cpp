/*
 * Finds the impulse response a scene asks for, on disk first and online last. Loading tries the
 * named file, then a name derived from the preset, and only then queues an information request;
 * the answer queues a download, and the finished download is loaded like a local file. An answer
 * is recognised by the path and parameters of its own address, so no list of open requests is kept
 * here.
 */
#include "effects/time/ConvolutionProcessor.h"
#include "framework/globals.h"
#include "online/DownloadPaths.h"

namespace
{
// makeResponseRequest and API_InfoFinished must use the same path, or answers would not be
// recognised.
const juce::String clipInfoPath { "clip/get_audio_info/" };

bool isAudioFileName (const juce::File& f)
{
    // The extension is compared with its dot and without regard to case, so ".WAV" counts as
    // ".wav".
    return audio_exts.contains (f.getFileExtension(), true);
}

/** A file strictly inside `folder`, reached without a step out of it. */
bool liesInside (const juce::File& f, const juce::File& folder)
{
    return f.isAChildOf (folder);
}
}   // namespace

juce::File ConvolutionProcessor::getResponseFolder()
{
    return mediaDirectory.getChildFile ("1").getChildFile (responsePack);
}

juce::File ConvolutionProcessor::resolveSceneFile (juce::String value)
{
    value = cleanFilePath (value);
    if (value.isEmpty())
        return {};

    // For "~/ir/room.wav" the slash left after the tilde is trimmed, because getChildFile would
    // take "/ir/room.wav" as an absolute path and drop the home folder.
    if (value.startsWith ("~") || value.startsWith ("/"))
    {
        // Scenes come from outside: an absolute path may name an audio file, nothing else.
        const juce::File f (value.startsWith ("~") ? juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                                         .getChildFile (value.substring (1).trimCharactersAtStart ("/"))
                                                   : juce::File (value));
        return isAudioFileName (f) ? f : juce::File();
    }

    // Whole parts are compared: "a/../b.wav" is refused although it would end up inside the
    // folder, while "a..b.wav" passes.
    for (const auto& part : juce::StringArray::fromTokens (value, "/", ""))
        if (part == "..")
            return {};

    const auto folder = getResponseFolder();
    const auto f = folder.getChildFile (value);
    return liesInside (f, folder) ? f : juce::File();
}

juce::URL ConvolutionProcessor::makeResponseRequest (const juce::String& presetName)
{
    auto url = API_Adaptor::endpoint (clipInfoPath).withParameter ("pack", responsePack).withParameter ("file", presetName);
    const auto email = userData.getProperty ("email").toString();
    if (email.isNotEmpty())
        url = url.withParameter ("email", email);
    return url;
}

void ConvolutionProcessor::loadScene (juce::ValueTree scene)
{
    const auto value = cleanFilePath (scene.getProperty ("file").toString());
    if (value.isEmpty())
        return;

    const auto named = resolveSceneFile (value);
    // An invalid file handed on from here changes nothing, since loadImpulseFromFile ignores an
    // empty path.
    if (value.startsWith ("~") || value.startsWith ("/") || named == juce::File())
    {
        // An absolute path is the user's own file: never asked for online. A relative one
        // that would leave the response folder names nothing.
        loadImpulseFromFile (named);
        return;
    }

    if (named.existsAsFile())
    {
        loadImpulseFromFile (named);
        return;
    }

    const auto presetName = scene.getProperty ("preset_name").toString();
    // "Large Hall" becomes "Large_Hall.wav"; an empty preset name leaves just ".wav", which the
    // test below excludes.
    const auto byPreset = juce::File::createLegalFileName (presetName.replace (" ", "_") + ".wav");
    const auto second = getResponseFolder().getChildFile (byPreset);
    if (byPreset != ".wav" && second.existsAsFile() && liesInside (second, getResponseFolder()))
    {
        loadImpulseFromFile (second);
        return;
    }

    if (named.getFileNameWithoutExtension().isEmpty())
        return;

    // The request carries the preset's name, not the file's. The second spelling of the property
    // serves only here, not in the local lookup above.
    const auto askedName = presetName.isNotEmpty() ? presetName : scene.getProperty ("presetName").toString();
    if (askedName.isEmpty())
        return;

    // Queued: the load-save thread never waits on the network; the answer starts the download.
    apiAdaptor.addRequest (makeResponseRequest (askedName), API_Adaptor::post, {});
}

void ConvolutionProcessor::saveScene (juce::ValueTree scene)
{
    const juce::File f (currentImpulsePath);
    // The full path sends a later loadScene down its absolute branch, which never goes online.
    if (currentImpulsePath.isNotEmpty() && f.existsAsFile())
        scene.setProperty ("file", f.getFullPathName(), nullptr);
}

void ConvolutionProcessor::API_InfoFinished (API_Adaptor::Response response)
{
    // Names and values are parallel arrays. Without a "pack" the index is -1, for which
    // StringArray gives an empty string, so the comparison fails.
    const auto& names = response.url.getParameterNames();
    if (! response.isAnswerTo (clipInfoPath) || ! names.contains ("file")
        || response.url.getParameterValues()[names.indexOf ("pack")] != responsePack)
        return;

    juce::String link;
    // Presence decides, not content: an empty download_link ends the search without a look at
    // preview_link.
    if (response.tree.hasProperty ("download_link"))
        link = response.tree["download_link"].toString();
    else if (response.tree.hasProperty ("preview_link"))
        link = response.tree["preview_link"].toString();
    if (link.isEmpty())
        return;

    const juce::URL address (link);
    const auto target = getLocalFileForDownload (address);
    if (target == juce::File() || ! isAudioFileName (target))
        return;
    apiAdaptor.addDownload (address, target);
}

void ConvolutionProcessor::API_DownloadFinished (API_Adaptor::Response response)
{
    const juce::File f (response.text);
    // Only what this client fetched into the downloads folder is taken, and only audio.
    if (response.text.isEmpty() || ! liesInside (f, downloadDirectory) || ! isAudioFileName (f))
        return;
    loadImpulseFromFile (f);
}
