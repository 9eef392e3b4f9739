#pragma once

#include "effects/dynamics/DynamicsCurveGraph.h"
#include "effects/eq/OscScope.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

class OverdriveProcessor;

/** The overdrive's editor, left to right: the "Pre Gain" bar, the scope with the fattening and
    distortion knobs under it, the equaliser's own editor, and the compressor's curve framed by
    its threshold, ratio, post-gain and mix bars, under three section titles. Message thread only. */
class OverdriveUI : public ColorShiftingComponent,
                    public juce::Value::Listener
{
public:
    explicit OverdriveUI (OverdriveProcessor& processor);
    ~OverdriveUI() override;

    /** The section titles "Distortion", "Equalizer" and "Compressor". */
    void paint (juce::Graphics& g) override;
    void resized() override;
    void valueChanged (juce::Value&) override {}

    OverdriveProcessor& processor;
    /** One per parameter, in parameter order. */
    juce::OwnedArray<TW_Slider> sliders;
    OscScope scope;
    std::unique_ptr<DynamicsCurveGraph> curveGraph;
    std::unique_ptr<juce::Component> equaliserEditor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverdriveUI)
};
