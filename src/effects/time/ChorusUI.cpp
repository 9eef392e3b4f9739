/*
 * Shows the LFO's graph in the upper half with a row of knobs below it, and draws two markers over
 * the graph. The delay marker's position is computed afresh from the line's current delay, both to
 * decide whether a frame is due and to paint it.
 */
#include "effects/time/ChorusUI.h"
#include "effects/time/ChorusProcessor.h"
#include "ui/style/KeyChanged.h"

ChorusUI::ChorusUI (ChorusProcessor& p) : SyncRepaintProxy (this), processor (p)
{
    maxRepaintsPerSecond = 30.0f;
    for (int i = 0; i < processor.getNumParams(); ++i)
        addAndMakeVisible (sliders.add (new TW_Slider (processor.getControlParameter (i))));

    graph = std::make_unique<WaveGeneratorGraph> (processor.lfo.generator);
    graph->linkXY (processor.lfo.frequency, processor.lfo.amplitude);
    addAndMakeVisible (*graph);

    setSize (450, 200);
}

ChorusUI::~ChorusUI() = default;

void ChorusUI::resized()
{
    const int w = getWidth(), h = getHeight();
    graph->setBounds (0, 0, w, h / 2);
    const int q = w / 4;
    for (int i = 0; i < juce::jmin (4, sliders.size()); ++i)
        sliders[i]->setBounds (i * q, h / 2 + 4, q, h / 2 - 8);
    for (auto* s : sliders)
        s->refreshLabel();
}

int ChorusUI::getDelayMarkerX() const
{
    const float length = (float) processor.line.getLength();
    if (length <= 0.0f)
        return getWidth() / 2;
    // Half the line's length spans the full width. With a 48000-sample line, a delay of 1200 gives
    // f = -0.05, so in a 450-pixel editor the marker stands at 202, left of the centre at 225.
    const float f = -std::fmod (processor.line.getCurrentDelay(), length) / (length / 2.0f);
    return (int) ((f + 0.5f) * (float) getWidth());
}

void ChorusUI::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.fillRect (getWidth() / 2, 0, 1, 40);
    g.setColour (juce::Colours::yellowgreen);
    g.fillRect (getDelayMarkerX(), 0, 1, 40);
}

bool ChorusUI::frameChanged() { return keyChanged (lastMarkerX, getDelayMarkerX()); }

// The height matches the 40 pixels that paintOverChildren() fills.
void ChorusUI::repaintFrame() { repaint (0, 0, getWidth(), 40); }
