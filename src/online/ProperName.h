#pragma once

#include <juce_core/juce_core.h>

/** The one canonical spelling of a preset, pack or clip title: "_" and white space split
    words, a lower-to-upper case step starts a new word, and each word begins in upper case.
    Every name that enters the preset model or a request passes through it, so two spellings
    of one name ("my_preset", "myPreset") always meet in the same record.
    Pure; any thread. */
juce::String toProperName (const juce::String& text);
