// The search pane's local search: the plug-in's own presets and packs, filtered on the
// "Preset Search" thread and filed by pack into the result tree.
#include "browser/BrowserHelpers.h"
#include "browser/SearchLayout.h"
#include "framework/InternalPlugin.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "library/PresetSearcher.h"
#include "online/DownloadPaths.h"

namespace
{
/** Takes a lock in steps, giving up when the thread is asked to end: a scan may hold the
    library's lock for its whole run, and the search must stay endable meanwhile. */
bool enterWhileRunning (juce::CriticalSection& lock, juce::Thread& thread)
{
    while (! lock.tryEnter())
    {
        if (thread.threadShouldExit())
            return false;
        juce::Thread::sleep (SearchLayout::lockRetryMs);
    }
    return true;
}

bool matches (const juce::ValueTree& node, const juce::String& text, std::initializer_list<juce::Identifier> fields)
{
    if (text.isEmpty())
        return true;
    for (const auto& field : fields)
        if (node[field].toString().containsIgnoreCase (text))
            return true;
    return false;
}

/** Gives a pack node a record's properties; the node keeps its own name, under which it is
    found again, so a pack is never filed twice under two spellings. */
void takePackRecord (juce::ValueTree& pack, const juce::ValueTree& record)
{
    const bool named = pack.hasProperty ("name");
    const auto name = pack["name"];
    pack.copyPropertiesFrom (record, nullptr);
    if (named)
        pack.setProperty ("name", name, nullptr);
}
}   // namespace

SearchLayout::SearchThread::SearchThread (SearchLayout& o) : juce::Thread ("Preset Search"), owner (&o) {}

void SearchLayout::SearchThread::run()
{
    owner->runLocalSearch (*this);
    // Old result trees go here, after a whole search: a new search never waits for them.
    if (! threadShouldExit())
    {
        retired.clear();
        retiredIndexes.clear();
    }
}

//==============================================================================
void SearchLayout::endLocalSearch()
{
    searchThread.signalThreadShouldExit();
    searchThread.waitForThreadToExit (-1);
}

void SearchLayout::searchLocal()
{
    endLocalSearch();
    if (libraryClient != nullptr)
    {
        searchThread.text = libraryClient->currentSearch.searchText;
        searchThread.kind = libraryClient->currentSearch.searchType;
    }
    searchThread.target = results;
    searchThread.startThread();
}

juce::String SearchLayout::packProduct (int kind) const
{
    if (kind == SearchParameters::productPresets || kind == SearchParameters::productPresetPacks)
        return plugin != nullptr ? plugin->getName() : juce::String();
    return LibraryManager::samplePlayerProduct;
}

juce::ValueTree SearchLayout::lookUpPackMeta (const juce::String& product, const juce::ValueTree& pack)
{
    auto* library = sharedData->library.get();
    if (library == nullptr || product.isEmpty())
        return {};

    const int id = pack.getProperty ("id", -1);
    const auto name = pack.getProperty ("name", "User").toString();
    const auto recordOf = [] (const juce::ValueTree& meta) {
        juce::ValueTree record ("pack");
        record.copyPropertiesFrom (meta, nullptr);
        return record;
    };

    if (id != -1)
    {
        const auto meta = library->getPackMeta (product, id);
        if (meta.isValid())
        {
            if (meta.getNumProperties() > 0 && meta["name"].toString() == name && (int) meta["id"] == id)
                return recordOf (meta);
            return {};
        }
    }
    const auto meta = library->getPackMeta (product, name);
    if (meta.getNumProperties() > 0 && meta != pack)
        return recordOf (meta);
    return {};
}

juce::ValueTree SearchLayout::fileInto (juce::ValueTree tree, const juce::String& packName, const juce::ValueTree& preset,
                                        bool update, const juce::ValueTree& meta)
{
    auto packs = tree.getOrCreateChildWithName (browser_ids::packs, nullptr);
    if (! packs.getChildWithProperty (browser_ids::name, "All").isValid())
        packs.appendChild (juce::ValueTree ("pack", { { "name", "All" }, { "id", -1 } }), nullptr);
    auto all = packs.getChildWithProperty (browser_ids::name, "All");

    juce::ValueTree made;
    auto pack = packs.getChildWithProperty (browser_ids::name, packName);
    if (! pack.isValid())
    {
        pack = juce::ValueTree ("pack", { { "name", packName } });
        if (meta.isValid())
            takePackRecord (pack, meta);
        packs.appendChild (pack, nullptr);
        made = pack;
    }

    for (auto owner : { pack, all })
    {
        auto list = owner.getOrCreateChildWithName (browser_ids::presets, nullptr);
        if (auto existing = entries.find (list, preset); existing.isValid())
        {
            if (update)
            {
                existing.copyPropertiesAndChildrenFrom (preset, nullptr);
                entries.noteChanged (list, existing);
            }
        }
        else
        {
            list.appendChild (preset.createCopy(), nullptr);
        }
    }
    return made;
}

