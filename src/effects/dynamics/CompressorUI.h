#pragma once

#include "effects/dynamics/CompHistGraph.h"
#include "effects/dynamics/DynamicsCurveGraph.h"
#include "effects/eq/LumethEditor.h"
#include "effects/eq/ParaFreqGraph.h"
#include "ui/style/AudioLevelIndicator.h"
#include "ui/style/TW_Button.h"
#include "ui/style/TW_Slider.h"

class CompressorProcessor;

/** The compressor's editor: its history graph in the centre, input and output meters with their
    gain sliders at the sides, and two view buttons that open the input view (detector input,
    detector equaliser, stereo or mid/side routing, audition) or the response view (transfer curve,
    knee, lookahead, mode and detector buttons). With neither open the threshold, ratio, attack and
    release knobs sit over the history's bottom. Below 715 x 520 it shows only the history with the
    curve over its level area.

    Every control's action writes the processor and calls refreshUI, which derives every state,
    visibility and text from the processor and the two view buttons; toggles are set without
    notification, so a refresh never triggers an action. Message thread only. */
class CompressorUI : public ColorShiftingComponent,
                     public juce::ChangeListener
{
public:
    /** An editor of the processor, which outlives it; opens the view it was closed in. */
    explicit CompressorUI (CompressorProcessor* processorToEdit);
    /** Stores the open view. */
    ~CompressorUI() override;

    /** Brings every control in line with the processor and the view buttons, then lays out. */
    void refreshUI();
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** The three full layouts and the compact one (CompressorUILayout.cpp). */
    void resized() override;
    /** The view buttons' plate, the centre column and the section headers (CompressorUILayout.cpp). */
    void paint (juce::Graphics& g) override;

    /** The full size. */
    static constexpr int fullWidth = 715, fullHeight = 520;

    CompressorProcessor* processor;
    juce::OwnedArray<TW_Slider> knobs;
    std::unique_ptr<DynamicsCurveGraph> curveGraph;
    CompHistGraph historyGraph;
    AudioLevelIndicator inMeter, outMeter;
    juce::DrawableButton responseButton { "response", juce::DrawableButton::ImageFitted };
    juce::DrawableButton inputButton { "input", juce::DrawableButton::ImageFitted };
    TW_Button autoReleaseButton;
    juce::TextButton peakButton { "Peak" }, rmsButton { "Rms" };
    TW_Button eqButton, autoMakeupButton;
    juce::TextButton compressButton { "Compress" }, expandButton { "Expand" }, upButton { "Up" }, downButton { "Down" };
    juce::TextButton midByMidButton { "M" }, midBySideButton { "S" }, sideByMidButton { "M" }, sideBySideButton { "S" };
    juce::TextButton stereoModeButton, auditionButton { "audition" };
    juce::ComboBox triggerCombo;
    ParaFreqGraph eqGraph;
    LumethEditor::FilterBandControls bandControls;

private:
    void configureViewButtons();
    void configureModeAndRouting();
    void configureDetectorButtons();
    void setMode (int mode);
    void layOutCompact (int W, int H);
    void layOutFull (int W, int H);
    void layOutHistoryOnly (int W, int H);
    void layOutInputView (int W, int H);
    void layOutResponseView (int W, int H);
    void placeUnder (juce::Component& button, const juce::Component& knob);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorUI)
};
