#pragma once

#include "effects/dynamics/CompressorProcessor.h"

#include <initializer_list>

/** What the distortion effects do alike with the effects they embed by value. */
namespace EmbeddedEffects
{
/** Writes the inner effect's whole state into the scene's child of that name (made when
    missing); saveToTree empties the tree it is given, so it never gets the scene itself. */
void saveInto (InternalPlugin& inner, juce::ValueTree scene, const juce::Identifier& child);
/** Loads the inner effect's state from the scene's child of that name (made empty when missing). */
void loadFrom (InternalPlugin& inner, juce::ValueTree scene, const juce::Identifier& child);
/** Prepared inner effects play at their levels at once instead of gliding in from silence. */
void startAtSettledLevels (std::initializer_list<InternalPlugin*> inner);
/** The embedded compressor's settings: no preset of its own, auto release, 0.25 ms attack, soft
    clip and, when asked, auto make-up. Message thread, in the owner's constructor. */
void setUpCompressor (CompressorProcessor& compressor, bool autoMakeup);
}   // namespace EmbeddedEffects
