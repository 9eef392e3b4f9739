/*
 * Builds one knob per parameter of the effect, places the first three in a row, and lays them out
 * again on each change message from the processor.
 */
#include "effects/eq/VocoderUI.h"
#include "effects/eq/Vocoder.h"

VocoderUI::VocoderUI (Vocoder* p) : processor (p)
{
    for (int i = 0; i < processor->getNumParams(); ++i)
        addAndMakeVisible (sliders.add (new TW_Slider (processor->getControlParameter (i))));
    processor->addChangeListener (this);
    resized();
    setSize (600, 250);
    setSize (400, 200);
}

VocoderUI::~VocoderUI()
{
    // Comes first, so that no change message can lay out a half-destroyed editor.
    processor->removeChangeListener (this);
    for (int i = sliders.size(); --i >= 0;)
        sliders.remove (i);
}

void VocoderUI::resized()
{
    const int xs[] = { 10, 120, 240 };
    for (int i = 0; i < juce::jmin (3, sliders.size()); ++i)
        sliders[i]->setBounds (xs[i], 10, 80, 80);
}
