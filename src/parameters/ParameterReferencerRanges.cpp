/*
 * Changes a parameter's ranges, units, enabled state and value object. These settings live in the
 * value object, so a change made through one proxy holds for each parameter sharing it. Both range
 * setters end in applyCurrentRange, which pulls the value inside the new range and sends it
 * through updateValue.
 */
#include "parameters/ParameterReferencer.h"

void MidiParam::setQProps (QuantizeType type, juce::NormalisableRange<float> range, int offerBaseKey, bool)
{
    auto& vo = *valueObject;

    switch (type)
    {
        case beatQuantized:
            vo.beatProps.enabled = true;
            vo.beatProps.units = "meas";
            vo.beatProps.fullRange = range;
            vo.beatProps.currentRange = range;
            break;
        case pitchQuantized:
            vo.pitchProps.enabled = true;
            vo.pitchProps.units = "semis";
            vo.pitchProps.fullRange = range;
            vo.pitchProps.currentRange = range;
            // Each call puts the root back to 0, so setQKey has to come after it.
            vo.pitchProps.rootKey = 0;
            vo.pitchProps.offerBaseKey = offerBaseKey != 0;
            break;
        case unquantized:
        default:
            vo.unQProps.fullRange = range;
            vo.unQProps.currentRange = range;
            break;
    }
}

void MidiParam::setQKey (int key)
{
    valueObject->pitchProps.rootKey = key;
}

void MidiParam::linkToParam (MidiParam* other, bool takeName, bool)
{
    if (other != nullptr)
    {
        valueStyle = other->valueStyle;
        if (takeName)
            setName (other->getName (0));
        setParam (other->getValueObject());
    }
    else
    {
        setParam (new ParameterValueObject());
        setName ({});
    }

    // In the null case the name was cleared after setParam had announced, so this message covers
    // it.
    announceChange();
}

void MidiParam::setParam (ParameterValueObject* object, bool)
{
    jassert (object != nullptr);
    if (object == nullptr)
        return;

    // Hold the new object before letting go of anything: it may be a fresh one owned by nobody yet.
    ParameterValueObject::Ptr replacement (object);

    // Detach while valueObject still refers to the old object; after the reset this would reach
    // the new one.
    stopListeningTo (*valueObject);
    valueObject.reset (replacement);
    listenTo (*valueObject);

    announceChange();
}

void MidiParam::setRange (float min, float max)
{
    auto& props = valueObject->getActiveProps();
    auto& full = props.fullRange;
    auto& current = props.currentRange;

    if (current.start == min && current.end == max)
        return;

    const bool fullIsUnit = full.start == 0.0f && full.end == 1.0f;
    // A request reaching outside replaces both full ends: on 0..100, -10..50 makes the full range
    // -10..50, while 20..50 leaves it at 0..100.
    if (fullIsUnit || min < full.start || max > full.end)
    {
        full.start = min;
        full.end = max;
    }

    applyCurrentRange (min, max);
}

void MidiParam::setCurrentRange (float min, float max)
{
    const auto& props = valueObject->getActiveProps();
    const auto& full = props.fullRange;
    min = juce::jmin (juce::jmax (min, full.start), full.end);
    max = juce::jmin (juce::jmax (max, full.start), full.end);
    // Compared after clamping: on a full range of 0..100, -20..50 has become 0..50 and is dropped
    // if that is already current. A request still reversed by now is dropped too.
    if (max < min || (props.currentRange.start == min && props.currentRange.end == max))
        return;
    applyCurrentRange (min, max);
}

void MidiParam::applyCurrentRange (float min, float max)
{
    auto& current = valueObject->getActiveProps().currentRange;
    current.start = min;
    current.end = max;

    const float v = valueObject->value.load();
    const float clamped = v < min ? min : (v > max ? max : v);
    // The clamp works in user units, but normalising goes through the full range: with full
    // 0..100, no skew and a new current range of 20..50, a value of 80 becomes 50 and is applied
    // as 0.5.
    updateValue (toNormalised (clamped), true, 0.0);

    announceChange();
}

void MidiParam::setUnits (juce::String newUnits)
{
    auto& vo = *valueObject;
    if (newUnits == vo.units)
        return;

    if (newUnits == "meas" && ! vo.beatProps.enabled)
        return;

    vo.units = newUnits;
    vo.unQProps.units = newUnits;
}

bool MidiParam::isEnabled() const
{
    const auto& vo = *valueObject;
    return vo.isEnabledOn() || vo.isGestureOn();
}

void MidiParam::setEnabled (bool shouldBeEnabled)
{
    if (valueObject->setEnabledState (shouldBeEnabled))
        announceChange();
}
