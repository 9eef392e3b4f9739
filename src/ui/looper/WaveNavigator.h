#pragma once

#include "ui/style/ColorShiftingComponent.h"

#include <juce_audio_utils/juce_audio_utils.h>

class SamplePlayer;

/** The overview strip of a long clip: the whole file as a thumbnail and the window of it that
    the waveform viewer shows. Dragging centres the window on the pointer and zooms it with
    vertical movement; every change is broadcast to the viewer. Message thread only. */
class WaveNavigator : public ColorShiftingComponent,
                      public juce::ChangeListener,
                      public juce::ChangeBroadcaster,
                      private juce::Timer,
                      public juce::FileDragAndDropTarget
{
public:
    /** A strip for the player (null allowed: it then draws only its background). */
    explicit WaveNavigator (SamplePlayer* player);
    ~WaveNavigator() override;

    /** Shows a file; a missing file, a folder or the file already shown changes nothing. */
    void setFile (const juce::File& file);

    /** The thumbnail moved on: follows the player's clip file, then repaints. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    /** Loads the first dropped file into the player, as a drop on the viewer does. */
    void filesDropped (const juce::StringArray& files, int, int) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void paint (juce::Graphics&) override;
    void resized() override {}
    void visibilityChanged() override;

    /** The shown window as fractions of the clip: start and length. */
    double viewStart = 0.0, viewLength = 1.0;

    /** The narrowest window, as a fraction of the clip. */
    static constexpr double minLength = 0.05;

private:
    void timerCallback() override;
    bool clipLoaded() const;

    juce::String filePath;
    juce::AudioFormatManager formatManager;
    juce::WeakReference<SamplePlayer> player;
    juce::AudioThumbnailCache thumbnailCache { 10 };
    double dragStartStart = 0.0, dragStartLength = 0.1;
    std::unique_ptr<juce::AudioThumbnail> thumbnail;
    double startTime = 0.0, endTime = 0.0;
    /** The window the timer last saw; a drag moves it, the timer draws it. */
    std::pair<double, double> shownWindow { 0.0, 1.0 };
    juce::DrawableRectangle overlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveNavigator)
};
