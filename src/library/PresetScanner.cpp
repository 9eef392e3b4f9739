/*
 * Loads presets one at a time through the plug-in and refreshes their metadata from a background
 * thread; names taken from a list are also saved and uploaded again. One run carries out the
 * single command found in mode, so mode has to be set before the thread starts. onOwner hands work
 * on the owner's trees to the message thread and blocks until it has run; callers give up when it
 * returns false. loadSync turns the owner's asynchronous load into a blocking step by polling, and
 * the refresh, pack and export commands build on these two helpers.
 */
#include "library/PresetScanner.h"
#include "framework/MessageThreadCall.h"
#include "framework/globals.h"
#include "online/ProperName.h"
#include "ui/style/MessageWindows.h"

// The scanner's thread and its refresh commands. Waits poll the owner with short sleeps and look
// at the exit flag on every poll, so that a stop never has to kill the thread.

InternalPlugin::Preset_Scanner::Preset_Scanner (InternalPlugin& o)
    : juce::Thread ("TW Content RESCANNER"), plugin (&o), owner (o)
{
    reportFile = juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("broken clip list.txt");
    // Deleting and recreating the report leaves it empty for this scanner, whatever an earlier one
    // left there.
    reportFile.deleteFile();
    reportFile.getParentDirectory().createDirectory();
    reportFile.create();
    exportFolder = getExportFolder();
}

InternalPlugin::Preset_Scanner::~Preset_Scanner()
{
    signalThreadShouldExit();
    stopThread (10000);
}

juce::File InternalPlugin::Preset_Scanner::getRefreshListFile()
{
    // Not the file the constructor deletes: making a scanner leaves an administrator's refresh
    // list in place.
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("broken_to_scan.txt");
}

juce::File InternalPlugin::Preset_Scanner::getExportFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory)
        .getChildFile (juce::String ("pack_installers") + juce::String::charToString ((juce::juce_wchar) 0x2069));
}

juce::StringArray InternalPlugin::Preset_Scanner::parseRefreshList (const juce::String& text)
{
    juce::StringArray names;
    // The tokenizer keeps quote characters inside the tokens, so the loop below strips them. The
    // text Bass One, "Lead, Soft" gives two names: Bass One and Lead, Soft.
    names.addTokens (text, ",", "\"");
    for (auto& name : names)
        name = name.trim().removeCharacters ("\"");
    return names;
}

