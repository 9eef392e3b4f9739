#include "effects/eq/FilterGraph.h"
#include "effects/eq/AutoFilterProcessor.h"
#include "framework/globals.h"

FilterGraph::FilterGraph (AutoFilterProcessor* f) : filter (f)
{
    filterTypeSelector.addItemList ({ "Low Pass", "High Pass", "Band Pass", "Notch", "Low Shelf", "High Shelf", "Peak", "All Pass" }, 1);
    filterTypeSelector.setWantsKeyboardFocus (false);
    filterTypeSelector.onChange = [this] {
        if (filter != nullptr && filterTypeSelector.getSelectedId() > 0)
        {
            filter->filterType = filterTypeSelector.getSelectedId();
            filter->rebuildFilter();
            repaint();
        }
    };
    addChildComponent (filterTypeSelector);

    orderSelector.addItemList ({ "12", "24", "48", "96" }, 1);
    orderSelector.setWantsKeyboardFocus (false);
    orderSelector.onChange = [this] {
        if (filter != nullptr && orderSelector.getSelectedId() > 0)
        {
            filter->order = 1 << (orderSelector.getSelectedId() - 1);
            filter->rebuildFilter();
            repaint();
        }
    };
    addAndMakeVisible (orderSelector);

    refreshUI();
    startTimerHz (20);
    setSize (350, 280);
}

FilterGraph::~FilterGraph() { stopTimer(); }

void FilterGraph::refreshUI()
{
    if (filter == nullptr)
        return;
    filterTypeSelector.setSelectedId (filter->filterType.load(), juce::dontSendNotification);
    const int order = filter->order.load();
    orderSelector.setSelectedId (order >= 8 ? 4 : order >= 4 ? 3
                                              : order >= 2   ? 2
                                                             : 1,
                                 juce::dontSendNotification);
    repaint();
}

void FilterGraph::resized()
{
    filterTypeSelector.setBounds (4, 4, juce::jmin (110, getWidth() / 2 - 6), 20);
    orderSelector.setBounds (getWidth() - 54, 4, 50, 20);
}

void FilterGraph::paint (juce::Graphics& g)
{
    g.fillAll (findColour (10034));
    if (filter == nullptr || getWidth() < 20 || getHeight() < 20)
        return;

    // +-24 dB over the height, 20 Hz .. 20 kHz on the mel axis.
    const float w = (float) getWidth(), h = (float) getHeight();
    juce::Path curve;
    for (int x = 0; x < getWidth(); x += 2)
    {
        const double f = AudioSpectrumMel.convertFrom0to1 ((float) x / w);
        const double dB = juce::jlimit (-30.0, 30.0, juce::Decibels::gainToDecibels (filter->getMagnitudeForFrequency (f), -48.0));
        const float y = h * 0.5f - (float) dB / 48.0f * h;
        if (x == 0)
            curve.startNewSubPath ((float) x, y);
        else
            curve.lineTo ((float) x, y);
    }
    g.setColour (findColour (10020));
    g.strokePath (curve, juce::PathStrokeType (1.5f));
}
