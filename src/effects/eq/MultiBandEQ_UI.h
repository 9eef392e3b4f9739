#pragma once

#include "effects/eq/FFTGraphView.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

class MultiBandEQProcessor;

/** The multi-band equaliser's editor: its spectrum over the top 58 % and the four band gains
    ("Low", "Mid", "Mid Hi", "Hi") in quarters below. Message thread only. */
class MultiBandEQ_UI : public ColorShiftingComponent
{
public:
    /** An editor of the effect (not owned; outlives the editor), 450 x 250. */
    explicit MultiBandEQ_UI (MultiBandEQProcessor* effect);
    ~MultiBandEQ_UI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    MultiBandEQProcessor* effect;
    FFTGraphView spectrum;
    juce::OwnedArray<TW_Slider> sliders;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiBandEQ_UI)
};
