/*
 * Builds the flanger's editor and lays it out. The constructor makes one slider per processor
 * parameter in index order, and resized finds each slider by that index, so the two orders must
 * stay the same. setSize comes after the sliders exist because it runs resized at once.
 */
#include "effects/time/FlangerUI.h"
#include "effects/time/FlangerProcessor.h"

FlangerUI::FlangerUI (FlangerProcessor& p)
    : graph (p.lfo.generator), goniometer (p.leftQueue, p.rightQueue), processor (p)
{
    for (int i = 0; i < processor.getNumParams(); ++i)
    {
        auto* s = sliders.add (new TW_Slider (processor.getControlParameter (i)));
        addAndMakeVisible (s);
        s->refreshLabel();
    }

    addAndMakeVisible (graph);
    graph.linkXY (processor.getControlParameter (FlangerProcessor::freqIndex), processor.getControlParameter (FlangerProcessor::depthIndex));
    addAndMakeVisible (goniometer);
    goniometer.linkXY (processor.getControlParameter (FlangerProcessor::feedbackIndex),
                       processor.getControlParameter (FlangerProcessor::spreadIndex));

    setSize (500, 200);
    setTooltip ("Flanger\nA flanger creates a subtle audio doubling effect.  We use stereo spreading and feedback to heighten the effect.");
}

FlangerUI::~FlangerUI() = default;

void FlangerUI::resized()
{
    const int w = getWidth(), h = getHeight();
    graph.setBounds (15, 0, w / 2 - 20, (int) (h * 0.55));
    const auto g = graph.getBounds();
    sliders[FlangerProcessor::freqIndex]->setBounds (15, g.getBottom(), g.getWidth(), 15);
    sliders[FlangerProcessor::depthIndex]->setBounds (g.getX() - 15, 0, 15, g.getHeight());

    const int y0 = (int) (sliders[FlangerProcessor::freqIndex]->getBottom() + 4);
    // The four knobs share the graph's width unless the height left is smaller. At 500 by 200 the
    // graph is 230 wide and 110 high, so y0 is 129 and k is 57, not the 71 pixels that remain
    // below.
    const int k = juce::jmin (h - y0, g.getWidth() / 4);
    sliders[FlangerProcessor::mixIndex]->setBounds (15, y0, k, k);
    sliders[FlangerProcessor::warpIndex]->setBounds (15 + k, y0, k, k);
    sliders[FlangerProcessor::toneIndex]->setBounds (15 + 2 * k, y0, k, k);
    sliders[FlangerProcessor::phaseIndex]->setBounds (15 + 3 * k, y0, k, k);

    // The gap of 25 holds the 15-pixel "Spread" bar at the goniometer's left and keeps 10 pixels
    // clear of the graph.
    const int x2 = g.getRight() + 25;
    goniometer.setBounds (x2, 0, w - x2, h - 15);
    const auto gon = goniometer.getBounds();
    sliders[FlangerProcessor::spreadIndex]->setBounds (gon.getX() - 15, 0, 15, h - 15);
    sliders[FlangerProcessor::feedbackIndex]->setBounds (x2, gon.getBottom(), gon.getWidth(), 15);
}
