#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Button.h"
#include "ui/style/TW_Slider.h"

class DynamicsCurveGraph;
class ZestroProcessor;

/** Zestro's editor: the equaliser's own editor with the two switches and the "Q" and "Mix"
    knobs beside it. Message thread only. */
class ZestroProcessorUI : public ColorShiftingComponent,
                          public juce::Value::Listener
{
public:
    explicit ZestroProcessorUI (ZestroProcessor& processor);
    ~ZestroProcessorUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void valueChanged (juce::Value&) override {}

    ZestroProcessor& processor;
    /** One per parameter, in parameter order. */
    juce::OwnedArray<TW_Slider> sliders;
    TW_Button limiterButton, filterButton;
    std::unique_ptr<juce::Component> equaliserEditor;
    /** The compressor's curve, built as the effect's other editors build it; never given a size. */
    std::unique_ptr<DynamicsCurveGraph> curveGraph;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZestroProcessorUI)
};
