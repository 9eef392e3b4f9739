// Preset and asset records from files, the library and the web service, merged into the preset
// list and the current preset's asset; and the questions the plug-in asks the service about them.
#include "framework/InternalPlugin.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "online/DownloadPaths.h"

namespace
{
/** Versions up to this one are not compared: old files wrote placeholders there. */
constexpr float lowestComparedVersion = 1.0f;

/** Keys a merged record leaves behind: they describe the record's sender, not the preset. */
const char* const senderKeys[] = { "presetGroup", "preset_group", "group", "userEmail", "pluginVersion",
                                   "quillmart_asset_id", "quillmart_producer_name" };

float versionOf (const juce::ValueTree& tree)
{
    return (float) (double) tree.getProperty ("product_version", 0.0);
}

bool isNameKey (const juce::Identifier& key)
{
    return key.toString().equalsIgnoreCase ("name") || key.toString().equalsIgnoreCase ("preset_name");
}

/** Sets every property of source on target, and replaces (or appends) each child by type. */
void mergeInto (juce::ValueTree target, const juce::ValueTree& source)
{
    for (int i = 0; i < source.getNumProperties(); ++i)
    {
        const auto key = source.getPropertyName (i);
        target.setProperty (key, source[key], nullptr);
    }
    for (const auto& child : source)
    {
        const auto old = target.getChildWithName (child.getType());
        if (old.isValid())
            target.removeChild (old, nullptr);
        target.appendChild (child.createCopy(), nullptr);
    }
}
}   // namespace

//==============================================================================
void InternalPlugin::updateLibraryMeta (juce::ValueTree record)
{
    const juce::ScopedTryLock tl (stateLock);
    if (! tl.isLocked())
        return;

    const auto recName = record["name"].toString();
    if (recName.isEmpty() || ! record.hasProperty ("product_name") || record["product_name"].toString() != getName())
        return;

    auto node = getMetaForPreset (recName);
    if (node == record)
        return;

    const int localId = node.getProperty ("id", -1), recId = record.getProperty ("id", -1);
    if (localId != -1 && localId != recId)
    {
        // The catalogue renumbered the preset: only a record of the very same name takes over.
        if (node["name"].toString().equalsIgnoreCase (recName))
            node.copyPropertiesAndChildrenFrom (record, nullptr);
        return;
    }

    if (record.getType().toString().equalsIgnoreCase ("asset"))
        return;

    const float localV = versionOf (node), recV = versionOf (record);
    if (localV > lowestComparedVersion && localV > recV)
        return;

    if (localV > lowestComparedVersion && recV > localV)
    {
        const auto name = node["name"].toString();
        const auto file = getPresetFile (name);
        // The user's own presets are theirs: no record replaces one.
        if (isUsersOwnPreset (file))
            return;

        setAsideForDownload (name, file);
        downloadPreset (name);
        const auto target = API_Adaptor::getPresetDownloadFile (name, getName(), node["pack"].toString());
        if (target == juce::File() || ! apiAdaptor.isDownloadPending (target))
            restoreSetAside (name);   // no download is coming to replace it
    }

    for (int i = 0; i < record.getNumProperties(); ++i)
    {
        const auto key = record.getPropertyName (i);
        const auto& value = record[key];
        const auto keyText = key.toString();

        if (keyText.equalsIgnoreCase ("state") || keyText.equalsIgnoreCase ("dirty"))
            continue;
        if (isNameKey (key) && value.toString().isEmpty())
            continue;
        if (keyText.equalsIgnoreCase ("id"))
        {
            if (! node.hasProperty (key))
                node.setProperty (key, value, nullptr);
            continue;
        }
        if (keyText == "download_link" && value.toString().endsWith ("fx"))
            continue;
        if (node[key].toString() != value.toString())
            node.setProperty (key, value, nullptr);
    }

    for (const char* key : senderKeys)
        node.removeProperty (key, nullptr);

    sendChangeMessage();
}

void InternalPlugin::refreshPresetMeta (bool synchronous)
{
    if (! isProductProcessor)
        return;

    int id = -1;
    juce::String name;
    {
        const juce::ScopedTryLock tl (stateLock);
        if (! tl.isLocked() || ! metaTree.isValid())
            return;
        if (metaTree.hasProperty ("id"))
            id = metaTree["id"];
        name = metaTree["name"].toString();
        if (name.isEmpty())
            name = metaTree["preset_name"].toString();
    }

    // Sent after the lock is released: a synchronous request may take seconds.
    if (id != -1)
        apiAdaptor.getPreset (id, synchronous);
    else if (name.isNotEmpty())
        apiAdaptor.getPreset (getName(), name, synchronous);
}

//==============================================================================
void InternalPlugin::setAsideForDownload (const juce::String& name, const juce::File& file)
{
    if (! file.existsAsFile() || ! file.isAChildOf (getUserPresetFolder()))
        return;

    const auto copy = file.getSiblingFile (file.getFileName() + ".previous");
    copy.deleteFile();
    if (! file.moveFileTo (copy))
        return;

    const juce::ScopedLock sl (setAsideLock);
    setAsideFiles.add ({ name, file, copy });
}

