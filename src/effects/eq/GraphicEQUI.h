#pragma once

#include "effects/eq/EQSlider.h"
#include "effects/eq/FFTGraphView.h"
#include "ui/style/ColorShiftingComponent.h"

class GraphicEQProcessor;

/** The graphic equaliser's editor: one bar per band over the live spectrum. A press sets the
    band under the pointer and a drag paints every band it crosses: the top is +20 dB, half
    height 0 dB and the bottom -100 dB. Message thread only. */
class GraphicEQUI : public ColorShiftingComponent
{
public:
    /** An editor of the effect (not owned; outlives the editor), 450 x 150. */
    explicit GraphicEQUI (GraphicEQProcessor* effect);
    ~GraphicEQUI() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override { handleMouse (e); }
    void mouseDrag (const juce::MouseEvent& e) override { handleMouse (e); }
    /** Sets the band under the event from its height. */
    void handleMouse (const juce::MouseEvent& e);

    GraphicEQProcessor* effect;
    FFTGraphView spectrum;
    juce::OwnedArray<EQSlider> sliders;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphicEQUI)
};
