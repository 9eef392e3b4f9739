#pragma once

#include "ui/style/ParameterChangeLink.h"
#include <juce_audio_processors/juce_audio_processors.h>

class TW_Slider;

/** The caption of a parameter control: the parameter's name at rest, its value, written
    musically ("1/4 trip", "C4", "1.5 s"), for a second after each change. Message thread only. */
class NameAndValueLabel : public juce::Label,
                          public juce::Timer
{
public:
    NameAndValueLabel (TW_Slider* owner, juce::String name);
    ~NameAndValueLabel() override;

    /** Stores the name shown at rest; the shown text is not touched. */
    void setName (const juce::String& newName) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    /** Renews the link to the owner's current parameter. */
    void refreshSliderLink (TW_Slider* owner);
    /** The value text of the owner's parameter; empty without one. */
    juce::String getCurrentValueString();

    /** The text shown at rest. */
    juce::String labelName;

private:
    void showValue (float userValue);

    TW_Slider* slider;
    std::unique_ptr<ParameterChangeLink> paramAttachment;
    float lastValue = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameAndValueLabel)
};
