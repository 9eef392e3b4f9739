/*
 * Binds one knob to the automator's meta parameter; the constructor's setSize triggers resized,
 * which centres it.
 */
#include "ui/modulation/MetaEditor.h"
#include "parameters/MetaAutomator.h"

MetaEditor::MetaEditor (MetaAutomator* meta) : AutoModEditor (meta), metaSlider (&meta->meta)
{
    addAndMakeVisible (metaSlider);
    setSize (400, 400);
}

void MetaEditor::resized()
{
    metaSlider.setBounds (getLocalBounds().withSizeKeepingCentre (60, 60));
}
