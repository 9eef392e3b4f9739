#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Bar arithmetic shared by the modulators that keep time. One bar is numerator x 4 / denominator
    quarter notes, so every metre counts bars the same way; a missing or zero time signature counts
    as 4/4, a missing or zero tempo as 120 bpm. */
namespace BarPosition
{
/** Quarter notes in one bar. */
inline double quartersPerBar (const juce::AudioPlayHead::PositionInfo& info) noexcept
{
    const auto sig = info.getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature { 4, 4 });
    const int numerator = sig.numerator > 0 ? sig.numerator : 4;
    const int denominator = sig.denominator > 0 ? sig.denominator : 4;
    return numerator * 4.0 / denominator;
}

/** Tempo in quarter notes per minute. */
inline double tempo (const juce::AudioPlayHead::PositionInfo& info) noexcept
{
    const double bpm = info.getBpm().orFallback (120.0);
    return bpm > 0.0 && std::isfinite (bpm) ? bpm : 120.0;
}

/** Song position in bars (negative before the first bar; 0 without a position). */
inline double bars (const juce::AudioPlayHead::PositionInfo& info) noexcept
{
    const double ppq = info.getPpqPosition().orFallback (0.0);
    return std::isfinite (ppq) ? ppq / quartersPerBar (info) : 0.0;
}

/** Samples in one bar at a sample rate; 44100 when the rate is unknown. */
inline double samplesPerBar (const juce::AudioPlayHead::PositionInfo& info, double sampleRate) noexcept
{
    if (sampleRate <= 0.0)
        return 44100.0;
    return quartersPerBar (info) * 60.0 / tempo (info) * sampleRate;
}

/** The rate in Hz of a cycle that lasts a number of bars; never slower than 1/256 Hz, so a tiny
    or zero length never divides by zero. */
inline double barsPerCycleToHz (double barsPerCycle, const juce::AudioPlayHead::PositionInfo& info) noexcept
{
    constexpr double slowest = 1.0 / 256.0;
    if (! (barsPerCycle >= slowest))
        return slowest;
    return tempo (info) / 60.0 / (quartersPerBar (info) * barsPerCycle);
}

/** Where a position in bars sits in a repeating length of bars, always in [0, 1). */
inline double fractionOfLength (double positionInBars, double lengthInBars) noexcept
{
    if (! (lengthInBars > 0.0) || ! std::isfinite (positionInBars))
        return 0.0;
    double fraction = std::fmod (positionInBars, lengthInBars) / lengthInBars;
    if (fraction < 0.0)
        fraction += 1.0;
    return fraction < 1.0 ? fraction : 0.0;
}

/** The most and fewest beats in a bar of the bar-synced effects. */
constexpr int effectMaxBeats = 20;
constexpr int effectMinBeats = 2;

/** Samples in one bar as the bar-synced effects count it: the numerator's beats, held to 2..20,
    at the tempo (0 or NaN counts as 120 bpm, anything slower than slowestBpm as slowestBpm),
    whatever the denominator. Without a time signature or a sample rate a bar is 44100 samples. */
inline int effectBarSamples (const juce::Optional<juce::AudioPlayHead::PositionInfo>& info, double sampleRate,
                             double slowestBpm = 0.0) noexcept
{
    if (! (sampleRate > 0.0) || ! info.hasValue() || ! info->getTimeSignature().hasValue())
        return 44100;

    const int beats = juce::jlimit (effectMinBeats, effectMaxBeats, info->getTimeSignature()->numerator);
    const double bpm = juce::jmax (tempo (*info), slowestBpm);
    return (int) (sampleRate * 60.0 / bpm * beats);
}
} // namespace BarPosition
