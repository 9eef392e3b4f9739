#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Writes the first numSamples of source (all of it for -1) into the circular destination from
    position on (taken modulo its length), continuing at index 0 past its end, with a linear gain
    ramp from startGain that stops one step short of endGain. Copies min(channels) channels and
    marks the destination not clear. The source span must not be longer than the destination.
    Any thread; never allocates. */
void CopyToCircularBuffer (juce::AudioBuffer<float>* destination, int position, const juce::AudioBuffer<float>* source,
                           float startGain, float endGain, int numSamples = -1) noexcept;
