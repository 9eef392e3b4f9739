#pragma once

#include <juce_core/juce_core.h>
#include <cmath>

/** The level conversions and the shaped decibel scale that the dynamics effects and their graphs
    share. Pure; any thread. */
namespace DynamicsScale
{
/** 20 log10 x, not below -100; -100 for x of 0 or less (and NaN). */
inline float toDecibels (float x) noexcept
{
    return x > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (x)) : -100.0f;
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
