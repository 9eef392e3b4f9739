#pragma once

#include <juce_core/juce_core.h>

/** The one canonical spelling of a preset, pack or clip title: "_" and white space split
    words, a lower-to-upper case step starts a new word, and each word begins in upper case.
    Every name that enters the preset model or a request passes through it, so two spellings
    of one name ("my_preset", "myPreset") always meet in the same record.
    Pure; any thread. */
juce::String toProperName (const juce::String& text);

/** A product or user name kept to the 63 characters of a tree key or an address part:
    letters, digits and "_", in their order. Pure; any thread. */
inline juce::String asIdentifier (const juce::String& text)
{
    return text.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}
