#pragma once

#include "parameters/ParameterAutomator.h"
#include "ui/style/SyncRepaintProxy.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The depth of one modulator on one parameter, -100 to 100 %, as a vertical slider with the
    modulator's live output drawn as two bars beside its track. The owner sets the value from
    the depth and installs the change action that writes it back; the slider stores nothing.

    Message thread only. The modulator's output is an atomic the audio thread writes; a paint
    reads it once. */
class ModSlider : public juce::Slider,
                  public SyncRepaintProxy
{
public:
    explicit ModSlider (juce::ReferenceCountedObjectPtr<AutoMod> mod);
    ~ModSlider() override;

    /** The bars of the output, then the look and feel's slider on top. */
    void paint (juce::Graphics&) override;

    /** The modulator whose output is shown; the owner may replace it, or clear it. */
    juce::ReferenceCountedObjectPtr<AutoMod> modulator;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModSlider)
};
