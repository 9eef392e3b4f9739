#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

class Vocoder;

/** The vocoder's three knobs: "Mix", "Pitch Shift" and "Pitch Shift 2". Message thread only. */
class VocoderUI : public ColorShiftingComponent,
                  private juce::ChangeListener
{
public:
    explicit VocoderUI (Vocoder* processor);
    ~VocoderUI() override;

    void resized() override;

    Vocoder* processor;
    juce::OwnedArray<TW_Slider> sliders;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { resized(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VocoderUI)
};
