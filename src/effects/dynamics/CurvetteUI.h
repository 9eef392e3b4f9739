#pragma once

#include "effects/dynamics/CurveGraph.h"
#include "effects/dynamics/HistoryGraph.h"
#include "effects/dynamics/LimiterControl.h"
#include "ui/style/AudioLevelIndicator.h"
#include "ui/style/TW_Button.h"
#include "ui/style/TW_Slider.h"

class CurvetteAP;

/** Curvette's editor, 700 x 450: the spectrum strip with the crossovers on top, the level history
    filling the main area with the curve graph laid over its level band, a column of meters,
    auto switches, mix knob and limiter strip on the right, the audition button, and two floating
    panels, "Controls" and "Morph". Smaller windows get the compact layout: the history and the
    curve alone.

    Every control writes the effect; refreshUI derives every state from the effect, on each of
    its change messages. Message thread only. */
class CurvetteUI : public ColorShiftingComponent,
                   public juce::ChangeListener
{
public:
    /** The spectrum strip: the input's mel spectrum as coloured light, a frequency grid and the
        band between the crossovers, whose edges (or inside, both) are dragged. */
    class FFTBand : public SyncRepaintComponent
    {
    public:
        explicit FFTBand (CurvetteAP* effectToShow);
        ~FFTBand() override;
        void mouseMove (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        /** A new spectrum, moved crossovers, or the pointer on the band. */
        bool frameChanged() override;
        void paint (juce::Graphics& g) override;
        void resized() override;
        /** One grid line at a frequency; a bold one with its label. */
        void paint_line_at (juce::Graphics& g, float frequencyHz, bool bold);

        juce::Array<float> spectrum;
        CurvetteAP* processor;
        float dragStartLo = 0.0f, dragStartHi = 1.0f;
        std::pair<float, float> shownCrossovers { -1.0f, -1.0f };
    };

    /** The floating "Morph" panel: morphing on or off, the bank that the curve graph edits, and
        the "Morph" knob. Tells its listeners when the user picks a bank. */
    class MorphContainer : public ColorShiftingComponent,
                           public juce::ChangeBroadcaster
    {
    public:
        explicit MorphContainer (CurvetteAP* effectToShow);
        ~MorphContainer() override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;
        /** 0 when "A" is on, else 1. */
        int getSelectedBank() const;
        /** Sets the power button, "Morph"'s enabled flag and the controls' enablement. */
        void showMorphEnabled (bool enabled);

        CurvetteAP* processor;
        juce::ComponentDragger dragger;
        TW_Slider morphKnob;
        juce::TextButton bankAButton { "A" }, bankBButton { "B" };
        juce::DrawableButton powerButton { "enabled", juce::DrawableButton::ImageOnButtonBackground };

    private:
        void pickBank (bool bankB);
    };

    /** The floating "Controls" panel: "Drive", "Attack", "Release" and "Smooth". */
    class ControlContainer : public ColorShiftingComponent
    {
    public:
        explicit ControlContainer (CurvetteAP* effectToShow);
        ~ControlContainer() override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        void resized() override;

        juce::ComponentDragger dragger;
        TW_Slider driveKnob, attackKnob, releaseKnob, smoothKnob;
    };

    /** Called only by CurvetteAP::createNativeUI. */
    explicit CurvetteUI (CurvetteAP* processor);
    ~CurvetteUI() override;

    /** Brings every control in line with the effect, then lays out and repaints. */
    void refreshUI();
    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    static constexpr int fullWidth = 700, fullHeight = 450;

    CurvetteAP* processor;
    TW_Slider mixKnob;
    CurveGraph curveGraph;
    HistoryGraph historyGraph;
    AudioLevelIndicator inMeter, outMeter;
    TW_Button autoReleaseButton, autoMakeupButton;
    juce::DrawableButton auditionButton { "audition", juce::DrawableButton::ImageOnButtonBackground };
    LimiterControl limiterControl;
    ControlContainer controls;
    MorphContainer morph;
    FFTBand band;

private:
    void layOutFull (int W, int H);
    void layOutCompact (int W, int H);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurvetteUI)
};
