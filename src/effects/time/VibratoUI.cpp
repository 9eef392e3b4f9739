/*
 * Builds one slider per vibrato parameter and a graph of the LFO wave, then puts the graph in the
 * upper half and the knobs in a row below. setSize() runs resized() at once, so it comes after
 * both.
 */
#include "effects/time/VibratoUI.h"
#include "effects/time/VibratoProcessor.h"

VibratoUI::VibratoUI (VibratoProcessor& p) : processor (p)
{
    for (int i = 0; i < processor.getNumParams(); ++i)
    {
        auto* s = sliders.add (new TW_Slider (processor.getControlParameter (i)));
        addAndMakeVisible (s);
        s->refreshLabel();
    }
    graph = std::make_unique<WaveGeneratorGraph> (processor.lfo.generator);
    addAndMakeVisible (*graph);
    graph->linkXY (processor.getControlParameter (VibratoProcessor::freqIndex), processor.getControlParameter (VibratoProcessor::depthIndex));
    setSize (450, 200);
}

VibratoUI::~VibratoUI() = default;

void VibratoUI::resized()
{
    const int w = getWidth(), h = getHeight();
    const int c = w / 5, y = h / 2 + 4, sh = h / 2 - 8;
    graph->setBounds (0, 0, w, h / 2);
    // Left to right order on screen, which differs from the parameter order: the rate moves up to
    // second place. At a width of 450 each knob gets 90 pixels.
    const int order[] = { VibratoProcessor::mixIndex, VibratoProcessor::freqIndex, VibratoProcessor::delayIndex,
                          VibratoProcessor::depthIndex, VibratoProcessor::warpIndex };
    for (int i = 0; i < 5; ++i)
        sliders[order[i]]->setBounds (i * c, y, c, sh);
}
