#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

class LimiterProcessor;

/** The Limiter's editor: a panel of knobs bound to its parameters, of which threshold, attack
    and release are placed. Message thread only. */
class LimiterUI : public ColorShiftingComponent,
                  public juce::SettableTooltipClient
{
public:
    /** The knobs, one per parameter of the processor; they draw nothing of their own beyond the knobs. */
    class LimiterControls : public ColorShiftingComponent
    {
    public:
        LimiterControls() = default;
        ~LimiterControls() override;

        /** Only takes the parent's palette. */
        void paint (juce::Graphics& g) override;
        /** Knobs 1 to 3 in a row when wider than tall, else in a column, each a quarter of the
            larger side; PreGain and PostGain stay unsized. */
        void resized() override;

        juce::OwnedArray<TW_Slider> sliders;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterControls)
    };

    /** An editor of the processor (not owned; outlives it), 450 x 250. */
    explicit LimiterUI (LimiterProcessor& processor);
    ~LimiterUI() override;

    void resized() override;

    LimiterProcessor& processor;
    LimiterControls controls;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LimiterUI)
};
