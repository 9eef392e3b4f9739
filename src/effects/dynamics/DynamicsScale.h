#pragma once

#include "effects/VectorWidth.h"
#include <juce_core/juce_core.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

/** The level conversions and the shaped decibel scale that the dynamics effects and their graphs
    share. Pure; any thread. */
namespace DynamicsScale
{
/** 20 log10 x, not below -100; -100 for x of 0 or less (and NaN). */
inline float toDecibels (float x) noexcept
{
    return x > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (x)) : -100.0f;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"   // wide registers pass only between inlined bodies

/* The audio path's conversions below are written once for any lane type: a float, or a
   VectorWidth::Floats of any width, which does each lane exactly as the float does. Hence the
   spelled-out selections (no library min/max) and the masks used as 0/1 by `& 1`. */

/** The larger of a and b as juce::jmax picks it (b only where a < b, so a NaN b gives a). */
template <typename V>
[[gnu::always_inline]] inline V maxOf (const V& a, const V& b) noexcept { return a < b ? b : a; }

/** x limited to lo..hi as juce::jlimit limits it. */
template <typename V>
[[gnu::always_inline]] inline V limitTo (float lo, float hi, const V& x) noexcept
{
    using L = VectorWidth::Lanes<V>;
    return x < lo ? L::splat (lo) : (hi < x ? L::splat (hi) : x);
}

/** log2 of a positive, finite, normal x, within about 1e-6: the exponent's bits plus an artanh
    series on the mantissa, brought within sqrt(1/2)..sqrt(2). Branch-free, so loops over it
    vectorise. */
template <typename V>
[[gnu::always_inline]] inline V fastLog2 (const V& x) noexcept
{
    using L = VectorWidth::Lanes<V>;
    auto bits = L::bitsOf (x);
    const auto exponent = (typename L::Int) ((bits >> 23) & 0xffu) - 127;
    bits = (bits & 0x007fffffu) | 0x3f800000u;
    V m = L::fromBits (bits);
    const auto high = m > 1.41421356f;
    m = high ? 0.5f * m : m;
    const V t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
    const V artanh2 = t * (2.0f + t2 * (2.0f / 3.0f + t2 * (2.0f / 5.0f + t2 * (2.0f / 7.0f))));
    return L::toFloat (exponent + (high & 1)) + artanh2 * 1.44269504f;
}

/** 2^y within about 3e-6 relative; 0 below 2^-126, so it never gives a denormal. Branch-free. */
template <typename V>
[[gnu::always_inline]] inline V fastExp2 (const V& y) noexcept
{
    using L = VectorWidth::Lanes<V>;
    const auto inRange = y >= -126.0f;
    const V c = limitTo (-126.0f, 127.0f, inRange ? y : L::splat (-126.0f));
    auto n = L::truncate (c + 0.5f);
    n -= (c + 0.5f < L::toFloat (n)) & 1;
    const V z = (c - L::toFloat (n)) * 0.693147181f;
    const V p = 1.0f + z * (1.0f + z * (0.5f + z * (1.0f / 6.0f + z * (1.0f / 24.0f + z * (1.0f / 120.0f)))));
    const V scale = L::fromBits ((typename L::UInt) (n + 127) << 23);
    return inRange ? p * scale : L::splat (0.0f);
}

/** toDecibels for the audio path: the same within 1e-4 dB, at a fraction of the cost; NaN and
    levels at or below 1e-5 give -100. */
template <typename V>
[[gnu::always_inline]] inline V fastDecibels (const V& x) noexcept
{
    using L = VectorWidth::Lanes<V>;
    return maxOf (L::splat (-100.0f), 6.02059991f * fastLog2 (maxOf (L::splat (1.0e-5f), x)));
}

/** The linear gain of a gain change in dB (positive lowers): 10^(-change / 20); 0 from 100 dB on. */
template <typename V>
[[gnu::always_inline]] inline V gainOfChange (const V& changeDb) noexcept
{
    using L = VectorWidth::Lanes<V>;
    // The cut at 100 dB goes in as an exponent that underflows: one selection at the end, where
    // two would be merged into a mask that wide registers handle one lane at a time.
    return fastExp2 (changeDb < 100.0f ? -0.166096405f * changeDb : L::splat (-std::numeric_limits<float>::infinity()));
}

#pragma GCC diagnostic pop

/** The RMS of n samples in single precision, summed in eight lanes so that the loop vectorises:
    for meters, within about 1e-6 relative. */
inline float blockRMS (const float* x, int n) noexcept
{
    if (n <= 0)
        return 0.0f;
    float lanes[8] {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k)
            lanes[k] += x[i + k] * x[i + k];
    float sum = ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
    for (; i < n; ++i)
        sum += x[i] * x[i];
    return std::sqrt (sum / (float) n);
}

/** Where a level lies on the shaped scale: its fraction of the axis from the 0 dB edge,
    (dB / floor)^(1 / exponent), limited to 0..1. */
inline float fractionOf (float dB, float floorDb = -60.0f, float exponent = 1.5f) noexcept
{
    const float f = juce::jlimit (0.0f, 1.0f, dB / floorDb);
    return std::pow (f, 1.0f / exponent);
}

/** The level at a fraction of the axis from the 0 dB edge: floor x fraction^exponent. */
inline float decibelsAt (float fraction, float floorDb = -60.0f, float exponent = 1.5f) noexcept
{
    return floorDb * std::pow (juce::jlimit (0.0f, 1.0f, fraction), exponent);
}
}   // namespace DynamicsScale
