#pragma once

#include "effects/dynamics/LimiterControl.h"
#include "effects/eq/ParaFreqGraph.h"
#include "ui/style/AudioLevelIndicator.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/TW_ComboBox.h"
#include "ui/style/TW_IconComboBox.h"
#include "ui/style/TW_Slider.h"

class LumethEQAP;

/** The parametric equaliser's editor: the response graph, a band selector and the focused
    band's panel along the bottom, and a side column with "Mix", the output meter carrying
    "Post Gain" and the output limiter strip, wide or narrow by its toggle. Graph, selector and
    panel all follow the equaliser's one focused band: every change message of the equaliser or
    the graph brings them in step. Below 800 x 400 only the graph shows. Message thread only. */
class LumethEditor : public ColorShiftingComponent,
                     public juce::ChangeListener
{
public:
    /** The controls of the equaliser's focused band in one row: switch, type, slope, the
        frequency, gain and Q knobs, channel buttons and remove. Showing a band never writes it;
        only the user's choices do. Also placed by the compressor's detector view. */
    class FilterBandControls : public ColorShiftingComponent,
                               public juce::ChangeListener
    {
    public:
        /** Controls of the equaliser, which outlives them. */
        explicit FilterBandControls (LumethEQAP* equaliser);
        ~FilterBandControls() override;

        /** Rebinds and recolours the controls for the focused band, without notification. */
        void refreshUI();
        void paint (juce::Graphics& g) override;
        void resized() override;
        /** The owner refreshes the panel; the equaliser's own messages are ignored. */
        void changeListenerCallback (juce::ChangeBroadcaster*) override {}

        /** The user's choices, each on the focused band (nothing without one). */
        void enableChanged();
        void removeBand();
        void typeChanged();
        void slopeChanged();

        LumethEQAP* eq;
        TW_Slider freqKnob, gainKnob, qKnob;
        juce::DrawableButton enableButton { "enable", juce::DrawableButton::ImageOnButtonBackground };
        TW_ComboBox orderBox { "order" };
        TW_IconComboBox typeBox { {} };
        juce::TextButton leftButton { "L" }, rightButton { "R" }, removeButton { "X" };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterBandControls)
    };

    /** The band selector: shows the focused band's number in its colour and lists every band,
        with its type icon, in a menu; picking one not in use places it. */
    class FilterSelectorCombo : public TW_ComboBox
    {
    public:
        FilterSelectorCombo (const juce::String& name, LumethEQAP* equaliser);
        ~FilterSelectorCombo() override;

        void paint (juce::Graphics& g) override;
        void showPopup() override;
        /** Focuses band i, placing it first when it is not in use; the focused band does nothing. */
        void selectBand (int i);
        /** The menu's items: one per band, id = index + 1. */
        juce::PopupMenu buildMenu();

        LumethEQAP* eq;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterSelectorCombo)
    };

    /** An editor of the equaliser, which outlives it; 800 x 400. */
    explicit LumethEditor (LumethEQAP* equaliser);
    ~LumethEditor() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    /** From the equaliser or the graph: everything follows the focused band. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    LumethEQAP* eq;
    ParaFreqGraph graph;
    TW_Slider mixKnob;
    FilterSelectorCombo selector;
    LimiterControl limiterStrip;
    FilterBandControls bandPanel;
    AudioLevelIndicator outputMeter;
    juce::TextButton sideToggle { ">>" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LumethEditor)
};

/** The band menu's result: 0 selects nothing, n selects band n - 1; the menu mark is cleared. */
void myMenuCallback (int result, LumethEditor::FilterSelectorCombo* selector);
