/*
 * Offers the known effects in a popup and turns the answer into a plug-in load or a new sort
 * order. The menu is built from the shared list, opened without blocking, and its chosen id
 * decoded later in myMenuCallback. The sort order sits in a global, so a change shows when a menu
 * is next built.
 */
#include "effectshost/PluginMenu.h"
#include "effectshost/PluginReferencer.h"
#include "framework/MySharedData.h"

int plugSortMethod = juce::KnownPluginList::sortByManufacturer;

juce::PopupMenu PluginMenu::build()
{
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::PopupMenu menu;
    // Item ids carry positions in the list passed here, whatever the sort; slot->loadPlugin
    // indexes a fresh getEffectsList with them, so both lists need the same order.
    juce::KnownPluginList::addToMenu (menu, sharedData->getEffectsList(), (juce::KnownPluginList::SortMethod) plugSortMethod, {});
    menu.addSeparator();
    menu.addCommandItem (&sharedData->commandManager, managePluginsId, "Manage Plugins");

    juce::PopupMenu sortBy;
    const std::pair<int, const char*> sorts[] = { { juce::KnownPluginList::sortAlphabetically, "ABC" },
                                                  { juce::KnownPluginList::sortByCategory, "Category" },
                                                  { juce::KnownPluginList::sortByManufacturer, "Manufacturer" },
                                                  { juce::KnownPluginList::sortByFileSystemLocation, "Folder" } };
    for (const auto& [method, text] : sorts)
        sortBy.addItem (firstSortId + method, text, true, method == plugSortMethod);
    menu.addSubMenu ("Sort By", sortBy);
    return menu;
}

void PluginMenu::show (PluginReferencer* slot, juce::Component* target)
{
    // The slot is held by the callback, so a tile deleted while the menu is open does no harm.
    PluginReferencer::Ptr held (slot);
    build().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                           [held] (int result) { myMenuCallback (result, held.get()); });
}

void myMenuCallback (int result, PluginReferencer* slot)
{
    // 0 means the menu was dismissed; the command manager handles the other id itself.
    if (result == 0 || result == PluginMenu::managePluginsId)
        return;
    if (result >= PluginMenu::firstSortId && result <= PluginMenu::lastSortId)
    {
        // Sorting by category has the value 2, so its item 1002 gives 2 back.
        plugSortMethod = result - PluginMenu::firstSortId;
        return;
    }
    // This overload ignores both flags and clears the slot's saved node before loading.
    if (slot != nullptr)
        slot->loadPlugin (result, false, false);
}
