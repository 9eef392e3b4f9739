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

/** A curve slope, -100..100 %, starting straight (0 %). */
inline void configureSlope (MidiParam& slope, float defaultNormalised)
{
    configure (slope, "slope", "%", -100.0f, 100.0f, 1.0f, defaultNormalised);
    slope.setValue (0.5f);
}

/** The attack and release times and curves that the envelope modulators share. */
inline void configureAttackRelease (MidiParam& attack, MidiParam& release, MidiParam& attackSlope, MidiParam& releaseSlope)
{
    configure (attack, "A", "ms", 0.1f, 6000.0f, 0.3f, 0.05f);
    attack.setValue (0.3f);
    configure (release, "R", "ms", 1.0f, 5000.0f, 0.3f, 0.3f);
    release.setParamValue (500.0f);
    configureSlope (attackSlope, 0.3f);
    configureSlope (releaseSlope, 0.7f);
}

/** Sets both the full and the current range of the kind in use to start..end, keeping their
    skews, then applies them through setRange (which clamps and re-applies the value). */
inline void setBothRanges (MidiParam& param, float start, float end)
{
    auto& props = param.getValueObject()->getActiveProps();
    // The audio thread reads the range as it converts values: a range already in place is left
    // as it is rather than written again.
    if (props.fullRange.start != start)
        props.fullRange.start = start;
    if (props.fullRange.end != end)
        props.fullRange.end = end;
    if (props.currentRange.start != start || props.currentRange.end != end)
        param.setRange (start, end);
    else
        param.setParamValue (juce::jlimit (start, end, param.getValueObject()->value.load()));
}

/** Stores the default of the kind in use as the linear position of a value in its full range. */
inline void setDefaultFromValue (MidiParam& param, float value)
{
    auto& props = param.getValueObject()->getActiveProps();
    const float span = props.fullRange.end - props.fullRange.start;
    props.defaultValue = span != 0.0f ? (value - props.fullRange.start) / span : 0.0f;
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
/** Draws the parameter with one icon in both of its states. */
inline void setIcon (MidiParam& param, const juce::Path& icon)
{
    auto* vo = param.getValueObject();
    vo->icon = vo->onIcon = icon;
}
/** An on/off switch: whole values only, drawn with one icon in both states and the colour. */
inline void makeSwitch (MidiParam& param, const juce::Path& icon, juce::Colour colour)
{
    param.getValueObject()->integersOnly = true;
    setIcon (param, icon);
    param.getValueObject()->setColor (colour, false);
}
/** The "Live" switch of a plug-in: a light-blue lightning bolt with a translucent body, which
    gives the small bolt enough ink to read on light palettes as on dark ones. */
inline void makeLiveSwitch (MidiParam& param, const juce::Path& bolt)
{
    makeSwitch (param, bolt, juce::Colours::lightblue);
    auto* vo = param.getValueObject();
    vo->iconFill = vo->onIconFill = juce::FillType (juce::Colours::lightblue.withAlpha (0.3f));
}
} // namespace ParameterSetup
