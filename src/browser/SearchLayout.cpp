#include "browser/SearchLayout.h"
#include "framework/InternalPlugin.h"

SearchLayout::SearchLayout (InternalPlugin* p) : processor (p)
{
    results.setColumnNames ({ "name" });
    results.onRowChosen = [this] (juce::ValueTree row) {
        if (auto* plugin = processor.get())
            plugin->loadPreset (row["name"].toString(), false);
    };
    addAndMakeVisible (results);
    refresh();
}

SearchLayout::~SearchLayout() = default;

void SearchLayout::refresh()
{
    juce::ValueTree rows ("rows");
    if (auto* plugin = processor.get())
        for (const auto& name : plugin->presetNames)
            rows.appendChild (juce::ValueTree ("preset").setProperty ("name", name, nullptr), nullptr);
    results.setRows (rows);
}

void SearchLayout::resized() { results.setBounds (getLocalBounds()); }
