#include "framework/InternalPlugin.h"
#include "framework/PlugLoadSave.h"
#include "framework/ProductInfo.h"
#include "framework/SafeTreeReader.h"
#include "framework/globals.h"

// The least of the preset machinery that the frame needs: local preset files found by name,
// read, and applied through the state chunk. Downloads and online metadata come with the
// library's own work.

namespace
{
juce::File findPresetIn (const juce::File& folder, const juce::String& legalName)
{
    if (! folder.isDirectory())
        return {};

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*.fx", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::no))
    {
        const auto file = entry.getFile();
        if (file.getFileNameWithoutExtension().equalsIgnoreCase (legalName) && file.isAChildOf (folder))
            return file;
    }
    return {};
}
}   // namespace

juce::String InternalPlugin::getCurrentPresetName()
{
    const auto name = metaTree["name"].toString();
    return name.isNotEmpty() ? name : getStateTree()["loaded_preset"].toString();
}

juce::File InternalPlugin::getPresetFile (juce::String name)
{
    // A preset name is only ever a name: it is made a legal file name and looked for inside this
    // plug-in's own preset folders, never used as a path.
    const auto legalName = juce::File::createLegalFileName (name.trim());
    const auto folderName = juce::File::createLegalFileName (getName());
    if (legalName.isEmpty() || legalName == "." || legalName == ".." || folderName.isEmpty()
        || folderName == "." || folderName == "..")
        return {};

    for (const auto& root : { presetDir, factoryPresetDir })
        if (auto found = findPresetIn (root.getChildFile (folderName), legalName); found != juce::File())
            return found;

    return presetDir.getChildFile (folderName).getChildFile (legalName + ".fx");
}

juce::ValueTree InternalPlugin::loadPresetXml (juce::File file)
{
    if (! file.existsAsFile())
        return {};
    auto xml = juce::XmlDocument::parse (file);
    if (xml == nullptr || xml->getNumAttributes() == 0)
        return {};
    return juce::ValueTree::fromXml (*xml);
}

void InternalPlugin::loadPreset (const juce::String& name, bool force)
{
    presetLoadAsked = true;
    if (! force && name.equalsIgnoreCase (getCurrentPresetName()))
        return;

    if (plugLoadSave != nullptr)
        plugLoadSave->stopJob (3000);

    pendingPresetName = name;

    const auto file = getPresetFile (name);
    if (! file.existsAsFile())
        return;

    auto preset = loadPresetXml (file);
    if (! preset.isValid())
        return;

    juce::MemoryBlock bytes;
    bytes.loadFromHexString (preset["state"].toString());
    if (bytes.isEmpty())
        return;

    metaTree.removeAllProperties (nullptr);
    metaTree.copyPropertiesFrom (preset, nullptr);
    metaTree.removeProperty ("state", nullptr);
    if (! metaTree.hasProperty ("name"))
        metaTree.setProperty ("name", name, nullptr);

    setStateFromData (bytes.getData(), (int) bytes.getSize(), false);
}

void InternalPlugin::updateLibraryMeta (juce::ValueTree record)
{
    const auto name = record["name"].toString();
    if (name.isEmpty())
        return;
    if (record.hasProperty ("product") && record["product"].toString() != productName)
        return;

    const auto node = presetsTree.getChildWithProperty ("name", name);
    if (! node.isValid())
        return;

    auto target = node;
    for (int i = 0; i < record.getNumProperties(); ++i)
    {
        const auto key = record.getPropertyName (i);
        if (key.toString() != "state")
            target.setProperty (key, record[key], nullptr);
    }
}

void InternalPlugin::addAssetMetaData (juce::ValueTree asset, bool)
{
    if (! asset.isValid())
        return;
    const juce::ScopedLock sl (stateLock);
    auto own = metaTree.getChildWithName ("asset");
    if (! own.isValid())
    {
        own = juce::ValueTree ("asset");
        metaTree.addChild (own, 0, nullptr);
    }
    for (int i = 0; i < asset.getNumProperties(); ++i)
        own.setProperty (asset.getPropertyName (i), asset[asset.getPropertyName (i)], nullptr);
}

int InternalPlugin::getAssetId()
{
    const juce::ScopedLock sl (stateLock);
    const auto asset = metaTree.getChildWithName ("asset");
    for (const char* key : { "id", "asset_id", "asset_clip" })
        if (asset.hasProperty (key))
            return (int) asset.getProperty (key);
    return -1;
}

juce::URL InternalPlugin::getAssetURL()
{
    const juce::ScopedLock sl (stateLock);
    const auto asset = metaTree.getChildWithName ("asset");
    for (const char* key : { "download_link", "audio_link", "preview_link" })
        if (const auto link = asset.getProperty (key).toString(); link.isNotEmpty())
            return juce::URL (link);
    return {};
}

juce::File InternalPlugin::getAssetFile()
{
    const auto address = getAssetURL();
    return address.isEmpty() ? juce::File() : API_Adaptor::getLocalFileForDownload (address);
}

void InternalPlugin::refreshPresetMeta (bool) {}

void InternalPlugin::clearMetaAndState()
{
    metaTree = juce::ValueTree ("meta");
    setStateTree (juce::ValueTree ("state"));
}

juce::ValueTree InternalPlugin::getCurrentMetadata()
{
    return metaTree;
}

juce::String InternalPlugin::getCurrentPresetDebug()
{
    // The load-save worker replaces the metadata under this lock.
    const juce::ScopedLock sl (stateLock);

    const auto versionText = [] (const juce::ValueTree& tree) {
        const auto& version = tree.getProperty ("plugin_version");
        return version.isVoid() ? juce::String (0) : version.toString();
    };

    const auto presetVersion = versionText (getCurrentMetadata());
    const auto assetVersion = versionText (metaTree.getOrCreateChildWithName ("asset", nullptr));
    return presetVersion + " " + assetVersion;
}

juce::StringArray InternalPlugin::getPresetPacks()
{
    const auto name = getName();
    return findPresetPacks ({ factoryPresetDir.getChildFile (name), presetDir.getChildFile (name) });
}

namespace
{
/** The names without extension of the entries directly inside the folders that match, each
    once, in natural order; missing folders give nothing. */
juce::StringArray namesInFolders (const juce::Array<juce::File>& folders, const juce::String& wildcard, int whatToFind)
{
    juce::StringArray names;
    for (const auto& folder : folders)
    {
        if (! folder.isDirectory())
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, wildcard, whatToFind))
            names.addIfNotAlreadyThere (entry.getFile().getFileNameWithoutExtension());
    }

    names.sortNatural();
    return names;
}
}   // namespace

juce::StringArray InternalPlugin::getPresetsInPack (const juce::String& pack)
{
    // Pack names come from folders and menus; none may lead outside the plug-in's preset folders.
    if (pack.isNotEmpty() && (pack == "." || pack == ".." || juce::File::createLegalFileName (pack) != pack))
        return {};

    const auto name = getName();
    auto factory = factoryPresetDir.getChildFile (name), user = presetDir.getChildFile (name);
    if (pack.isNotEmpty())
    {
        factory = factory.getChildFile (pack);
        user = user.getChildFile (pack);
    }
    return namesInFolders ({ factory, user }, "*.fx", juce::File::findFiles);
}

juce::StringArray InternalPlugin::findPresetPacks (const juce::Array<juce::File>& presetFolders)
{
    return namesInFolders (presetFolders, "*", juce::File::findDirectories);
}
