#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

class ADSR_Generator;

/** The envelope panel of a generator: four knobs for attack, decay, sustain and release. This
    is the least form the player's control set needs; the modulation editors' work adds the
    envelope graph. Message thread only. */
class ADSR_ControlUI : public ColorShiftingComponent,
                       public juce::ChangeListener
{
public:
    /** A panel for the generator (not null, must outlive the panel). */
    explicit ADSR_ControlUI (ADSR_Generator* generator);
    ~ADSR_ControlUI() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }

    juce::OwnedArray<TW_Slider> envelopeKnobs;

private:
    ADSR_Generator* adsr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSR_ControlUI)
};
