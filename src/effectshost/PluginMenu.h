#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginReferencer;

/** How both plug-in menus of the effects host sort the known effects (a
    juce::KnownPluginList::SortMethod); by manufacturer at start. Message thread only. */
extern int plugSortMethod;

/** The one plug-in menu that the effect panel's chooser and the effect row's load button
    open: the known effects, "Manage Plugins" and "Sort By". Message thread only. */
namespace PluginMenu
{
/** The menu's command that opens the plug-in list window. */
constexpr int managePluginsId = 204;
/** Ids of the "Sort By" items: 1000 + the sort method. */
constexpr int firstSortId = 1000, lastSortId = 1100;

/** The effect list sorted by plugSortMethod with nothing ticked, a separator, "Manage
    Plugins" and the "Sort By" submenu with the current method ticked. */
juce::PopupMenu build();
/** Shows the menu asynchronously beside target; the choice goes to myMenuCallback with slot. */
void show (PluginReferencer* slot, juce::Component* target);
}   // namespace PluginMenu

/** The menu's answer: 0 and "Manage Plugins" do nothing here, the sort items set
    plugSortMethod, anything else loads that effect into the slot. */
void myMenuCallback (int result, PluginReferencer* slot);
