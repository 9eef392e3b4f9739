/*
 * Builds one knob for each of the processor's parameters and lays them out in equal columns under
 * the history graph.
 */
#include "effects/dynamics/EnvFollowerUI.h"
#include "effects/dynamics/EnvFollowerProcessor.h"

EnvFollowerUI::EnvFollowerUI (EnvFollowerProcessor& processorToEdit) : processor (processorToEdit), graph (processorToEdit)
{
    for (int i = 0; i < processor.getNumParams(); ++i)
        addAndMakeVisible (sliders.add (new TW_Slider (processor.getControlParameter (i))));
    addAndMakeVisible (graph);
}

EnvFollowerUI::~EnvFollowerUI()
{
    removeChildComponent (&graph);
    sliders.clear();
}

void EnvFollowerUI::resized()
{
    const int w = getWidth(), h = getHeight();
    graph.setBounds (0, 0, w, h / 2);
    if (sliders.isEmpty())
        return;
    // The empty check above keeps this from dividing by zero. Whole pixels are used: 405 px for 8
    // knobs gives 50 each and leaves 5 free at the right.
    const int sw = w / sliders.size();
    for (int i = 0; i < sliders.size(); ++i)
    {
        sliders[i]->setVisible (true);
        sliders[i]->setBounds (i * sw, h / 2, sw, h / 2);
    }
}
