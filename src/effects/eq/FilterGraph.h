#pragma once

#include "ui/modulation/XY_Graph.h"

class AutoFilterProcessor;

/** The response view of an auto-filter: its gain against frequency on a log axis, and a pad for
    "Freq" across and "Res" up. Message thread only. */
class FilterGraph : public XY_Graph
{
public:
    explicit FilterGraph (AutoFilterProcessor* filter);

    /** Repaints from the filter's current settings. */
    void refreshUI() { repaint(); }
    void paint (juce::Graphics&) override;

private:
    AutoFilterProcessor* filter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterGraph)
};
