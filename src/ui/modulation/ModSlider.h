#pragma once

#include "parameters/ParameterAutomator.h"
#include "ui/style/SyncRepaintProxy.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <tuple>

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
    /** Whether the bars moved or took another colour since the last frame; the slider's own
        value repaints it as it changes. */
    bool frameChanged() override;

    /** The modulator whose output is shown; the owner may replace it, or clear it. */
    juce::ReferenceCountedObjectPtr<AutoMod> modulator;

private:
    /** The modulator, its output and its colour as the last frame drew them. */
    std::tuple<const AutoMod*, float, juce::uint32> shown { nullptr, 0.0f, 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModSlider)
};
