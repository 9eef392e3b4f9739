/*
 * Shows the embedded equaliser's editor with a narrow column of controls on its right. A slider is
 * made for every parameter so that the Index values work as positions in sliders, but resized()
 * gives bounds only to "Q" and "Mix"; the limiter and filter switches have buttons of their own.
 */
#include "effects/distortion/ZestroProcessorUI.h"
#include "effects/distortion/ZestroProcessor.h"
#include "effects/dynamics/DynamicsCurveGraph.h"

ZestroProcessorUI::ZestroProcessorUI (ZestroProcessor& p)
    : processor (p),
      limiterButton (p.getControlParameter (ZestroProcessor::limiterIndex)),
      filterButton (p.getControlParameter (ZestroProcessor::filterIndex))
{
    for (int i = 0; i < processor.getNumParams(); ++i)
    {
        auto* s = sliders.add (new TW_Slider (processor.getControlParameter (i)));
        s->style = 7;
        s->forceKnob = true;
        addAndMakeVisible (s);
    }
    curveGraph = std::make_unique<DynamicsCurveGraph> (&processor.compressor);
    equaliserEditor.reset (processor.graphicEqualiser.createNativeUI());
    if (equaliserEditor != nullptr)
        addAndMakeVisible (*equaliserEditor);
    addAndMakeVisible (limiterButton);
    addAndMakeVisible (filterButton);
    // setSize() calls resized() straight away, so the sliders have to exist by now.
    setSize (670, 280);
}

ZestroProcessorUI::~ZestroProcessorUI()
{
    equaliserEditor.reset();
    curveGraph.reset();
}

void ZestroProcessorUI::resized()
{
    const int W = getWidth(), H = getHeight();
    const juce::Rectangle<int> eq (0, 4, W - 58, H - 4);
    if (equaliserEditor != nullptr)
        equaliserEditor->setBounds (eq);
    const int x = eq.getRight() + 4;
    limiterButton.setBounds (x, 4, 50, 22);
    filterButton.setBounds (x, 26, 50, 22);
    const int y = filterButton.getBottom() + 4;
    // Height left for the two knobs. At 670 by 280, y is 52 and h is 220, so "Q" covers 52 to 162
    // and "Mix" 166 to 276.
    const int h = H - y - 8;
    sliders[ZestroProcessor::qIndex]->setBounds (x, y, W - x - 4, h / 2);
    sliders[ZestroProcessor::mixIndex]->setBounds (x, y + h / 2 + 4, W - x - 4, h / 2);
}
