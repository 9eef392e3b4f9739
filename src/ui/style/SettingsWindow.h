#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A floating window that shows a settings panel. Every open one is listed in
    activeSettingsWindows, so the product can take them off the desktop when it goes. */
class SettingsWindow : public juce::DocumentWindow
{
public:
    /** Makes a window with a title; it is not shown until its owner adds it to the desktop. */
    explicit SettingsWindow (const juce::String& title);
    ~SettingsWindow() override;

    /** Deletes the window. */
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};

/** Every SettingsWindow that exists, in the order they were made. Message thread only. */
extern juce::Array<SettingsWindow*> activeSettingsWindows;
