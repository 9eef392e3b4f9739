#include "framework/InternalPlugin.h"
#include "framework/PlugLoadSave.h"
#include "framework/ProductInfo.h"
#include "framework/SafeTreeReader.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "online/DownloadPaths.h"
#include "online/ProperName.h"

// The preset model (the node of each preset, the current preset's name and asset) and the
// loader, which finds a preset's file, points the metadata at its node and hands the decoded
// state to the load-save thread, or asks the web service for the file.

namespace
{
/** The name of the last preset download asked for, one for the whole process: scanners call
    the loader from their own threads, so it sits behind a lock. */
struct DownloadAttempt
{
    juce::CriticalSection lock;
    juce::String name;
};

DownloadAttempt& lastDownloadAttempt()
{
    static DownloadAttempt attempt;
    return attempt;
}

/** The version a preset file must carry to count as current. */
constexpr float currentPresetVersion = 9.07f;
} // namespace

juce::String InternalPlugin::getCurrentPresetName()
{
    const auto name = metaTree["name"].toString();
    return name.isNotEmpty() ? name : getStateTree()["loaded_preset"].toString();
}

juce::ValueTree InternalPlugin::getMetaForPreset (juce::String name)
{
    name = toProperName (name);

    // A name typed in another case means the current preset, whatever its own spelling.
    const auto current = getCurrentPresetName();
    if (current.equalsIgnoreCase (name) && current != name)
        name = toProperName (current);

    const juce::ScopedLock sl (presetsLock());
    for (const auto& node : presetsTree)
        if (node["name"].toString() == name)
            return node;

    juce::ValueTree node ("Preset");
    node.setProperty ("name", name, nullptr);
    presetsTree.appendChild (node, nullptr);
    return node;
}

juce::CriticalSection& InternalPlugin::presetsLock() const
{
    if (auto* library = sharedData->library.get())
        return library->lock;
    return ownPresetsLock;
}

juce::MemoryBlock InternalPlugin::decodePresetState (const juce::String& text)
{
    // juce's decoder reads every letter as a digit; only real hex digits may make bytes.
    juce::MemoryBlock bytes;
    bytes.loadFromHexString (text.retainCharacters ("0123456789abcdefABCDEF"));
    return bytes;
}

juce::String InternalPlugin::getLastDownloadAttempt()
{
    auto& attempt = lastDownloadAttempt();
    const juce::ScopedLock sl (attempt.lock);
    return attempt.name;
}

void InternalPlugin::downloadPreset (juce::String name)
{
    {
        auto& attempt = lastDownloadAttempt();
        const juce::ScopedLock sl (attempt.lock);
        // The second request in a row only forgets the first, so that a third goes out again.
        if (attempt.name == name)
        {
            attempt.name.clear();
            return;
        }
        attempt.name = name;
    }

    const auto pack = getMetaForPreset (name)["pack"].toString();
    apiAdaptor.downloadPreset (name, getName(), pack);
}

void InternalPlugin::loadPreset (const juce::String& presetName, bool force)
{
    presetLoadAsked = true;

    const auto name = toProperName (presetName);
    const auto file = getPresetFile (name);

    if (! force && getCurrentPresetName().equalsIgnoreCase (name))
        return;

    // Signalled and waited for, never killed: a job checks often whether it should stop.
    if (plugLoadSave != nullptr && isLoading())
        plugLoadSave->stopJob (3000);

    if (force)
    {
        auto& attempt = lastDownloadAttempt();
        const juce::ScopedLock sl (attempt.lock);
        attempt.name.clear();
    }

    pendingPresetName = name;

    // Only this preset's own download finishes this load; another one running says nothing
    // about it, and waiting for it would drop the request.
    const auto downloadTarget = API_Adaptor::getPresetDownloadFile (name, getName(), getMetaForPreset (name)["pack"].toString());
    if ((downloadTarget != juce::File() && apiAdaptor.isDownloading (downloadTarget))
        || (file != juce::File() && apiAdaptor.isDownloading (file)))
        return;

    if (file == juce::File() || ! file.existsAsFile())
    {
        downloadPreset (name);
        return;
    }

    // The file is read before anything of the current preset changes: a damaged one is set
    // aside and the preset in use stays the one shown.
    auto preset = loadPresetXml (file);
    if (! preset.isValid())
        return;

    const auto bytes = decodePresetState (preset["state"].toString());
    if (bytes.isEmpty())
    {
        setAsidePreset (file);
        return;
    }

    auto meta = getMetaForPreset (name);
    {
        const juce::ScopedLock sl (stateLock);
        metaTree = meta;
        meta.setProperty ("name", name, nullptr);
        meta.setProperty ("preset_name", name, nullptr);
        meta.setProperty ("path", file.getFullPathName(), nullptr);
        meta.setProperty ("file", file.getRelativePathFrom (presetDir.getChildFile (getName())), nullptr);
        setStateTree (juce::ValueTree ("state"));
    }

    const float fileVersion = preset.hasProperty ("product_version") ? (float) (double) preset["product_version"] : -1.0f;
    if (fileVersion == -1.0f || fileVersion < currentPresetVersion)
        refreshPresetMeta (false);

    // A newer version is known: it is loaded when it arrives; until then the file at hand plays.
    const float metaVersion = (float) (double) meta.getProperty ("product_version", 0.0);
    if (metaVersion != 0.0f && metaVersion > fileVersion)
        downloadPreset (name);

    setStateFromData (bytes.getData(), (int) bytes.getSize(), StateOrigin::preset);

    preset.removeProperty ("state", nullptr);
    updateLibraryMeta (preset);

    tellHostOfDisplayChange (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
    sendChangeMessage();
}

int InternalPlugin::getAssetId()
{
    const juce::ScopedLock sl (stateLock);
    // Only -1 means "unknown": an id of 0 is an id.
    const auto asset = metaTree.getOrCreateChildWithName ("asset", nullptr);
    if (const int id = asset.getProperty ("id", -1); id != -1)
        return id;
    if (const int id = metaTree.getProperty ("asset_id", -1); id != -1)
        return id;
    return metaTree.getProperty ("asset_clip", -1);
}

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
    return findPresetPacks ({ getFactoryPresetDir().getChildFile (name), presetDir.getChildFile (name) });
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
    auto factory = getFactoryPresetDir().getChildFile (name), user = presetDir.getChildFile (name);
    if (pack.isNotEmpty())
    {
        factory = factory.getChildFile (pack);
        user = user.getChildFile (pack);
    }
    return namesInFolders ({ factory, user }, "*.fx", juce::File::findFiles);
}

juce::ValueTree InternalPlugin::getPackTree (bool)
{
    auto* library = sharedData->library.get();
    if (library == nullptr)
        return packsTree;

    const auto product = getName();
    juce::StringArray packs;
    {
        const juce::ScopedLock sl (presetsLock());
        for (const auto& entry : presetsTree)
            packs.add (entry["pack"].toString());
    }
    for (const auto& pack : packs)
    {
        auto node = library->getPackMeta (product, pack);
        const juce::ScopedLock sl (library->lock);
        node.getOrCreateChildWithName ("presets", nullptr);
    }
    return packsTree;
}

juce::StringArray InternalPlugin::findPresetPacks (const juce::Array<juce::File>& presetFolders)
{
    return namesInFolders (presetFolders, "*", juce::File::findDirectories);
}
