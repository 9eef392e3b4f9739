#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Reads numSamples (the destination's whole length for -1) from the circular source, starting
    at position and continuing at index 0 past its end, into the start of the destination, with a
    linear gain ramp from startGain towards endGain. Nothing happens for a position outside the
    source or buffers without channels. Copies min(channels) channels and marks the destination
    not clear. Any thread; never allocates. */
void CopyFromCircularBuffer (juce::AudioBuffer<float>* destination, const juce::AudioBuffer<float>* source, int position,
                             float startGain, float endGain, int numSamples = -1) noexcept;
