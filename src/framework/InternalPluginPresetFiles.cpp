#include "framework/InternalPlugin.h"
#include "framework/ArchiveUnpacker.h"
#include "framework/ProductInfo.h"
#include "framework/TreeFile.h"
#include "framework/globals.h"
#include "online/ProperName.h"

#include <tuple>

// Preset files on disk: finding the copy of a name, reading one, taking one into the
// preset list, and writing the current preset. A preset or pack name is only ever a name: it is
// made a legal file name and compared, never used as a path or a wildcard, and nothing is
// written, moved or deleted outside this plug-in's user preset folder.

namespace
{
/** A name from outside as one legal path step; empty when it cannot be one. */
juce::String legalStep (const juce::String& name)
{
    const auto legal = juce::File::createLegalFileName (name);
    return legal == "." || legal == ".." ? juce::String() : legal;
}

bool isPresetFile (const juce::File& file)
{
    return file.getFileExtension().equalsIgnoreCase (".fx");
}

/** Every ".fx" file at any depth of folder whose name, without extension, is legalName ignoring
    case, in the order of the walk. Linked folders are walked (once each): a user may keep a pack
    elsewhere. */
juce::Array<juce::File> findCopies (const juce::File& folder, const juce::String& legalName)
{
    juce::Array<juce::File> found;
    if (! folder.isDirectory())
        return found;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::noCycles))
    {
        const auto file = entry.getFile();
        if (isPresetFile (file) && file.getFileNameWithoutExtension().equalsIgnoreCase (legalName))
            found.add (file);
    }
    return found;
}

/** True when file lies below folder without passing through a linked folder on the way. */
bool liesPhysicallyInside (const juce::File& file, const juce::File& folder)
{
    if (folder == juce::File() || ! file.isAChildOf (folder))
        return false;
    for (auto step = file.getParentDirectory(); step != folder; step = step.getParentDirectory())
        if (step.isSymbolicLink())
            return false;
    return true;
}
}   // namespace

juce::File InternalPlugin::getUserPresetFolder() const
{
    const auto folderName = legalStep (getName());
    return folderName.isEmpty() ? juce::File() : presetDir.getChildFile (folderName);
}

bool InternalPlugin::isUsersOwnPreset (const juce::File& file) const
{
    const auto userFolder = getUserPresetFolder();
    if (! liesPhysicallyInside (file, userFolder))
        return false;
    const auto steps = juce::StringArray::fromTokens (file.getRelativePathFrom (userFolder), juce::File::getSeparatorString(), "");
    return steps.size() >= 2 && steps[0].equalsIgnoreCase (ArchiveUnpacker::userFolderName);
}

bool InternalPlugin::deleteOwnPresetFile (const juce::File& file) const
{
    // Deleting a link removes the link only; what it points to stays.
    return file.existsAsFile() && liesPhysicallyInside (file, getUserPresetFolder()) && file.deleteFile();
}

bool InternalPlugin::ownsPresetFile (const juce::File& file) const
{
    return liesPhysicallyInside (file, getUserPresetFolder());
}

juce::File InternalPlugin::packFolderFileFor (const juce::File& file, const juce::String& pack) const
{
    const auto userFolder = getUserPresetFolder();
    if (userFolder == juce::File() || ! file.getParentDirectory().getFullPathName().equalsIgnoreCase (userFolder.getFullPathName()))
        return {};

    auto step = legalStep (pack);
    if (step.isEmpty())
        step = "User";
    const auto target = userFolder.getChildFile (step).getChildFile (file.getFileName());
    return liesPhysicallyInside (target, userFolder) ? target : juce::File();
}

juce::File InternalPlugin::getPresetFile (juce::String name)
{
    const auto legalName = legalStep (toProperName (name));
    const auto userFolder = getUserPresetFolder();
    if (legalName.isEmpty() || userFolder == juce::File())
        return {};

    auto found = findCopies (userFolder, legalName);
    const bool fromUser = ! found.isEmpty();
    if (! fromUser)
        found = findCopies (getFactoryPresetDir().getChildFile (userFolder.getFileName()), legalName);
    if (found.isEmpty())
        return {};

    // The user's own copy comes first, then the name's proper spelling (the one saves write),
    // then the newest; on a tie the first found stays.
    const auto rank = [&] (const juce::File& file) {
        return std::make_tuple (isUsersOwnPreset (file), file.getFileNameWithoutExtension() == legalName,
                                file.getLastModificationTime().toMilliseconds());
    };
    auto chosen = found.getFirst();
    for (const auto& file : found)
        if (rank (file) > rank (chosen))
            chosen = file;

    // One name, one file: other copies of the user folder are set aside, never deleted, and
    // the user's own stay where they are; the factory folder is only ever read.
    if (fromUser)
        for (const auto& file : found)
            if (! file.getFullPathName().equalsIgnoreCase (chosen.getFullPathName()) && ! isUsersOwnPreset (file))
                setAsidePreset (file);

    return chosen;
}

juce::ValueTree InternalPlugin::loadPresetXml (juce::File file)
{
    if (! file.existsAsFile())
        return {};

    if (auto xml = parsePresetFile (file); xml != nullptr && xml->getNumAttributes() > 0)
        return juce::ValueTree::fromXml (*xml);

    // No writer of ours leaves a half-written ".fx" behind (they write under another name and
    // rename), so what does not read is damaged for good; it goes out of the list, not away.
    setAsidePreset (file);
    return {};
}

