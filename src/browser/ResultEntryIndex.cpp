/*
 * Looks presets up in two hash maps per list, one by id and one by lower-case name. Each search
 * first files the entries added since the last one, then tries the id and falls back to the name.
 */
#include "browser/ResultEntryIndex.h"
#include "browser/BrowserHelpers.h"

ResultEntryIndex::Known& ResultEntryIndex::knownOf (const juce::ValueTree& list)
{
    for (auto& [tree, known] : lists)
        if (tree == list)
            return known;
    lists.emplace_back (list, Known {});
    return lists.back().second;
}

void ResultEntryIndex::note (Known& known, const juce::ValueTree& entry)
{
    using namespace browser_ids;
    // emplace leaves an existing key alone, so the first entry with an id or name keeps it however
    // often entries are filed.
    if (entry.hasProperty (id))
        known.byId.emplace (entry[id].toString(), entry);
    known.byName.emplace (entry[name].toString().toLowerCase(), entry);
}

juce::ValueTree ResultEntryIndex::find (const juce::ValueTree& list, const juce::ValueTree& preset)
{
    using namespace browser_ids;
    auto& known = knownOf (list);
    for (; known.counted < list.getNumChildren(); ++known.counted)
        note (known, list.getChild (known.counted));
    if (preset.hasProperty (id))
        if (auto found = known.byId.find (preset[id].toString()); found != known.byId.end())
            return found->second;
    if (auto found = known.byName.find (preset[name].toString().toLowerCase()); found != known.byName.end())
        return found->second;
    return {};
}

void ResultEntryIndex::noteChanged (const juce::ValueTree& list, const juce::ValueTree& entry) { note (knownOf (list), entry); }
