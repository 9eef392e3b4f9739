#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Enters the twenty listed internal effects into a known-plug-in list as descriptions of
    format "custom", category "Native"; calling it again leaves one entry per effect. */
void AddNativePlugs (juce::KnownPluginList* list);

/** Refreshes the internal effects of a list: removes every "Native" entry and adds the
    current ones again. The user's scanned plug-ins and the blacklist stay untouched. */
void refreshNativePlugs (juce::KnownPluginList& list);

/** The description of an internal effect that the factory makes but the list does not offer
    (the envelope follower and the chance gate), given its type; null for any other type. Such an
    effect can still sit in a chain slot, and the slot's scene must be able to bring it back. */
std::unique_ptr<juce::PluginDescription> describeUnlistedNative (int type);

/** The same, found by the identifier string a saved slot keeps; null when none matches. */
std::unique_ptr<juce::PluginDescription> findUnlistedNative (const juce::String& identifier);
