#pragma once

#include "effects/eq/FilterGraph.h"
#include "effects/eq/Goniometer.h"
#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_Slider.h"

class BitCrusherProcessor;

/** The bit crusher's editor: the output's stereo scope, which is also the pad for "Bits" (across)
    and "Rate Reduction" (down), bars and knobs for the parameters, the noise filter's graph,
    the filter LFO's wave graph and the "Noise Mode" toggle under its title bar. Opened as its
    own small desktop window it shows the scope alone. Message thread only. */
class BitCrusherUI : public ColorShiftingComponent,
                     public juce::ChangeListener,
                     public juce::Button::Listener
{
public:
    explicit BitCrusherUI (BitCrusherProcessor& processor);
    ~BitCrusherUI() override;

    /** The toggle's title bar. */
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** The toggle sets "Noise Mode". */
    void buttonClicked (juce::Button* button) override;
    /** After a preset, state or scene load: the toggle shows "Noise Mode", sending nothing back. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    BitCrusherProcessor& processor;
    /** One per parameter, in parameter order. */
    juce::OwnedArray<TW_Slider> sliders;
    Goniometer scope;
    juce::DrawableButton noiseModeButton { "noise", juce::DrawableButton::ImageOnButtonBackground };
    std::unique_ptr<FilterGraph> filterGraph;
    std::unique_ptr<WaveGeneratorGraph> lfoGraph;

private:
    void syncToggle();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BitCrusherUI)
};