void InternalPlugin::restoreSetAside (const juce::String& name)
{
    const juce::ScopedLock sl (setAsideLock);
    for (int i = setAsideFiles.size(); --i >= 0;)
    {
        const auto entry = setAsideFiles[i];
        if (! entry.name.equalsIgnoreCase (name))
            continue;
        // Something newer took its place meanwhile: that one stays, the old copy goes.
        if (entry.original.exists())
            entry.copy.deleteFile();
        else
            entry.copy.moveFileTo (entry.original);
        setAsideFiles.remove (i);
    }
}

void InternalPlugin::dropSetAside (const juce::String& name)
{
    const juce::ScopedLock sl (setAsideLock);
    for (int i = setAsideFiles.size(); --i >= 0;)
    {
        if (! setAsideFiles[i].name.equalsIgnoreCase (name))
            continue;
        setAsideFiles[i].copy.deleteFile();
        setAsideFiles.remove (i);
    }
}

//==============================================================================
void InternalPlugin::addAssetMetaData (juce::ValueTree record, bool)
{
    if (! record.isValid())
        return;

    const juce::ScopedTryLock tl (stateLock);
    if (! tl.isLocked())
        return;

    const auto copy = record.createCopy();
    if (const int id = copy.getProperty ("id", -1); id != -1)
        writeToSamplesIndex (copy, id);

    if (! record.hasProperty ("id") || ! metaTree.isValid())
        return;

    auto asset = metaTree.getOrCreateChildWithName ("asset", nullptr);
    const int recId = record["id"], assetId = asset.getProperty ("id", -1);
    if (recId == -1 || (assetId != recId && assetId != -1))
        return;

    for (int i = 0; i < record.getNumProperties(); ++i)
        asset.setProperty (record.getPropertyName (i), record[record.getPropertyName (i)], nullptr);

    // A loop player fetches its asset itself, and only while it has no audio of its own: a
    // download arriving for a full player would replace the user's audio.
    if (const auto address = getAssetURL(); ! isSamplePlayer && ! address.isEmpty() && ! getLocalFileForDownload (address).existsAsFile())
        apiAdaptor.download (address);

    sendChangeMessage();
}

void InternalPlugin::writeToSamplesIndex (const juce::ValueTree& record, int id)
{
    auto* library = sharedData->library.get();
    if (library == nullptr)
        return;

    // The library's workers write this tree too.
    const juce::ScopedLock sl (library->lock);
    auto samples = library->samples;
    juce::ValueTree node;
    for (const auto& child : samples)
        if (child.hasProperty ("id") && (int) child["id"] == id)
        {
            node = child;
            break;
        }

    if (! node.isValid())
    {
        node = juce::ValueTree ("sample");
        node.setProperty ("id", id, nullptr);
        samples.appendChild (node, nullptr);
    }
    mergeInto (node, record);
}

juce::URL InternalPlugin::getAssetURL()
{
    juce::String link;
    bool askForFreshMeta = false;
    {
        const juce::ScopedLock sl (stateLock);
        if (! metaTree.isValid())
            return {};

        const auto asset = metaTree.getOrCreateChildWithName ("asset", nullptr);
        // A link that is there but empty says "no audio": the next kind is not tried.
        for (const char* key : { "download_link", "audio_link", "preview_link" })
            if (asset.hasProperty (key))
            {
                link = asset[key].toString();
                break;
            }

        link = link.replace ("/API/Media/5462/", "/API/Media/1/");
        if (link.contains (outdatedMediaMarker) && link != lastOutdatedLinkAsked)
        {
            lastOutdatedLinkAsked = link;
            askForFreshMeta = true;
        }
    }

    // The old link still serves until fresh metadata arrives.
    if (askForFreshMeta)
        refreshAssetMeta (false);

    return link.isEmpty() ? juce::URL() : juce::URL (link);
}

juce::File InternalPlugin::getAssetFile()
{
    const auto address = getAssetURL();
    return address.isEmpty() ? juce::File() : getLocalFileForDownload (address);
}

void InternalPlugin::refreshAssetMeta (bool synchronous)
{
    if (! metaTree.isValid())
        return;

    if (const int id = getAssetId(); id != -1)
    {
        {
            const juce::ScopedLock sl (stateLock);
            // The asset keeps its own id, so that the answer asked for still finds it.
            auto asset = metaTree.getOrCreateChildWithName ("asset", nullptr);
            const auto ownId = asset["id"];
            asset.removeAllProperties (nullptr);
            if (! ownId.isVoid())
                asset.setProperty ("id", ownId, nullptr);
        }

        const auto answer = apiAdaptor.getClipInfo (id, synchronous);
        // Its own answer, never whatever else arrived meanwhile.
        if (synchronous && answer.tree.isValid() && (int) answer.tree.getProperty ("id", -1) == id)
            addAssetMetaData (answer.tree);
        return;
    }

    // An "asset_id" that reads as -1 names no clip: nothing to ask.
    if (metaTree.hasProperty ("asset_id"))
        return;

    if (metaTree.hasProperty ("SampleBankName"))
        addAssetMetaData (apiAdaptor.getClipInfoForFilename (metaTree["SampleBankName"].toString() + "_sample.flac", true, {}));
}
