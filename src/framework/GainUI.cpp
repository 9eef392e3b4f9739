/*
 * Knobs are made once, in the constructor, from the effect's parameters; after that, layout only
 * places the first.
 */
#include "framework/GainUI.h"
#include "framework/GainProcessor.h"

GainUI::GainUI (GainProcessor& p)
    : processor (p)
{
    for (int i = 0; i < processor.getParameters().size(); ++i)
    {
        auto* knob = sliders.add (new TW_Slider (processor.getControlParameter (i)));
        knob->style = 7;
        addAndMakeVisible (knob);
    }
    // Last, because setSize calls resized at once, which needs the knob to exist.
    setSize (150, 150);
}

GainUI::~GainUI()
{
    // Last knob first, the way they were stacked.
    for (int i = sliders.size(); --i >= 0;)
        sliders.remove (i);
}

void GainUI::resized()
{
    if (sliders.isEmpty())
        return;

    auto* knob = sliders.getFirst();
    knob->setVisible (true);
    // At 150 x 150 the corner lands at 45, 45.
    knob->setBounds (getWidth() / 2 - 30, getHeight() / 2 - 30, 60, 60);
}
