#pragma once

#include "parameters/ADSR_Generator.h"
#include "ui/modulation/ADSR_GenGraph.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

/** The envelope panel: the ADSR graph above knobs for "Attack", "Decay", "Sustain" and
    "Release". It is the player's "ADSR" control and the glitch effect's envelope. Below 111 px
    it gives the graph four fifths of its height and lets the knobs take the layout their
    proportions choose; from 111 px the graph takes three fifths and the knobs stay knobs.

    Message thread only. The generator must outlive the panel. */
class ADSR_ControlUI : public ColorShiftingComponent,
                       private juce::ChangeListener
{
public:
    explicit ADSR_ControlUI (ADSR_Generator* generator);
    ~ADSR_ControlUI() override;

    void resized() override;

    /** Attack, decay, sustain and release, in that order. */
    juce::OwnedArray<TW_Slider> envelopeKnobs;
    ADSR_GenGraph envelopeGraph;
    ADSR_Generator* adsr = nullptr;

    /** Below this height the graph takes four fifths and the knobs choose their own layout. */
    static constexpr int knobLayoutHeight = 111;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSR_ControlUI)
};
