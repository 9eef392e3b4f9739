#pragma once

#include "ui/modulation/XY_Graph.h"

class AutoFilterProcessor;

/** The auto-filter's view: the response curve of its current design over a mel frequency axis,
    with a filter-type selector and an order selector ("12", "24", "48", "96"). Each choice is
    written to the filter, which is rebuilt. Its handle moves the parameters it is linked to.
    Message thread only. */
class FilterGraph : public XY_Graph,
                    private juce::Timer
{
public:
    /** A view of the filter (not owned; outlives the view). */
    explicit FilterGraph (AutoFilterProcessor* filter);
    ~FilterGraph() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** Takes the filter's type and order into the selectors and repaints. */
    void refreshUI();

    AutoFilterProcessor* filter;
    juce::ComboBox filterTypeSelector, orderSelector;

private:
    void timerCallback() override { repaint(); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterGraph)
};
