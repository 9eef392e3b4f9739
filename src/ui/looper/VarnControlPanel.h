#pragma once

#include "framework/MySharedData.h"
#include "ui/style/AudioLevelIndicator.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/ShowingWatcher.h"
#include "ui/style/TW_Button.h"
#include "ui/style/TW_Slider.h"

class VarnockProcessor;

/** The looper's side panel: master sync, the new-loop and selected-loop buttons, the speed,
    pitch, tempo and stack-decay knobs, resync and sync-loop, the thru and loops meters, the
    section headings and a "bpm" readout. Controls bind to the processor's parameters by
    index. Message thread only. */
class VarnControlPanel : public ColorShiftingComponent,
                         public DisplayTimer
{
public:
    /** The processor outlives the panel. */
    explicit VarnControlPanel (VarnockProcessor* processor);
    ~VarnControlPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Follows the tempo the last block published (120 without one); repaints when it changed. */
    void timerCallback() override;

    /** The readout text for a tempo: "bpm " and its integer part. */
    static juce::String tempoText (float bpm);

    VarnockProcessor* processor;
    std::unique_ptr<TW_Button> recNewButton, stackNewButton, addNewButton, recCurrentButton, playCurrentButton,
        stopCurrentButton, stackCurrentButton, clearCurrentButton, resyncButton, syncLoopButton, masterSyncButton;
    std::unique_ptr<TW_Slider> playSpeedSlider, tempoSlider, pitchSlider, stackDecaySlider;
    std::unique_ptr<AudioLevelIndicator> thruMeter, loopsMeter;
    /** The tempo last shown; -1 until the first tick. */
    float currentBpm = -1.0f;

private:
    MidiParam* paramAt (int index) const;
    std::unique_ptr<TW_Button> makeButton (int index, int edges, const juce::String& tooltip);
    std::unique_ptr<TW_Slider> makeSlider (int index);
    void paintHeading (juce::Graphics& g, const juce::String& text, int top, float x0, float tw, int verticalRule) const;

    juce::SharedResourcePointer<MySharedData> sharedData;

    /** Timer repaints are skipped while nobody can see them; the paint that shows the view again draws its state. */
    ShowingWatcher showing { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VarnControlPanel)
};
