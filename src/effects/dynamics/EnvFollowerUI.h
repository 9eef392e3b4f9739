#pragma once

#include "effects/dynamics/EnvGraph.h"
#include "ui/style/TW_Slider.h"

class EnvFollowerProcessor;

/** The envelope follower's editor: its history graph over the top half and one knob per
    parameter side by side in the bottom half. Its size comes from the component that hosts it.
    Message thread only. */
class EnvFollowerUI : public ColorShiftingComponent
{
public:
    /** Builds the editor for the processor, which outlives it. */
    explicit EnvFollowerUI (EnvFollowerProcessor& processorToEdit);
    ~EnvFollowerUI() override;

    void resized() override;

    EnvFollowerProcessor& processor;
    juce::OwnedArray<TW_Slider> sliders;
    EnvGraph graph;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvFollowerUI)
};
