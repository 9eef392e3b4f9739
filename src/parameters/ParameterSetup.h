#pragma once

#include "parameters/ParameterReferencer.h"

#include <cmath>

/** Set-up steps that processors and modulators share when they build their parameters. */
namespace ParameterSetup
{
/** The skew that puts a value at the middle of a range. */
inline float skewForCentre (float start, float end, float centre) noexcept
{
    return (float) (std::log (0.5) / std::log ((centre - start) / (end - start)));
}

/** Gives a parameter built with the range 0..1 its display name, units, range, the skew of the
    kind in use and its normalised default. */
inline void configure (MidiParam& param, const juce::String& displayName, const juce::String& units,
                       float start, float end, float skew, float defaultNormalised)
{
    param.setName (displayName);
    param.setUnits (units);
    param.setRange (start, end);

    auto& props = param.getValueObject()->getActiveProps();
    props.fullRange.skew = skew;
    props.currentRange.skew = skew;
    props.defaultValue = defaultNormalised;
}

/** Makes a parameter take whole numbers only. The range snaps to the nearest whole number before
    the value object truncates, so a skewed range's round trip (16 coming back as 15.99999) can't
    lose one. */
inline void makeWholeNumbers (MidiParam& param)
{
    auto& props = param.getValueObject()->getActiveProps();
    props.fullRange.interval = 1.0f;
    props.currentRange.interval = 1.0f;
    param.getValueObject()->integersOnly = true;
}

/** A parameter's value in its own units, modulation included. */
inline float valueOf (const MidiParam& param) noexcept
{
    return param.getValueObject()->value.load();
}
} // namespace ParameterSetup
