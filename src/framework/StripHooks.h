#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

// The channel strip grows its scenes and MIDI learning on another branch. Until both branches
// meet, the base reaches them through these forwarders, which call the strip's own member when
// it has one and do nothing otherwise. Once the strip has them everywhere, call it directly.
namespace strip_hooks
{
template <typename Strip>
auto saveScene (Strip& strip, juce::ValueTree tree, int) -> decltype (strip.saveScene (tree), void()) { strip.saveScene (tree); }
template <typename Strip>
void saveScene (Strip&, juce::ValueTree, long) {}

template <typename Strip>
auto loadScene (Strip& strip, juce::ValueTree tree, int) -> decltype (strip.loadScene (tree), void()) { strip.loadScene (tree); }
template <typename Strip>
void loadScene (Strip&, juce::ValueTree, long) {}

template <typename Strip>
auto processMidi (Strip& strip, juce::MidiBuffer& in, juce::MidiBuffer& out, int) -> decltype (strip.processMidi (in, out), void()) { strip.processMidi (in, out); }
template <typename Strip>
void processMidi (Strip&, juce::MidiBuffer&, juce::MidiBuffer&, long) {}

/** Writes the strip's scene into the tree. */
template <typename Strip> void save (Strip& strip, juce::ValueTree tree) { saveScene (strip, tree, 0); }
/** Reads the strip's scene from the tree. */
template <typename Strip> void load (Strip& strip, juce::ValueTree tree) { loadScene (strip, tree, 0); }
/** Offers the block's MIDI to the strip's learners. */
template <typename Strip> void learn (Strip& strip, juce::MidiBuffer& in, juce::MidiBuffer& out) { processMidi (strip, in, out, 0); }
} // namespace strip_hooks
