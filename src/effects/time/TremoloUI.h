#pragma once

#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

class TremoloProcessor;

/** The tremolo's editor: the LFO's wave graph (a pad for "Freq" and "Depth") between a depth
    strip and a rate strip, with "Skew" and "Mix" bars above. Message thread only. */
class TremoloUI : public ColorShiftingComponent,
                  public juce::SettableTooltipClient
{
public:
    explicit TremoloUI (TremoloProcessor& processor);
    ~TremoloUI() override;

    void resized() override;

    juce::OwnedArray<TW_Slider> sliders;
    std::unique_ptr<WaveGeneratorGraph> graph;

private:
    TremoloProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TremoloUI)
};
