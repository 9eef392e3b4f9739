#pragma once

#include "parameters/ParameterReferencer.h"
#include "ui/style/StyleSheet.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace control_testing
{
/** A mouse event of the main mouse source at `position`, pressed at `down`, in the component's coordinates. */
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> down,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, bool dragged = false, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, down, now, clicks, dragged);
}

/** A press at `down`, a drag to `down + offset` and the release there. */
template <typename Control>
void drag (Control& c, juce::Point<float> down, juce::Point<float> offset, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    c.mouseDown (mouseEvent (c, down, down, mods));
    c.mouseDrag (mouseEvent (c, down + offset * 0.5f, down, mods, true));
    c.mouseDrag (mouseEvent (c, down + offset, down, mods, true));
    c.mouseUp (mouseEvent (c, down + offset, down, mods, offset != juce::Point<float>()));
}

/** A plain 0..1 parameter at a normalised value. */
inline std::unique_ptr<MidiParam> makeParam (float value, juce::String name = "Drive")
{
    auto p = std::make_unique<MidiParam> (name, juce::NormalisableRange<float> (0.0f, 1.0f));
    p->updateValue (value, false, 0.0);
    return p;
}

/** Turns a parameter into an on/off switch. */
inline void makeSwitch (MidiParam& p)
{
    p.getValueObject()->integersOnly = true;
}
}   // namespace control_testing
