#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A floating window that shows a hosted plug-in's editor. Every open one is listed in
    activePluginWindows; whoever deletes a hosted instance first deletes its windows. */
class PluginWindow : public juce::DocumentWindow
{
public:
    /** Makes a window for one hosted instance; it is not shown until its owner adds it to the desktop. */
    PluginWindow (const juce::String& title, juce::AudioProcessor* shownProcessor);
    ~PluginWindow() override;

    /** Deletes the window. */
    void closeButtonPressed() override;

    /** The hosted instance the window shows. */
    juce::AudioProcessor* getProcessor() const noexcept { return processor; }

    /** Shows the window of an instance's editor, making it when the instance has none open
        yet (one window per instance), and brings it to front. An instance without an editor
        of its own gets juce's generic one. The window deletes itself when closed. Null only
        for a null instance. Message thread. */
    static PluginWindow* getWindowFor (juce::AudioPluginInstance* instance, bool);
    /** Deletes every open window that shows the given instance. */
    static void closeWindowsFor (juce::AudioProcessor* shownProcessor);
    /** Deletes every open window, last first. */
    static void closeAll();

    /** Whether the window shows the generic editor; false for every window made. */
    bool isGeneric = false;

private:
    juce::AudioProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginWindow)
};

/** Every PluginWindow that exists, in the order they were made. Message thread only. */
extern juce::Array<PluginWindow*> activePluginWindows;
