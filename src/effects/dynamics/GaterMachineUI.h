#pragma once

#include "effects/dynamics/ChanceSequenceUI.h"
#include "ui/style/TW_Slider.h"

class GaterProcessor;

/** The chance gate's editor: the step view over the top half, the knobs of "Attack" and
    "Release" below it. Message thread only. */
class GaterMachineUI : public ColorShiftingComponent,
                       public juce::SettableTooltipClient
{
public:
    /** Builds the editor at 450 x 200 for the processor, which outlives it. */
    explicit GaterMachineUI (GaterProcessor& processorToEdit);
    ~GaterMachineUI() override;

    void resized() override;

    GaterProcessor& processor;
    ChanceSequenceUI stepView;
    juce::OwnedArray<TW_Slider> knobs;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GaterMachineUI)
};
