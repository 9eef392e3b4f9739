#pragma once

#include "effects/eq/FilterGraph.h"
#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Button.h"
#include "ui/style/TW_Slider.h"

class ReverbProcessor;

/** The reverb's editor: five reverb knobs, four filter knobs, the filter's response graph, the
    LFO's wave graph (a pad for "LFO F" and "LFO %") and the filter switch, which greys both graphs
    while the filter is off. Message thread only. */
class Reverb_Editor : public ColorShiftingComponent,
                      public juce::ChangeListener
{
public:
    explicit Reverb_Editor (ReverbProcessor& processor);
    ~Reverb_Editor() override;

    void resized() override;
    void paint (juce::Graphics&) override;
    /** Follows the filter switch after a preset load. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** Enables the two graphs exactly while the filter is on. */
    void refreshEnabling();

    /** Knobs for parameters 0 to 13, in index order. */
    juce::OwnedArray<TW_Slider> sliders;
    juce::TextButton freezeButton { "Freeze" };
    FilterGraph filterGraph;
    std::unique_ptr<WaveGeneratorGraph> lfoGraph;
    TW_Button filterSwitch;

private:
    ReverbProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Reverb_Editor)
};
