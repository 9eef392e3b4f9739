#pragma once

#include "effects/eq/FFTGraphView.h"
#include "ui/modulation/XY_Graph.h"
#include "ui/style/TW_ComboBox.h"
#include "ui/style/TW_IconComboBox.h"

class AutoFilterProcessor;

/** The auto-filter's view: the band's response over the mel frequency axis, drawn over the
    analyser's spectrum, an XY handle on "Freq" (x) and "Res" or "Gain" (y), and a type and an
    order selector ("12", "24", "48", "96") that fade in while the mouse is over the graph.
    A selector choice writes the band's type or order and rebuilds the filter; showing the
    filter never writes to it. Message thread only. */
class FilterGraph : public XY_Graph,
                    public juce::ChangeListener
{
public:
    /** A view of the filter (not owned; outlives the view). */
    explicit FilterGraph (AutoFilterProcessor* filter);
    ~FilterGraph() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void resized() override;
    /** Recomputes the response when the band changed and draws it into the base's image. */
    void refreshGraph() override;
    /** When the band's response is due to be recomputed or rebuilt, the handle changed, or
        the debug readout shows. */
    bool frameChanged() override;
    void paintInfo (juce::Graphics& g) override;
    /** The filter's change message: refreshUI. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Shows the band's type and order in the selectors, without notification. */
    void refreshUI();

    AutoFilterProcessor* filter;
    FFTGraphView spectrum;
    TW_ComboBox orderBox { "order" };
    TW_IconComboBox typeBox { {} };
    bool fadeSelectors = true;
    juce::ComponentAnimator animator;
    /** A copy of the band's response path (x = pixel column, y = -dB). */
    juce::Path curve;
    /** The vertical range (in -dB) of the last drawing: top is the highest boost shown. */
    float viewTop = -6.0f, viewBottom = 6.0f;

private:
    void drawCurve (juce::Graphics& g);

    /** What the last asked frame drew from: handle, debug readout, the band's pending
        response and whether its outline awaits a rebuild. */
    std::tuple<HandleKey, bool, bool, bool> drawnFrame {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterGraph)
};
