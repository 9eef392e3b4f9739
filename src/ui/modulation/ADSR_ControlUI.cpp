#include "ui/modulation/ADSR_ControlUI.h"

ADSR_ControlUI::ADSR_ControlUI (ADSR_Generator* generator) : envelopeGraph (generator), adsr (generator)
{
    setName ("Envelope");
    setRepaintsOnMouseActivity (true);

    if (adsr != nullptr)
    {
        for (auto* param : { &adsr->attackParam, &adsr->decayParam, &adsr->sustainParam, &adsr->releaseParam })
        {
            auto* knob = envelopeKnobs.add (new TW_Slider (param));
            knob->forceKnob = true;
            addAndMakeVisible (knob);
        }
        adsr->addChangeListener (this);
    }
    addAndMakeVisible (envelopeGraph);
    setSize (150, 200);
}

ADSR_ControlUI::~ADSR_ControlUI()
{
    if (adsr != nullptr)
        adsr->removeChangeListener (this);
}

void ADSR_ControlUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    for (int i : { 1, 2 })
        if (auto* knob = envelopeKnobs[i])
            knob->setEnabled (true);
    repaint();
}

void ADSR_ControlUI::resized()
{
    const int w = getWidth(), h = getHeight();
    const bool forceKnobs = h >= knobLayoutHeight;
    const int graphHeight = (int) ((float) h * (forceKnobs ? 0.6f : 0.8f));
    envelopeGraph.setBounds (0, 0, w, graphHeight);

    const float slot = (float) (w - 12) * 0.25f;
    const int y = envelopeGraph.getBottom() + 4;
    const int knobHeight = h - y - 4;
    for (int i = 0; i < envelopeKnobs.size(); ++i)
    {
        auto* knob = envelopeKnobs[i];
        knob->forceKnob = forceKnobs;
        knob->setBounds ((int) ((float) i * slot + 4.0f * (float) i), y, (int) slot, knobHeight);
        // The flag changes the layout even when the bounds stay the same.
        knob->resized();
    }
}
