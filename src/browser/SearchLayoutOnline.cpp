// The search pane's online results: the library client's answers merged into the result tree,
// page after page up to page 20, and the result table's double click.
#include "browser/BrowserHelpers.h"
#include "browser/SearchLayout.h"
#include "framework/InternalPlugin.h"
#include "library/LibraryManager.h"
#include "online/API_Adaptor.h"

namespace
{
// The limit is compared with the page just received: an answer for page 19 still asks for page 20,
// one for page 20 asks for nothing. ValueTreeTable::pageAtEnd does not look at it.
constexpr int lastAutomaticPage = 20;

const char* const searchPaths[] = { "audioclip/search_audio/", "pack/search/", "presets/get_presets/", "presets/search_packs/" };

bool isSearchAnswer (const API_Adaptor::Response& answer)
{
    for (auto* path : searchPaths)
        if (answer.isAnswerTo (path))
            return true;
    return false;
}
}   // namespace

// Each message handles at most one stored answer: the list is walked from its last entry back,
// answers of no known kind are passed over, and the first recognised one ends the walk.
void SearchLayout::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (libraryClient != nullptr && source == libraryClient)
    {
        if (libraryClient->responses.size() >= 10)
            libraryClient->removeOldResponses();

        // `answer` below refers into this copy, so it stays valid even if handling it makes the
        // client change its own list.
        const auto answers = libraryClient->responses;
        for (int i = answers.size(); --i >= 0;)
        {
            const auto& answer = answers.getReference (i);
            bool handled = true;
            if (isSearchAnswer (answer))
            {
                // A stored answer may come round again with a later message: merging it twice
                // adds nothing, but its next page is asked for only once.
                const auto key = answer.url.toString (true) + "@" + juce::String (answer.time);
                // The key joins the URL, parameters included, with the answer's time, so the same
                // request answered at another time counts as new.
                const bool seen = key == lastMergedAnswer;
                lastMergedAnswer = key;
                addOnlineResults (answer.tree.createCopy(), ! seen);
            }
            else if (answer.isAnswerTo ("presets/get_pack/") || answer.isAnswerTo ("clip/get_pack_info/"))
            {
                auto record = answer.tree.createCopy();
                const bool clips = answer.isAnswerTo ("clip/get_pack_info/");
                // Packs are looked up by "name" below, while a clip pack's answer carries its name
                // as "pack_name". Only the copy is changed, not the stored answer.
                if (clips && record.hasProperty ("pack_name"))
                    record.setProperty ("name", record["pack_name"], nullptr);
                if (record.hasProperty (clips ? "pack_name" : "name"))
                {
                    const auto product = clips ? juce::String (LibraryManager::samplePlayerProduct)
                                               : (plugin != nullptr ? plugin->getName() : juce::String());
                    const juce::ScopedLock sl (_searchLock);
                    auto packs = results.getOrCreateChildWithName ("packs", nullptr);
                    auto existing = packs.getChildWithProperty ("name", record["name"]);
                    if (auto* library = sharedData->library.get())
                    {
                        // The library merges the records it asked for itself; a busy library
                        // (a scan) is not waited for here.
                        const juce::ScopedTryLock busy (library->lock);
                        // When the library's lock is taken, this update is dropped, not queued;
                        // the result tree below is updated either way.
                        if (busy.isLocked())
                            library->updatePackMeta (product, record.createCopy());
                    }
                    // copyPropertiesFrom also removes properties that the record lacks, but leaves
                    // the pack's children, such as its "presets", in place. A pack that is not
                    // among the results is not added.
                    if (existing.isValid())
                        existing.copyPropertiesFrom (record, nullptr);
                }
            }
            else if (answer.isDownload())
            {
                if (plugin != nullptr)
                    plugin->API_DownloadFinished (answer);
            }
            else
            {
                handled = false;
            }

            if (handled)
            {
                if (const auto pagination = answer.tree.getChildWithName ("pagination"); pagination.isValid())
                {
                    // A pagination node without numbers counts here as page 1 of 1.
                    libraryClient->currentSearch.page = pagination.getProperty ("page", 1);
                    libraryClient->currentSearch.numPages = pagination.getProperty ("pages", 1);
                }
                refreshUI();
                break;
            }
        }
    }
    else if (source == &resultTable)
    {
        // The table keeps a copy of the double-clicked row as focusedItem's child. Without one the
        // holder itself is read, and an empty name loads nothing.
        auto item = resultTable.focusedItem.getChild (0);
        if (! item.isValid())
            item = resultTable.focusedItem;
        const auto name = item["name"].toString();
        if (name.isNotEmpty() && plugin != nullptr)
            plugin->loadPreset (name, false);
    }

    if (libraryClient != nullptr && libraryClient->currentSearch.searchText.isEmpty())
        refreshUI();
}

void SearchLayout::addOnlineResults (juce::ValueTree answer, bool askNextPage)
{
    // An answer without children ends here, before its pagination could be read, so it cannot ask
    // for a further page.
    if (! answer.isValid() || answer.getNumChildren() == 0)
        return;

    if (const auto presets = answer.getChildWithName ("presets"); presets.isValid())
    {
        for (const auto& p : presets)
        {
            auto packName = p["pack"].toString();
            addPresetResultToPack (packName.isEmpty() ? juce::String ("User") : packName, p, true);
        }
    }
    else if (const auto clips = answer.getChildWithName ("clips"); clips.isValid())
    {
        // Held for the whole merge of the clips and released before the next page is asked for.
        const juce::ScopedLock sl (_searchLock);
        results.setProperty ("searchtype", "clips", nullptr);
        auto packs = results.getOrCreateChildWithName ("packs", nullptr);
        auto all = packs.getChildWithProperty ("name", "All");
        if (! all.isValid())
        {
            all = juce::ValueTree ("pack", { { "name", "All" } });
            packs.appendChild (all, nullptr);
        }
        auto allPresets = all.getOrCreateChildWithName ("presets", nullptr);

        for (const auto& c : clips)
        {
            auto packName = c["pack"].toString();
            if (packName.isEmpty())
                packName = "User";
            auto pack = packs.getChildWithProperty ("name", packName);
            if (! pack.isValid())
            {
                pack = juce::ValueTree ("pack", { { "name", packName } });
                packs.appendChild (pack, nullptr);
                refreshPack (pack);
            }
            auto packPresets = pack.getOrCreateChildWithName ("presets", nullptr);
            // A clip with id 7 in pack "Drums" goes into both "All" and "Drums"; when it comes
            // again, both lists already have id 7 and nothing is added. Each list needs its own
            // copy because a tree node can have only one parent.
            for (auto list : { allPresets, packPresets })
                if (! list.getChildWithProperty ("id", c["id"]).isValid())
                    list.appendChild (c.createCopy(), nullptr);
        }
    }

    if (const auto pagination = answer.getChildWithName ("pagination"); pagination.isValid() && libraryClient != nullptr)
    {
        const int page = pagination.getProperty ("page", 0);
        const int pages = pagination.getProperty ("pages", 0);
        // The page state is stored before nextPageOfSearchResults, which is given no page number
        // of its own.
        libraryClient->currentSearch.page = page;
        libraryClient->currentSearch.numPages = pages;
        // Page 3 of 5 asks for the next page and 5 of 5 does not; missing numbers read as 0 of 0,
        // which does not either.
        if (askNextPage && page < pages && page < lastAutomaticPage)
            libraryClient->nextPageOfSearchResults();
    }
}
