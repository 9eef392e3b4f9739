#include "library/PresetSearcher.h"
#include "framework/MessageThreadCall.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "online/ProperName.h"

#include <set>

namespace
{
/** Adds each name that target does not hold yet, compared ignoring case. */
void addNamesIgnoringCase (juce::StringArray& target, const juce::StringArray& names)
{
    std::set<juce::String> held;
    for (const auto& name : target)
        held.insert (name.toLowerCase());
    for (const auto& name : names)
        if (held.insert (name.toLowerCase()).second)
            target.add (name);
}

/** The file an entry's "path" names; none for a path that is not absolute. */
juce::File fileOfEntry (const juce::ValueTree& entry)
{
    const auto path = entry["path"].toString();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
}   // namespace

InternalPlugin::PresetSearcher::PresetSearcher (InternalPlugin& owner)
    : juce::Thread ("Preset Searching"), plugin (&owner)
{
}

InternalPlugin::PresetSearcher::~PresetSearcher()
{
    stopTimer();
    signalThreadShouldExit();
    stopThread (1000);
}

void InternalPlugin::PresetSearcher::requestRefresh()
{
    if (plugin.get() == nullptr || isThreadRunning())
        return;
    job = refreshJob;
    startThread (juce::Thread::Priority::normal);
}

void InternalPlugin::PresetSearcher::timerCallback()
{
    auto* owner = plugin.get();
    if (owner == nullptr)
        return;

    if (deepRefreshDone.load())
    {
        stopTimer();
        return;
    }

    // The product is marked as it is made, long before this first call. On any other processor
    // the timer has nothing to do and would wake the message thread for as long as it lives.
    if (! owner->isProductProcessor)
    {
        stopTimer();
        return;
    }
    if (isThreadRunning())
        return;

    job = deepRefreshJob;
    startThread (juce::Thread::Priority::background);
}

void InternalPlugin::PresetSearcher::run()
{
    switch (job.load())
    {
        case refreshJob:
            refresh();
            break;
        case deepRefreshJob:
            deepRefresh();
            break;
        default:
            break;
    }
}

juce::ValueTree InternalPlugin::PresetSearcher::presetsListFor (const juce::String& name)
{
    if (sharedData->library == nullptr)
        return {};
    return sharedData->library->getPresetsListFor (name);
}

void InternalPlugin::PresetSearcher::refresh()
{
    auto* owner = plugin.get();
    if (owner == nullptr)
        return;

    const auto name = owner->getName();
    auto list = presetsListFor (name);
    if (! list.isValid() || threadShouldExit())
        return;

    if (presetDir.exists() && ! presetDir.isDirectory())
        presetDir.deleteFile();
    presetDir.createDirectory();

    const auto userFolder = owner->getUserPresetFolder();
    if (userFolder != juce::File())
    {
        addPresetFromDir (getFactoryPresetDir().getChildFile (userFolder.getFileName()));
        addPresetFromDir (userFolder);
    }

    // The names are read here under the library's lock; the message thread, which owns the
    // menus' view of them, takes list and names over in one step.
    juce::StringArray names;
    {
        const juce::ScopedLock sl (sharedData->library->lock);
        for (const auto& entry : list)
        {
            if (threadShouldExit())
                return;
            names.add (toProperName (entry["name"].toString()));
        }
    }

    callOnMessageThread (*this, [target = plugin, list, names] {
        if (auto* p = target.get())
        {
            p->presetsTree = list;
            addNamesIgnoringCase (p->presetNames, names);
            p->presetNames.sort (true);
            p->sendChangeMessage();
        }
        return juce::var();
    });
}

void InternalPlugin::PresetSearcher::addPresetFromDir (const juce::File& folder)
{
    auto* owner = plugin.get();
    if (owner == nullptr || ! folder.isDirectory())
        return;

    auto list = presetsListFor (owner->getName());
    if (! list.isValid())
        return;
    auto& library = *sharedData->library;

    // Listed before any file is renamed: a renamed file is taken in by the next refresh, never
    // met again in this walk.
    juce::Array<juce::File> files;
    for (const auto& item : juce::RangedDirectoryIterator (folder, true, "*.fx", juce::File::findFiles,
                                                           juce::File::FollowSymlinks::noCycles))
    {
        if (threadShouldExit())
            return;
        files.add (item.getFile());
    }

    for (auto file : files)
    {
        if (threadShouldExit())
            return;

        if (! file.existsAsFile())
            continue;

        const auto base = file.getFileNameWithoutExtension();
        const auto proper = toProperName (base);
        if (proper != base && juce::File::createLegalFileName (proper) == proper)
        {
            // The file under its proper name is taken in by the next refresh. When that name
            // is taken, the file gives way to the one holding it, and is set aside, not lost.
            const auto target = file.getSiblingFile (proper + ".fx");
            if (target.exists())
                owner->setAsidePreset (file);
            else if (owner->ownsPresetFile (file))
                file.moveFileTo (target);
            if (! file.existsAsFile())
                continue;
        }

        if (InternalPlugin::parsePresetFile (file) == nullptr)
        {
            if (! owner->apiAdaptor.isDownloading (file))
                owner->setAsidePreset (file);
            continue;
        }

        while (! owner->stateLock.tryEnter())
        {
            if (threadShouldExit())
                return;
            wait (100);
        }

        {
            const juce::ScopedLock sl (library.lock);
            auto entry = list.getChildWithProperty ("name", base);
            if (! entry.isValid())
            {
                entry = juce::ValueTree ("Preset");
                entry.setProperty ("name", base, nullptr);
                list.appendChild (entry, nullptr);
            }
            if (! entry.hasProperty ("preset_name"))
                entry.setProperty ("preset_name", base, nullptr);
            entry.setProperty ("path", file.getFullPathName(), nullptr);
            entry.setProperty ("pack", file.getParentDirectory().getFileName(), nullptr);
        }
        owner->stateLock.exit();
    }
}

void InternalPlugin::PresetSearcher::deepRefresh()
{
    auto* owner = plugin.get();
    if (owner == nullptr || deepRefreshDone.load())
        return;

    const auto name = owner->getName();
    auto list = presetsListFor (name);
    if (! list.isValid())
        return;
    auto& library = *sharedData->library;

    // Fill pass: files are read without the lock, entries written under it.
    for (int i = 0;; ++i)
    {
        juce::ValueTree entry;
        juce::String entryName;
        {
            const juce::ScopedLock sl (library.lock);
            if (i >= list.getNumChildren())
                break;
            entry = list.getChild (i);
            if (entry.hasProperty ("id"))
                continue;
            entryName = entry["name"].toString();
        }
        if (threadShouldExit())
            break;
        if (entryName.isEmpty())
            continue;

        const auto file = owner->getPresetFile (entryName);
        std::unique_ptr<juce::XmlElement> xml;
        if (file != juce::File())
            xml = InternalPlugin::parsePresetFile (file);
        if (xml == nullptr)
            continue;

        auto fromFile = juce::ValueTree::fromXml (*xml);
        fromFile.setProperty ("pack", file.getParentDirectory().getFileName(), nullptr);
        {
            const juce::ScopedLock sl (library.lock);
            entry.removeProperty ("state", nullptr);
            for (int k = 0; k < fromFile.getNumProperties(); ++k)
            {
                if (threadShouldExit())
                    break;
                const auto key = fromFile.getPropertyName (k);
                if (key.toString() == "state" || entry.hasProperty (key))
                    continue;
                entry.setProperty (key, fromFile[key].toString(), nullptr);
            }
            entry.getOrCreateChildWithName ("asset", nullptr);
        }
        if (const auto asset = fromFile.getChildWithName ("asset"); asset.isValid())
            owner->addAssetMetaData (asset);
    }

    {
        const juce::ScopedLock sl (library.lock);
        list = presetsListFor (name);
        std::set<juce::String> seen;
        for (int i = list.getNumChildren(); --i >= 0;)
        {
            if (threadShouldExit())
                break;

            auto entry = list.getChild (i);
            const auto properName = toProperName (entry["name"].toString());
            if (properName.isEmpty())
            {
                list.removeChild (i, nullptr);
                continue;
            }
            entry.removeProperty ("state", nullptr);

            if (entry["pack"].toString().equalsIgnoreCase (name) && ! settleLoosePreset (*owner, entry))
            {
                list.removeChild (i, nullptr);
                continue;
            }

            if (! entry.hasProperty ("id") && ! entry.hasProperty ("path"))
            {
                list.removeChild (i, nullptr);
                continue;
            }

            // Of several entries of one name and pack, the last in the list stays.
            if (! seen.insert (properName + entry["pack"].toString()).second)
                list.removeChild (i, nullptr);
        }
    }

    deepRefreshDone = true;
}

bool InternalPlugin::PresetSearcher::settleLoosePreset (InternalPlugin& owner, juce::ValueTree& entry)
{
    const auto file = fileOfEntry (entry);
    if (! file.existsAsFile())
        return false;

    const auto xml = InternalPlugin::parsePresetFile (file);
    const auto target = owner.packFolderFileFor (file, xml != nullptr ? xml->getStringAttribute ("pack") : juce::String());
    // Only the user's own loose files move; factory files stay where they were installed.
    if (target == juce::File())
        return true;

    // The only copy of a preset is never deleted: it moves into its pack folder. A second copy
    // gives way to the one already there and is set aside.
    if (target.existsAsFile())
        owner.setAsidePreset (file);
    else if (! target.getParentDirectory().createDirectory().wasOk() || ! file.moveFileTo (target))
        return true;

    entry.setProperty ("path", target.getFullPathName(), nullptr);
    entry.setProperty ("pack", target.getParentDirectory().getFileName(), nullptr);
    return true;
}
