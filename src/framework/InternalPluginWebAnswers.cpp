// The web client's stored answers, routed into the preset list, the packs, the current asset and
// the user's profile; finished preset downloads taken in and loaded when they were waited for.
#include "framework/InternalPlugin.h"
#include "framework/globals.h"
#include "ui/style/MessageWindows.h"

namespace
{
/** More stored answers than this and the old ones go first. */
constexpr int mostAnswersKept = 9;

/** An answer with nothing in it: a failed request or a body that was no JSON. */
bool isEmptyAnswer (const juce::ValueTree& tree)
{
    return ! tree.isValid() || (tree.getNumProperties() == 0 && tree.getNumChildren() == 0);
}
}   // namespace

void InternalPlugin::APIAdaptorFinished()
{
    if (apiAdaptor.responses.size() > mostAnswersKept)
        apiAdaptor.removeOldResponses();

    const auto answers = apiAdaptor.responses;

    // Newest first. Each answer leaves the store before it is handled: an answer to a request
    // the handling sends may arrive meanwhile and must not go unseen. No answer stops the walk,
    // so one the service could not satisfy never holds back a finished download behind it.
    for (int i = answers.size(); --i >= 0;)
    {
        const auto answer = answers[i];
        apiAdaptor.removeResponse (answer);
        handleWebAnswer (answer);
    }
}

void InternalPlugin::handleWebAnswer (const API_Adaptor::Response& answer)
{
    if (answer.isDownload())
    {
        takeInDownload (answer);
        API_DownloadFinished (answer);
        return;
    }

    const auto& tree = answer.tree;
    if (tree.hasProperty ("error_message"))
        return;

    if (answer.isAnswerTo ("registration/get_user_info/"))
    {
        if (tree.hasProperty ("email") && describesSignedInAccount (tree))
            sharedData->update_TW_UserData (tree);
    }
    else if (answer.isAnswerTo ("presets/get_pack/"))
    {
        const auto packName = tree["name"].toString();
        if (packName.isNotEmpty())
        {
            auto pack = packsTree.getOrCreateChildWithName (packName, nullptr);
            if ((int) tree.getProperty ("id", -1) == -1)
                pack.setProperty ("id", -1, nullptr);
            else
                pack.copyPropertiesAndChildrenFrom (tree, nullptr);
        }
        API_InfoFinished (answer);
    }
    else if (answer.isAnswerTo ("presets/get_preset/"))
    {
        const auto record = tree.getChild (0);
        if (! record.isValid())
        {
            // The catalogue does not know this id: forget it and ask by name once.
            if (metaTree.hasProperty ("id"))
            {
                metaTree.removeProperty ("id", nullptr);
                refreshPresetMeta (false);
            }
            return;
        }
        updateLibraryMeta (record);
        API_InfoFinished (answer);
    }
    else if (answer.isAnswerTo ("clip/get_audio_info/"))
    {
        if (isEmptyAnswer (tree))
            return;
        if ((int) tree.getProperty ("id", -1) == getAssetId())
            addAssetMetaData (tree);
        API_InfoFinished (answer);
    }
    else if (answer.isAnswerTo ("presets/update/") || answer.isAnswerTo ("presets/upload_preset/"))
    {
        updateLibraryMeta (tree.getChild (0));
        displayMessageWindow ("Preset Saved");
    }
    else
    {
        // Uploads and the rest: the subclasses know what their own requests answer.
        API_InfoFinished (answer);
    }
}

bool InternalPlugin::describesSignedInAccount (const juce::ValueTree& info) const
{
    const auto& account = sharedData->userData;
    if (const int ownId = account.getProperty ("id", -1); ownId != -1)
        return (int) info.getProperty ("id", -1) == ownId;

    const auto email = account["email"].toString();
    return email.isNotEmpty() && info["email"].toString().equalsIgnoreCase (email);
}

void InternalPlugin::takeInDownload (const API_Adaptor::Response& answer)
{
    const auto target = answer.url.getLocalFile();
    if (answer.text.isEmpty())
    {
        // Failed: an old preset file set aside for it comes back, and nothing is loaded.
        if (target.getFileExtension() == ".fx")
            restoreSetAside (target.getFileNameWithoutExtension());
        return;
    }

    const juce::File file (answer.text);
    if (file.getFileExtension() != ".fx" || ! file.isAChildOf (presetDir))
        return;

    // presetDir / product / pack / name.fx, or presetDir / product / name.fx without a pack.
    const auto folder = file.getParentDirectory();
    const bool inPack = folder.getParentDirectory().getFileName() == getName();
    const bool withoutPack = folder.getFileName() == getName() && folder.getParentDirectory() == presetDir;
    if (! inPack && ! withoutPack)
        return;

    const auto name = file.getFileNameWithoutExtension();
    refreshPresetFromFile (name);
    dropSetAside (name);

    if (pendingPresetName == name)
    {
        pendingPresetName.clear();
        if (getPresetFile (name).existsAsFile())
            loadPreset (name, true);
    }
}
