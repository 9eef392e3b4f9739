#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

class GainProcessor;

/** The gain effect's editor: one knob per registered parameter of the effect ("Gain"),
    the first centred. It paints nothing of its own. Message thread only. */
class GainUI : public ColorShiftingComponent
{
public:
    /** An editor of the effect (not owned; outlives the editor), with its knobs, 150 x 150. */
    explicit GainUI (GainProcessor& processor);
    ~GainUI() override;

    void resized() override;

    GainProcessor& processor;
    juce::OwnedArray<TW_Slider> sliders;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainUI)
};