void SearchLayout::addPresetResultToPack (const juce::String& packName, juce::ValueTree preset, bool update)
{
    const juce::ScopedLock sl (_searchLock);
    if (auto made = fileInto (results, packName, preset, update, {}); made.isValid())
        refreshPack (made);
}

void SearchLayout::refreshPack (juce::ValueTree pack)
{
    auto* library = sharedData->library.get();
    if (library == nullptr || libraryClient == nullptr)
        return;

    juce::ValueTree meta;
    {
        const juce::ScopedTryLock busy (library->lock);
        if (! busy.isLocked())
        {
            // A scan holds the library: ask again shortly rather than wait for it.
            juce::Timer::callAfterDelay (50, [weak = juce::WeakReference<SearchLayout> (this), pack] {
                if (auto* pane = weak.get(); pane != nullptr && pack.getParent().isValid())
                    pane->refreshPack (pack);
            });
            return;
        }
        meta = lookUpPackMeta (packProduct (libraryClient->currentSearch.searchType), pack);
    }
    if (meta.isValid())
    {
        const juce::ScopedLock sl (_searchLock);
        takePackRecord (pack, meta);
    }
}

//==============================================================================
juce::ValueTree SearchLayout::packTreeOfPlugin (const juce::ValueTree& presets, const juce::String& product)
{
    // The plug-in's presets grouped by "pack", each pack with the library's record. The plug-in's
    // own "packs" tree is written by its web answers on the message thread without the library's
    // lock, so this thread never reads it.
    juce::ValueTree packs ("packs");
    for (const auto& preset : presets)
    {
        const auto name = preset["pack"].toString();
        if (name.isEmpty() || packs.getChildWithProperty ("name", name).isValid())
            continue;
        juce::ValueTree pack ("pack", { { "name", name } });
        if (auto meta = lookUpPackMeta (product, pack); meta.isValid())
            takePackRecord (pack, meta);
        packs.appendChild (pack, nullptr);
    }
    return packs;
}

void SearchLayout::runLocalSearch (SearchThread& thread)
{
    auto* library = sharedData->library.get();
    if (library == nullptr || plugin == nullptr)
        return;

    const auto text = thread.text;
    const auto product = packProduct (thread.kind);
    auto target = thread.target;

    // Copies of the plug-in's trees, taken under the library's lock; the search then walks them
    // without it, so the plug-in's trees may change meanwhile.
    juce::ValueTree presets, packTree;
    if (! enterWhileRunning (library->lock, thread))
        return;
    if (auto* searcher = plugin->presetSearcher.get())
        searcher->requestRefresh();
    presets = juce::ValueTree (plugin->presetsTree.getType());
    for (const auto& preset : plugin->presetsTree)
    {
        if (thread.threadShouldExit())
        {
            library->lock.exit();
            return;
        }
        presets.appendChild (preset.createCopy(), nullptr);
    }
    packTree = packTreeOfPlugin (presets, product);
    library->lock.exit();

    for (const auto& preset : presets)
    {
        if (! matches (preset, text, { browser_ids::name, browser_ids::pack, browser_ids::title, browser_ids::producer }))
            continue;
        if (thread.threadShouldExit())
            return;

        auto packName = preset[browser_ids::pack].toString();
        if (packName.isEmpty())
            packName = "User";
        if (preset.hasProperty (browser_ids::path))
        {
            const auto path = cleanFilePath (preset[browser_ids::path].toString());
            if (juce::File::isAbsolutePath (path))
                if (const juce::File file (path); file.isAChildOf (downloadDirectory) && file.existsAsFile())
                    packName = file.getParentDirectory().getFileName();
        }

        bool known = false;
        {
            const juce::ScopedLock sl (_searchLock);
            known = target.getChildWithName (browser_ids::packs).getChildWithProperty (browser_ids::name, packName).isValid();
        }
        juce::ValueTree meta;
        if (! known)
        {
            // The library's record is read before _searchLock is taken, so the message thread
            // never waits for the library through this search.
            if (! enterWhileRunning (library->lock, thread))
                return;
            meta = lookUpPackMeta (product, juce::ValueTree ("pack", { { "name", packName } }));
            library->lock.exit();
        }
        const juce::ScopedLock sl (_searchLock);
        fileInto (target, packName, preset, false, meta);
    }

    for (const auto& q : packTree)
    {
        if (thread.threadShouldExit())
            return;
        if (! matches (q, text, { browser_ids::name, browser_ids::packName, browser_ids::producer }))
            continue;
        const juce::ScopedLock sl (_searchLock);
        auto packs = target.getOrCreateChildWithName ("packs", nullptr);
        auto node = packs.getChildWithProperty ("name", q["name"]);
        if (node.isValid())
        {
            node.removeAllProperties (nullptr);
            node.copyPropertiesFrom (q, nullptr);
        }
        else
        {
            node = juce::ValueTree ("pack");
            node.copyPropertiesFrom (q, nullptr);
            packs.appendChild (node, nullptr);
        }
    }
}
