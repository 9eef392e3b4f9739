#pragma once

#include <juce_core/juce_core.h>
#include <cmath>
#include <limits>
#include <vector>

// The take the host-timeline tests record and how they judge its loop: a sine pressed in at
// 1.0 s, and the loop's output held against what went in at the same place in the bars.

namespace host_timeline
{
constexpr double rate = 48000.0;
constexpr double toneHz = 437.3;
constexpr double toneEnd = 6.1;

/** The input: a 437.3 Hz sine at -6 dBFS (at 48 kHz) from 0 s to 6.1 s, or to sample `end`, then
    silence; it ends through a short fade, as a DAW's region does. */
inline double tone (juce::int64 t, juce::int64 end = (juce::int64) (toneEnd * rate))
{
    constexpr int fade = 256;
    if (t >= end || t < 0)
        return 0.0;
    const double gain = t < end - fade ? 1.0 : 0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * (double) (t - (end - fade)) / fade);
    return gain * 0.5 * std::sin (juce::MathConstants<double>::twoPi * toneHz * (double) t / rate);
}

/** The sine's own largest step between neighbouring samples. */
inline float toneSlope() { return (float) (0.5 * 2.0 * std::sin (juce::MathConstants<double>::pi * toneHz / rate)); }

/** Where a loop's output is held against its input: a loop of `length` samples whose first
    sample is the input's `start`; its places (samples into the loop) below `skipHead` are the
    seam and not judged, nor are inputs past `lastSource`. */
struct LoopReference
{
    juce::int64 start = 0, length = 1, skipHead = 0, lastSource = std::numeric_limits<juce::int64>::max();

    /** The input sample a loop playing at host sample h plays. */
    juce::int64 sourceOf (juce::int64 h) const noexcept { return start + (((h - start) % length) + length) % length; }
};

/** Noise and distortion below the tone, in dB, over output samples [from, to): each against
    the input the loop recorded at the same place in its bars. hostSampleOf (i) says which host
    sample output sample i was played at. */
template <typename HostSampleOf>
double loopPurity (const std::vector<float>& out, HostSampleOf hostSampleOf, const LoopReference& loop, size_t from, size_t to)
{
    double signal = 0.0, error = 0.0;
    for (size_t i = from; i < juce::jmin (to, out.size()); ++i)
    {
        const auto source = loop.sourceOf (hostSampleOf (i));
        if (source < loop.start + loop.skipHead || source > loop.lastSource)
            continue;
        const double expected = tone (source);
        signal += expected * expected;
        error += (out[i] - expected) * (out[i] - expected);
    }
    return 10.0 * std::log10 (signal / juce::jmax (error, 1.0e-30));
}
}   // namespace host_timeline
