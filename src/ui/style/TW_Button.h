#pragma once

#include "ui/style/ParameterChangeLink.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/ParamLinkableComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>

class MidiParam;
class MySharedData;

/** The on/off control of a parameter: a click toggles it, or holds it at 1 while pressed for a
    momentary parameter; it shows the parameter's icons or its name. Message thread only. */
class TW_Button : public ColorShiftingComponent,
                  public juce::ChangeListener,
                  public juce::SettableTooltipClient,
                  public juce::KeyListener,
                  public ParamLinkableComponent
{
public:
    /** Binds the button to a parameter (not null). */
    explicit TW_Button (MidiParam* param);
    ~TW_Button() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool keyStateChanged (bool, juce::Component*) override { return false; }
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }

    /** Re-reads the glow and colours from the parameter, then repaints. */
    void refreshUI();
    /** The bound parameter; once it has gone, a placeholder "button" that the button owns. */
    MidiParam* getMidiParam();
    /** Square corners for any connected edge, rounded for none. */
    void setConnectedEdges (int flags);

    /** Called after every accepted click. */
    std::function<void()> onClick;
    /** The edges last given to setConnectedEdges. */
    int connectedEdges = 12;

private:
    void endOpenGesture();
    void drawContent (juce::Graphics&, float value);

    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::GlowEffect glow;
    std::unique_ptr<ParameterChangeLink> paramAttachment;
    juce::WeakReference<MidiParam> param;
    std::unique_ptr<MidiParam> placeholder;
    bool gestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TW_Button)
};
