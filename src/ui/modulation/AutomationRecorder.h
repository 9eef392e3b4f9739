#pragma once

#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/TW_Slider.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** The recorder strip of the modulation toolbar: "Rec" arms the plug-in's automation recording
    (the plug-in then turns each touched parameter's moves into a step sequence), "X" removes the
    sequences it recorded, and "Len" and "sync" set the length and sync of new recordings.

    Recording is the plug-in's state: the strip only switches it and never reads it back, so a
    new strip shows "Rec" off while the plug-in still records. Message thread only. */
class AutomationRecorder : public ColorShiftingComponent,
                           public juce::ChangeListener
{
public:
    explicit AutomationRecorder (InternalPlugin* plugin);
    ~AutomationRecorder() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    /** Switches recording on, or off: off ends every recording sequencer, which keeps its steps. */
    void setRecording (bool shouldRecord);

    /** Removes every sequencer the recorder made and nobody has edited since, last first; an
        only modulator becomes an empty slot. */
    void clearRecorded();

    /** The record toggle, with a ring that turns once per four quarter notes of the first step
        sequencer's transport: grey while idle, orange while recording. */
    class RecButton : public juce::DrawableButton,
                      public DisplayTimer
    {
    public:
        explicit RecButton (InternalPlugin* plugin);
        ~RecButton() override;

        void paint (juce::Graphics&) override;
        /** Repaints when the ring or its colour would change. */
        void timerCallback() override;

        /** The ring's fraction of a turn (signed), or nothing without a step sequencer. */
        std::optional<double> getRingFraction() const;

    private:
        InternalPlugin* plugin;
        std::pair<std::optional<double>, bool> shownRing;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecButton)
    };

    InternalPlugin* plugin;
    juce::TextButton clearButton { "X" };
    TW_Slider lengthSlider;
    TW_Slider syncSlider;
    /** Opens the modulation panel of the frame around; given no place in the strip. */
    juce::DrawableButton viewButton { "view", juce::DrawableButton::ImageOnButtonBackground };
    RecButton recButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationRecorder)
};
