/*
 * Builds one slider per tremolo parameter and a wave graph tied to the LFO, then lays the strips
 * out around the graph. The constructor's setSize() must follow their creation, because resized()
 * uses them without null checks.
 */
#include "effects/time/TremoloUI.h"
#include "effects/time/TremoloProcessor.h"

TremoloUI::TremoloUI (TremoloProcessor& p) : processor (p)
{
    for (int i = 0; i < processor.getNumParams(); ++i)
    {
        auto* s = sliders.add (new TW_Slider (processor.getControlParameter (i)));
        addAndMakeVisible (s);
        s->refreshLabel();
    }
    graph = std::make_unique<WaveGeneratorGraph> (processor.lfo.generator);
    graph->linkXY (processor.lfo.frequency, processor.lfo.amplitude);
    addAndMakeVisible (*graph);

    setSize (450, 200);
    setTooltip ("Tremolo\nA Tremolo creates a subtle audio doubling effect.  We use stereo spreading and feedback to heighten the effect.");
}

TremoloUI::~TremoloUI() = default;

void TremoloUI::resized()
{
    const int w = getWidth(), h = getHeight();
    sliders[TremoloProcessor::warpIndex]->setBounds (20, 0, w / 2 - 25, 20);
    sliders[TremoloProcessor::mixIndex]->setBounds (w / 2 + 25, 0, w / 2 - 25, 20);
    sliders[TremoloProcessor::depthIndex]->setBounds (0, 25, 20, h - 45);
    // The graph takes its left edge from the depth strip, and the rate strip hangs from the graph,
    // so this order matters. At 450 x 200 the graph is 425 x 155.
    const int x1 = sliders[TremoloProcessor::depthIndex]->getRight();
    graph->setBounds (x1, 25, w - x1 - 5, h - 45);
    sliders[TremoloProcessor::freqIndex]->setBounds (x1, graph->getBottom(), graph->getWidth(), 20);
}
