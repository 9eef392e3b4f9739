/*
 * Builds the chance gate's editor with one knob per processor parameter; the size is set last, so
 * the resized() it triggers finds the step view and knobs to place.
 */
#include "effects/dynamics/GaterMachineUI.h"
#include "effects/dynamics/GaterProcessor.h"

GaterMachineUI::GaterMachineUI (GaterProcessor& processorToEdit)
    : processor (processorToEdit), stepView (&processorToEdit.sequencer)
{
    setTooltip ("Gater Machine\nA simple Gater effect, used to stutter short portions of the audio");
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::focusContainer);

    addAndMakeVisible (stepView);
    for (int i = 0; i < processor.getNumParams(); ++i)
        addAndMakeVisible (knobs.add (new TW_Slider (processor.getControlParameter (i))));

    setSize (450, 200);
}

GaterMachineUI::~GaterMachineUI() = default;

void GaterMachineUI::resized()
{
    stepView.setBounds (0, 0, getWidth(), getHeight() / 2);
    const int top = stepView.getBottom();
    // The knobs are squares as high as the lower half: at 450 x 200, d is 100 and they start at x
    // = 0 and 100.
    const int d = getHeight() - top;
    for (int i = 0; i < juce::jmin (2, knobs.size()); ++i)
        knobs[i]->setBounds (i * d, top + 5, d, d);
}
