#pragma once

#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

class VibratoProcessor;

/** The vibrato's editor: the LFO's wave graph (a pad for "Freq" across and "Depth" up) over
    five knobs. Message thread only. */
class VibratoUI : public ColorShiftingComponent
{
public:
    explicit VibratoUI (VibratoProcessor& processor);
    ~VibratoUI() override;

    void resized() override;

    juce::OwnedArray<TW_Slider> sliders;
    std::unique_ptr<WaveGeneratorGraph> graph;

private:
    VibratoProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VibratoUI)
};
