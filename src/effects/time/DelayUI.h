#pragma once

#include "effects/eq/FilterGraph.h"
#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

class DelayProcessor;

/** The Delay's editor, 750 x 400: a knob per parameter, and per line a filter view linked to
    the line's "Sweep" and "Res" (or "Filter Gain" while that is enabled) and a wave view of the
    line's LFO linked to its "LFO F" and "LFO Amt". It draws nothing of its own. Message thread
    only. */
class DelayUI : public ColorShiftingComponent,
                public juce::Button::Listener,
                public juce::ChangeListener
{
public:
    /** An editor of the processor (not owned; outlives the editor). */
    explicit DelayUI (DelayProcessor& processor);
    ~DelayUI() override;

    void resized() override;
    void buttonClicked (juce::Button*) override {}
    /** Re-links the filter views after a change of the line filters. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The knob's label for a parameter's display name: without a trailing " 1"/" 2" and a
        leading "LFO ". Pure. */
    static juce::String labelFor (juce::String displayName);

    DelayProcessor& processor;
    juce::OwnedArray<TW_Slider> sliders;
    juce::OwnedArray<FilterGraph> filterGraphs;
    /** One per line; a line whose LFO slot holds no wave generator gets an empty view. */
    juce::OwnedArray<WaveGeneratorGraph> waveGraphs;

private:
    void linkFilterGraphs();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DelayUI)
};
