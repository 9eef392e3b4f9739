#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MidiParam;

/** A knob or bar bound to one parameter, with its name and value label.
    Painting, menus and gestures grow here later. */
class TW_Slider : public juce::Slider
{
public:
    /** Binds the control to a parameter, which may be null. */
    explicit TW_Slider (MidiParam* parameter);
    ~TW_Slider() override;

    /** The bound parameter, or null. */
    MidiParam* getParam() const noexcept { return param; }

    /** How the control draws itself; 7 chooses knob or bar from the control's proportions. */
    int sliderStyle = 7;

private:
    MidiParam* param;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TW_Slider)
};
