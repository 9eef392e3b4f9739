// Modulators and MIDI learn of the object's own parameters run here once per block.
// Their engine comes with the modulator work; until then a block passes unchanged.
#include "framework/InternalPlugin.h"

void InternalPlugin::processMods (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
