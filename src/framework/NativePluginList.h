#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Enters the twenty listed internal effects into a known-plug-in list as descriptions of
    format "custom", category "Native"; calling it again leaves one entry per effect. */
void AddNativePlugs (juce::KnownPluginList* list);

/** Refreshes the internal effects of a list: removes every "Native" entry and adds the
    current ones again. The user's scanned plug-ins and the blacklist stay untouched. */
void refreshNativePlugs (juce::KnownPluginList& list);
