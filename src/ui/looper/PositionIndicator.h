#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class SamplePlayer;

/** One numbered cue marker of a waveform viewer: shows cue `index` of the player, moves it when
    dragged and empties it on Backspace or Delete. Its parent is the viewer, whose window maps
    the marker's place to the clip. Message thread only. */
class PositionIndicator : public juce::Component,
                          public juce::KeyListener
{
public:
    PositionIndicator() = default;
    ~PositionIndicator() override = default;

    /** Places the marker for the shown window (start, length) and shows it, or hides it while
        its cue is empty, outside the window or the player records. */
    void checkLocation (float start, float length);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** Backspace or Delete without a modifier empties the cue; the key is never consumed. */
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;

    juce::WeakReference<SamplePlayer> player;
    bool selected = false;
    /** Called on every press on the marker. */
    std::function<void()> onSelect;
    int index = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PositionIndicator)
};
