#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Transport and level arithmetic that the looper's views share. Pure; any thread. Views read
    the position that the last block published (MySharedData's play head), never a host's. */
namespace ViewTransport
{
/** Samples in one bar: rate x seconds per beat x beats per bar, with 60 / bpm seconds per beat
    when a usable tempo is known (else 0.5) and the numerator held to at most 20 (2 below 3).
    Each view has its own idea of a bar without a rate or a time signature: it passes it as
    `fallback`, which is returned then. */
double samplesPerBar (const juce::AudioPlayHead::PositionInfo& position, double sampleRate, double fallback) noexcept;

/** An RMS level as a height fraction: dB from -60 up to 0 map onto 0..1, silence (and any level
    of 0 or less) gives 0. */
float levelToHeight (float rms) noexcept;
}   // namespace ViewTransport
