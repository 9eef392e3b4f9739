#include "ui/style/TW_Slider.h"

TW_Slider::TW_Slider (MidiParam* parameter) : param (parameter)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
}

TW_Slider::~TW_Slider() = default;
