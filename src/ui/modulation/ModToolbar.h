#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** The modulation toolbar row of the editor frame. For now it holds the automation recorder's
    record toggle, always on top, and a button that opens the modulation panel; the modulator
    tiles come with the modulation editors. Message thread only. */
class ModToolbar : public juce::Component,
                   public juce::ChangeListener,
                   public juce::Timer
{
public:
    explicit ModToolbar (InternalPlugin* processor);
    ~ModToolbar() override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refreshUI(); }
    void timerCallback() override;

    /** Re-reads the record state from the plug-in. */
    void refreshUI();

    /** The automation recorder's record button: its toggle state is the plug-in's
        automation-recording flag. */
    juce::TextButton recordButton { "Rec" };
    juce::TextButton modsButton { "Mods" };

private:
    juce::WeakReference<InternalPlugin> processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModToolbar)
};
