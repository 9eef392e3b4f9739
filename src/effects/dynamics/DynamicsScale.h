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
    series on the mantissa, brought within sqrt(1/2)..sqrt(2). Branch-free, so loops over it
    vectorise. */
inline float fastLog2 (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const int exponent = (int) ((bits >> 23) & 0xffu) - 127;
    bits = (bits & 0x007fffffu) | 0x3f800000u;
    float m;
    std::memcpy (&m, &bits, sizeof (m));
    const bool high = m > 1.41421356f;
    m = high ? 0.5f * m : m;
    const float t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
    const float artanh2 = t * (2.0f + t2 * (2.0f / 3.0f + t2 * (2.0f / 5.0f + t2 * (2.0f / 7.0f))));
    return (float) (exponent + (high ? 1 : 0)) + artanh2 * 1.44269504f;
}

/** 2^y within about 3e-6 relative; 0 below 2^-126, so it never gives a denormal. Branch-free. */
inline float fastExp2 (float y) noexcept
{
    const bool underflow = ! (y >= -126.0f);
    const float c = juce::jlimit (-126.0f, 127.0f, underflow ? -126.0f : y);
    int n = (int) (c + 0.5f);
    n -= (c + 0.5f < (float) n) ? 1 : 0;
    const float z = (c - (float) n) * 0.693147181f;
    const float p = 1.0f + z * (1.0f + z * (0.5f + z * (1.0f / 6.0f + z * (1.0f / 24.0f + z * (1.0f / 120.0f)))));
    const std::uint32_t bits = (std::uint32_t) (n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    return underflow ? 0.0f : p * scale;
}

/** toDecibels for the audio path: the same within 1e-4 dB, at a fraction of the cost; NaN and
    levels at or below 1e-5 give -100. */
inline float fastDecibels (float x) noexcept
{
    return juce::jmax (-100.0f, 6.02059991f * fastLog2 (juce::jmax (1.0e-5f, x)));
}

/** The linear gain of a gain change in dB (positive lowers): 10^(-change / 20); 0 from 100 dB on. */
inline float gainOfChange (float changeDb) noexcept
{
    const float g = fastExp2 (-0.166096405f * changeDb);
    return changeDb < 100.0f ? g : 0.0f;
}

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