std::unique_ptr<juce::XmlElement> InternalPlugin::parsePresetFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maxPresetFileBytes)
        return {};
    return juce::XmlDocument::parse (file);
}

juce::File InternalPlugin::damagedPresetFolder()
{
    return presetDir.getSiblingFile ("Damaged");
}

bool InternalPlugin::setAsidePreset (const juce::File& file) const
{
    const auto userFolder = getUserPresetFolder();
    if (! file.existsAsFile() || ! liesPhysicallyInside (file, userFolder))
        return false;

    auto target = damagedPresetFolder().getChildFile (userFolder.getFileName())
                      .getChildFile (file.getRelativePathFrom (userFolder));
    if (! target.getParentDirectory().createDirectory().wasOk())
        return false;
    if (target.exists())
        target = target.getNonexistentSibling (false);
    return file.moveFileTo (target);
}

void InternalPlugin::refreshPresetFromFile (juce::String name)
{
    const auto file = getPresetFile (name);
    if (! file.existsAsFile())
        return;

    addPreset (file);
    sendChangeMessage();
}

void InternalPlugin::addPreset (juce::File file)
{
    const auto xml = parsePresetFile (file);
    if (xml == nullptr)
    {
        {
            const juce::ScopedLock sl (presetsLock());
            const auto node = presetsTree.getChildWithProperty ("name", file.getFileNameWithoutExtension());
            if (node.isValid())
                presetsTree.removeChild (node, nullptr);
        }
        setAsidePreset (file);
        return;
    }

    if (xml->getNumAttributes() == 0)
        return;

    const auto tree = juce::ValueTree::fromXml (*xml);
    auto name = tree["name"].toString();
    if (name.isEmpty())
        name = tree["preset_name"].toString();
    if (name.isEmpty())
        name = file.getFileNameWithoutExtension();

    getMetaForPreset (name).copyPropertiesAndChildrenFrom (tree, nullptr);

    // A loose file of the plug-in's own folder goes into its pack's folder; where that folder
    // holds the name already, the copy there stays and the loose one is set aside.
    if (const auto target = packFolderFileFor (file, tree["pack"].toString()); target != juce::File())
    {
        if (target.exists())
            setAsidePreset (file);
        else if (target.getParentDirectory().createDirectory().wasOk())
            file.moveFileTo (target);
    }

    if (! presetNames.contains (name))
    {
        presetNames.add (name);
        presetNames.sortNatural();
    }
}

juce::File InternalPlugin::saveCurrentPreset()
{
    if (isLoading())
        return {};

    // Nobody holds this lock while waiting for the message thread, so a wait here is short.
    const juce::ScopedLock sl (stateLock);

    metaTree.setProperty ("product_name", getName(), nullptr);
    metaTree.setProperty ("product_version", juce::String (productVersion, 2), nullptr);

    juce::MemoryBlock state;
    getStateInformation (state);
    const auto stateText = juce::String::toHexString (state.getData(), (int) state.getSize(), 1);

    juce::ValueTree preset ("Preset");
    preset.appendChild (metaTree.getOrCreateChildWithName ("asset", nullptr).createCopy(), nullptr);
    for (int i = 0; i < metaTree.getNumProperties(); ++i)
    {
        const auto key = metaTree.getPropertyName (i);
        if (! key.toString().equalsIgnoreCase ("state"))
            preset.setProperty (key, metaTree[key], nullptr);
    }

    if (stateText.isEmpty())
        return {};
    preset.setProperty ("state", stateText, nullptr);

    auto presetName = preset["name"].toString();
    if (presetName.isEmpty())
        presetName = preset["preset_name"].toString();
    // The file carries the name's proper spelling, the one every lookup searches for.
    const auto fileName = legalStep (toProperName (presetName));
    const auto pluginFolder = getUserPresetFolder();
    if (fileName.isEmpty() || pluginFolder == juce::File())
        return {};
    preset.setProperty ("preset_name", presetName, nullptr);

    // Curators save into the preset's pack; the client grants nothing by it, the server decides.
    juce::String packName ("User");
    if (sharedData->isAdministrator())
    {
        packName = legalStep (preset["pack"].toString());
        if (packName.isEmpty())
            packName = "Core";
    }

    const auto target = pluginFolder.getChildFile (packName).getChildFile (fileName + ".fx");
    if (! liesPhysicallyInside (target, pluginFolder) || ! target.getParentDirectory().createDirectory().wasOk())
        return {};

    const auto xml = preset.createXml();
    if (xml == nullptr || ! replaceFileContent (target, [&xml] (juce::OutputStream& out) {
            xml->writeTo (out);
            return true;
        }))
        return {};
    target.setLastModificationTime (juce::Time::getCurrentTime());

    // Only now that the new file is whole do the other copies of the name go.
    deleteOwnPresetFile (pluginFolder.getChildFile (fileName + ".fx"));
    for (const auto& copy : findCopies (pluginFolder, fileName))
        if (copy != target && copy.getParentDirectory().getFileNameWithoutExtension() != packName)
            deleteOwnPresetFile (copy);

    sendChangeMessage();
    return target;
}
