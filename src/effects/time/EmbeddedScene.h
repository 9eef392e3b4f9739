#pragma once

#include "framework/InternalPlugin.h"

/** Scenes of effects held inside another effect. */
namespace EmbeddedScene
{
/** Adds the inner effect's whole state to the owner's scene as saveToTree builds it (a child of
    the inner effect's plug-in identifier, its preset metadata as properties, its "asset" child),
    replacing only those entries, so the owner's own entries stay. Not the audio thread. */
void save (InternalPlugin& inner, juce::ValueTree scene);
}   // namespace EmbeddedScene
