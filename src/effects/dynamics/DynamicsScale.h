#pragma once

#include <juce_core/juce_core.h>
#include <cmath>
#include <cstdint>
#include <cstring>

/** The level conversions and the shaped decibel scale that the dynamics effects and their graphs
    share. Pure; any thread. */
namespace DynamicsScale
{
/** 20 log10 x, not below -100; -100 for x of 0 or less (and NaN). */
inline float toDecibels (float x) noexcept
{
    return x > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (x)) : -100.0f;
}

/** log2 of a positive, finite, normal x, within about 1e-6: the exponent's bits plus an artanh
    series on the mantissa, brought within sqrt(1/2)..sqrt(2). */
inline float fastLog2 (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    int exponent = (int) ((bits >> 23) & 0xffu) - 127;
    bits = (bits & 0x007fffffu) | 0x3f800000u;
    float m;
    std::memcpy (&m, &bits, sizeof (m));
    if (m > 1.41421356f)
    {
        m *= 0.5f;
        ++exponent;
    }
    const float t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
    const float artanh2 = t * (2.0f + t2 * (2.0f / 3.0f + t2 * (2.0f / 5.0f + t2 * (2.0f / 7.0f))));
    return (float) exponent + artanh2 * 1.44269504f;
}

/** 2^y within about 1e-6 relative; 0 below 2^-126, so it never gives a denormal. */
inline float fastExp2 (float y) noexcept
{
    if (! (y >= -126.0f))
        return 0.0f;
    y = juce::jmin (y, 127.0f);
    const int n = (int) (y + (y >= 0.0f ? 0.5f : -0.5f));
    const float z = (y - (float) n) * 0.693147181f;
    const float p = 1.0f + z * (1.0f + z * (0.5f + z * (1.0f / 6.0f + z * (1.0f / 24.0f + z * (1.0f / 120.0f + z * (1.0f / 720.0f))))));
    const std::uint32_t bits = (std::uint32_t) (n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return p * scale;
}

/** toDecibels for the audio path: the same within 1e-5 dB, at a fraction of the cost. */
inline float fastDecibels (float x) noexcept
{
    return x > 1.0e-5f ? 6.02059991f * fastLog2 (x) : -100.0f;
}

/** The linear gain of a gain change in dB (positive lowers): 10^(-change / 20); 0 from 100 dB on. */
inline float gainOfChange (float changeDb) noexcept
{
    return changeDb < 100.0f ? fastExp2 (-0.166096405f * changeDb) : 0.0f;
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
