#include "browser/BrowserHelpers.h"

juce::CriticalSection _searchLock;

juce::URL getAssetURL (const juce::ValueTree& node)
{
    juce::URL result;
    const auto asset = node.getChildWithName ("asset");
    if (asset.isValid())
    {
        if (asset.hasProperty ("download_link"))
            result = juce::URL (asset["download_link"].toString());
        else if (asset.hasProperty ("preview_link"))
            result = juce::URL (asset["preview_link"].toString());
    }
    if (node.hasProperty ("preview_link"))
        result = juce::URL (node["preview_link"].toString());
    return result;
}

bool isExistingFile (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
}

juce::PopupMenu makeInspectionMenu (const juce::ValueTree& node)
{
    const auto addProperties = [] (juce::PopupMenu& menu, const juce::ValueTree& tree) {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            menu.addItem (-1, name.toString() + " : " + tree[name].toString(), true, false);
        }
    };

    juce::PopupMenu menu;
    for (const auto& child : node)
    {
        juce::PopupMenu sub;
        addProperties (sub, child);
        menu.addSubMenu (child.getType().toString(), sub);
    }
    addProperties (menu, node);
    return menu;
}

void displayAsPopup (const juce::ValueTree& node)
{
    makeInspectionMenu (node).showMenuAsync (juce::PopupMenu::Options());
}
