/*
 * Gives each of a generator's four envelope parameters a slider of its own and sets them side by
 * side, in the order they were added, as equal columns across the lower half.
 */
#include "ui/modulation/ADSR_ControlUI.h"
#include "parameters/ADSR_Generator.h"

ADSR_ControlUI::ADSR_ControlUI (ADSR_Generator* generator) : adsr (generator)
{
    setName ("Envelope");
    setRepaintsOnMouseActivity (true);
    for (auto* p : { &adsr->attackParam, &adsr->decayParam, &adsr->sustainParam, &adsr->releaseParam })
        addAndMakeVisible (envelopeKnobs.add (new TW_Slider (p)));
    // Comes after the knobs are added, because the size change calls resized(), which places them.
    setSize (150, 200);
}

ADSR_ControlUI::~ADSR_ControlUI() = default;

void ADSR_ControlUI::resized()
{
    const int w = getWidth(), h = getHeight();
    for (int i = 0; i < envelopeKnobs.size(); ++i)
        envelopeKnobs[i]->setBounds (i * w / 4, h / 2, w / 4, h / 2);
}
