#pragma once

#include "effects/eq/FilterGraph.h"
#include "ui/modulation/AutoModLayout.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

class AutoFilterProcessor;

/** The auto-filter's editor: the response graph on top with "Mix" as a strip at its right, a row
    of "Freq", "Res" (and "Gain" for the shelf and peak kinds) under it and the modulation panel
    of "Freq" below. The graph's handle drives "Gain" where that is enabled, "Res" otherwise.
    Below 400 x 400 only the graph shows. Message thread only. */
class AutoFilterUI : public ColorShiftingComponent,
                     public juce::ChangeListener
{
public:
    /** An editor of the filter (not owned; outlives the editor), 550 x 420. */
    explicit AutoFilterUI (AutoFilterProcessor* filter);
    ~AutoFilterUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    /** Re-links the graph's y axis, then refreshUI. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Renames the sliders whose parameter's name changed and lays out again. */
    void refreshUI();

    AutoFilterProcessor* filter;
    std::unique_ptr<FilterGraph> graph;
    AutoModLayout modPanel;
    juce::OwnedArray<TW_Slider> sliders;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoFilterUI)
};
