#pragma once

#include "framework/MySharedData.h"
#include "ui/frame/PadDetailsRow.h"
#include "ui/looper/LoopSpaceDisplay.h"
#include "ui/looper/SamplerPad.h"
#include "ui/looper/VarnControlPanel.h"
#include "ui/style/AudioLevelIndicator.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/ShowingWatcher.h"

class VarnockProcessor;

/** The looper's own editor: the loop carousel at the top left, one pad per loop player over
    its lower edge, the looper's control panel on the right and the focused player's details
    row across the bottom third. It keeps one pad per player, in player order, re-pointing pads
    on every change message of the processor. It also makes the five items that the editor
    frame shows in its header row (component ids "in", "inMeter", "out", "outMeter",
    "headerDisplay"); it owns them wherever they are shown. Message thread only. */
class Varnock_Editor : public ColorShiftingComponent,
                       public juce::Slider::Listener,
                       public juce::Button::Listener,
                       public juce::Value::Listener,
                       public juce::ComboBox::Listener,
                       public juce::ChangeListener
{
public:
    /** Builds the editor for the processor, which outlives it, at 750 x 550. */
    explicit Varnock_Editor (VarnockProcessor* processor);
    ~Varnock_Editor() override;

    /** Opaque black. */
    void paint (juce::Graphics&) override;
    /** Display two thirds wide and high, panel beside it, pads over its lower edge, the details
        row across the bottom third. */
    void resized() override;
    void sliderValueChanged (juce::Slider*) override {}
    void buttonClicked (juce::Button*) override {}
    void comboBoxChanged (juce::ComboBox*) override {}
    void valueChanged (juce::Value&) override {}
    /** Brings the pads in step with the players, has the details row follow the focus (or
        empties it when its chain has gone) and lays out again. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    int getNumPads() const noexcept { return pads.size(); }
    SamplerPad* getPad (int index) const noexcept { return pads[index]; }
    LoopSpaceDisplay& getLoopSpaceDisplay() noexcept { return *loopSpaceDisplay; }
    PadDetailsRow& getDetailsRow() noexcept { return *detailsRow; }
    VarnControlPanel& getControlPanel() noexcept { return *controlPanel; }

    /** Pads are this many pixels square, in a row from 4 px inside the display's lower-left corner. */
    static constexpr int padSize = 30;

private:
    /** The header row's readout: which loop has the focus, out of how many. */
    class HeaderDisplay : public juce::Component,
                          private DisplayTimer
    {
    public:
        explicit HeaderDisplay (VarnockProcessor& p);
        void paint (juce::Graphics&) override;

    private:
        void timerCallback() override;
        VarnockProcessor& processor;
        juce::String text;
        ShowingWatcher showing { *this };
    };

    SamplePlayer* fetchPlayer (int index) const;
    void addPad (int index);
    void buildHeaderItems();

    VarnockProcessor* processor;
    juce::SharedResourcePointer<MySharedData> sharedData;
    std::unique_ptr<LoopSpaceDisplay> loopSpaceDisplay;
    std::unique_ptr<PadDetailsRow> detailsRow;
    std::unique_ptr<VarnControlPanel> controlPanel;
    juce::OwnedArray<SamplerPad> pads;

    // Shown by the frame header; the frame lets go of them before this editor goes.
    juce::Label inLabel { "in", "in" }, outLabel { "out", "out" };
    std::unique_ptr<AudioLevelIndicator> inMeter, outMeter;
    std::unique_ptr<HeaderDisplay> headerDisplay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Varnock_Editor)
};
