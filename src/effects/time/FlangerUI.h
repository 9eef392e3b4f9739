#pragma once

#include "effects/eq/Goniometer.h"
#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/TW_Slider.h"

class FlangerProcessor;

/** The flanger's editor: the LFO's wave graph (a pad for "Freq" across and "Depth" up) with bar
    sliders beside it, four knobs under it, and the goniometer of the wet signal (a pad for
    "Feedback" and "Spread"). Message thread only. */
class FlangerUI : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    explicit FlangerUI (FlangerProcessor& processor);
    ~FlangerUI() override;

    void resized() override;

    WaveGeneratorGraph graph;
    Goniometer goniometer;
    /** One slider per parameter, in index order. */
    juce::OwnedArray<TW_Slider> sliders;

private:
    FlangerProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlangerUI)
};
