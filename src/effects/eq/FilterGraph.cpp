#include "effects/eq/FilterGraph.h"
#include "effects/eq/AutoFilterProcessor.h"

FilterGraph::FilterGraph (AutoFilterProcessor* f) : filter (f)
{
    if (filter != nullptr)
        linkXY (filter->getControlParameter (AutoFilterProcessor::freqIndex), filter->getControlParameter (AutoFilterProcessor::resIndex));
}

void FilterGraph::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff15181c));
    if (filter == nullptr || getWidth() < 2)
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    juce::Path curve;
    for (int x = 0; x < getWidth(); ++x)
    {
        const double hz = 20.0 * std::pow (1000.0, (double) x / w);
        const double db = juce::Decibels::gainToDecibels (filter->getMagnitudeForFrequency (hz), -48.0);
        const float y = juce::jmap ((float) db, 24.0f, -48.0f, 0.0f, h);
        if (x == 0)
            curve.startNewSubPath (0.0f, y);
        else
            curve.lineTo ((float) x, y);
    }
    g.setColour (isEnabled() ? juce::Colours::orange : juce::Colours::grey);
    g.strokePath (curve, juce::PathStrokeType (1.5f));
}