int InternalPlugin::Preset_Scanner::MyVersionSorter::compareElements (const juce::ValueTree& first, const juce::ValueTree& second)
{
    // Versions compare as text, not as numbers: "1.10" sorts before "1.9", and an entry without
    // the property compares as empty text and comes first.
    const int order = first["product_version"].toString().compare (second["product_version"].toString());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool InternalPlugin::Preset_Scanner::onOwner (std::function<void (InternalPlugin&)> fn)
{
    bool ran = false;
    // fn and ran are only touched while this thread waits for the call, or never.
    callOnMessageThread (*this, [this, &fn, &ran] {
        // The weak reference is resolved here, on the message thread, so an owner deleted before
        // the call arrives leaves ran false.
        if (auto* p = plugin.get())
        {
            fn (*p);
            ran = true;
        }
        return juce::var();
    });
    return ran;
}

void InternalPlugin::Preset_Scanner::run()
{
    switch (mode.load())
    {
        case refreshCurrentCommand:
            owner.refreshPresetMeta (true);
            owner.refreshAssetMeta (true);
            break;
        case refreshAllCommand:
            refreshAll();
            break;
        case downloadPackCommand:
            downloadPack();
            break;
        case exportCurrentCommand:
            exportPreset (owner.getCurrentPresetName());
            break;
        case exportAllCommand:
            exportAllPacks();
            break;
        default:
            break;
    }
}

//==============================================================================
bool InternalPlugin::Preset_Scanner::loadSync (const juce::String& presetName)
{
    busy = true;
    // Clears busy on each of the return paths below, including those taken on a stop.
    const juce::ScopeGuard notBusy { [this] { busy = false; } };

    const auto name = toProperName (presetName);
    // A quick load may begin and end between two polls; the count of applied states tells.
    const int appliedBefore = owner.getNumStatesApplied();
    // The applied count has to be read before this call; read afterwards, it could already include
    // a quick load, and the loop below would wait for one that is over.
    if (! onOwner ([&name] (InternalPlugin& p) { p.loadPreset (name, false); }))
        return false;

    auto ownerBusy = [this] { return owner.isLoading() || owner.isSaving(); };
    auto isCurrent = [this, &name] {
        juce::String current;
        // An empty name never counts as current, even if the owner's current name is empty too.
        return onOwner ([&current] (InternalPlugin& p) { current = p.getCurrentPresetName(); })
               && name.isNotEmpty() && current.equalsIgnoreCase (name);
    };

    // The load begins on the owner's load-save thread; the current preset starts none.
    for (int sleeps = 0; ! ownerBusy() && owner.getNumStatesApplied() == appliedBefore; ++sleeps)
    {
        // At the default interval a load gets about 3.1 seconds (31 x 100 ms) to begin. When none
        // does, the result is true only if the wanted preset is already current.
        if (sleeps == 31 || threadShouldExit())
            return ! threadShouldExit() && isCurrent();
        wait (pollIntervalMs);
    }

    while (ownerBusy())
    {
        if (threadShouldExit())
            return false;
        wait (pollIntervalMs);
    }

    // Settles: the owner's downloads (the preset's asset, say) end before the preset counts.
    for (int counter = 0;;)
    {
        wait (pollIntervalMs);
        if (threadShouldExit())
            return false;
        // A busy poll resets the count and then counts as 1 itself, so 24 quiet polls must follow
        // it. With no busy poll the loop ends on the 25th, after about 2.5 seconds at the default
        // interval.
        if (ownerBusy() || owner.apiAdaptor.isDownloading())
            counter = 0;
        if (counter >= 24)
            break;
        ++counter;
    }
    // Checked again at the end, because another preset may have been loaded during the waits.
    return isCurrent();
}

void InternalPlugin::Preset_Scanner::saveSync (bool upload)
{
    if (upload)
        owner.uploadAssets (true);

    juce::File written;
    juce::String name;
    juce::ValueTree metadata;
    // File, name and metadata are taken in one message-thread call so that they describe the same
    // preset. The metadata is copied because the upload below reads it on this thread.
    if (! onOwner ([&] (InternalPlugin& p) {
            written = p.saveCurrentPreset();
            name = p.getCurrentPresetName();
            metadata = p.getCurrentMetadata().createCopy();
        }))
        return;

    if (! upload)
        return;

    // A preset name is compared, never used as a wildcard.
    if (written == juce::File())
        for (const auto& entry : juce::RangedDirectoryIterator (presetDir.getChildFile (owner.getName()), true, "*.fx"))
            if (entry.getFile().getFileName() == name + ".fx")
            {
                written = entry.getFile();
                break;
            }

    owner.apiAdaptor.uploadPreset (metadata, written, true);
}

//==============================================================================
void InternalPlugin::Preset_Scanner::refreshAll()
{
    const auto list = getRefreshListFile();
    // The file's presence picks the mode. The list route saves and uploads each preset it loads;
    // the tree route refreshes metadata without calling saveSync.
    if (list.existsAsFile())
        refreshFromList (list);
    else
        refreshTree();
}

void InternalPlugin::Preset_Scanner::refreshFromList (const juce::File& list)
{
    // The list is read once, so edits to the file during a run have no effect on that run.
    for (const auto& name : parseRefreshList (list.loadFileAsString()))
    {
        if (threadShouldExit())
            return;
        // A name that did not become current is skipped: another preset must not be saved
        // and uploaded in its place.
        if (name.isEmpty() || ! loadSync (name))
            continue;
        owner.refreshPresetMeta (true);
        owner.refreshAssetMeta (true);
        saveSync (true);
    }
}

void InternalPlugin::Preset_Scanner::refreshTree()
{
    juce::Array<juce::ValueTree> entries;
    if (! onOwner ([&entries] (InternalPlugin& p) {
            MyVersionSorter sorter;
            const juce::ScopedLock sl (p.presetsLock());
            // Reorders the owner's own tree, not a copy; entries of equal version may change
            // places. The lock also covers the collecting below, so the array matches the sorted
            // order.
            p.presetsTree.sort (sorter, nullptr, false);
            for (const auto& child : p.presetsTree)
                entries.add (child);
        }))
        return;

    const int count = entries.size();
    for (int i = 1; i <= count; ++i)
    {
        // Counts from 1, so entry 3 of 8 shows 37.5 and the last shows 100.0. An empty list never
        // gets here, which rules out a division by zero.
        const float progress = (float) i * 100.0f / (float) count;
        if (threadShouldExit())
            return;

        auto entry = entries.getReference (i - 1);
        juce::String name;
        // The array holds handles to the library's own nodes, not copies, so reading and extending
        // an entry goes through the message thread.
        if (! onOwner ([&entry, &name] (InternalPlugin&) {
                name = entry["name"].toString();
                if (name.isEmpty())
                    name = entry["preset_name"].toString();
                entry.getOrCreateChildWithName ("asset", nullptr);
            }))
            return;

        displayMessageWindow ("REFRESH - " + name + " " + juce::String (progress, 1));
        if (name.isEmpty())
            continue;

        // The result is not needed: the comparison below decides whether the loaded preset is the
        // one this entry names.
        loadSync (name);

        bool matches = false;
        if (! onOwner ([&name, &matches] (InternalPlugin& p) {
                const auto current = p.getCurrentMetadata();
                const juce::ScopedLock sl (p.presetsLock());
                const auto match = p.presetsTree.getChildWithProperty ("preset_name", name);
                // Comparing two trees with == tests whether they are the same node, not whether
                // their contents agree; the names are the fallback for a separate copy.
                matches = match.isValid() && (current == match || current["preset_name"].toString().equalsIgnoreCase (match["preset_name"].toString()));
            }))
            return;

        if (matches)
        {
            owner.refreshPresetMeta (true);
            owner.refreshAssetMeta (true);
        }
    }
}

//==============================================================================
bool InternalPlugin::Preset_Scanner::waitWhileOwnerBusy()
{
    // There is no time limit: a long load or save is waited out, and only a stop request ends the
    // wait early.
    while (owner.isLoading() || owner.isSaving())
    {
        if (threadShouldExit())
            return false;
        wait (30);
    }
    // Tested once more because the loop body may not have run at all; an idle owner must not hide
    // a stop request.
    return ! threadShouldExit();
}

juce::StringArray InternalPlugin::Preset_Scanner::requestPackPresets()
{
    juce::String pack;
    if (! onOwner ([&pack] (InternalPlugin& p) { pack = p.getCurrentMetadata()["pack"].toString(); }))
        return {};

    const auto answer = api.makeAPICall (API_Adaptor::endpoint ("presets/get_pack/")
                                             .withParameter ("product_name", owner.getName())
                                             .withParameter ("pack_name", pack),
                                         true);
    juce::StringArray names;
    // The names are the property values of this child; the property names are ignored. An answer
    // without the child gives an invalid tree with no properties, hence an empty list and nothing
    // to load.
    const auto presets = answer.tree.getChildWithName ("presets");
    for (int i = 0; i < presets.getNumProperties(); ++i)
        names.add (presets[presets.getPropertyName (i)].toString());
    return names;
}

void InternalPlugin::Preset_Scanner::downloadPack()
{
    for (const auto& name : requestPackPresets())
    {
        if (! waitWhileOwnerBusy())
            return;
        const bool loaded = loadSync (name);
        if (! waitWhileOwnerBusy())
            return;
        // The refresh works on the owner's current preset, so after a failed load it would be
        // applied to a different one.
        if (! loaded)
            continue;
        owner.refreshPresetMeta (true);
        owner.refreshAssetMeta (true);
        if (! waitWhileOwnerBusy())
            return;
    }
}
