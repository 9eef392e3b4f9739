#pragma once

#include "browser/PropertiesBox.h"
#include "browser/SearchLayout.h"
#include "ui/style/ColorShiftingComponent.h"

class InternalPlugin;

/** The preset browser window's content for one plug-in: its search pane, and a hidden
    properties box that follows the row focused in the pane's table. Opened by the editor frame,
    a loop player's load menu, an effect row and an effect panel, each inside a SettingsWindow on
    a Screen; the window owns it and deletes it, nothing else does. Message thread only. */
class PresetBrowserLayout : public ColorShiftingComponent,
                            private juce::Timer
{
public:
    explicit PresetBrowserLayout (InternalPlugin* plugin);
    ~PresetBrowserLayout() override;

    /** Keeps the browser in front. */
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** The pane fills the browser below a 30 px strip; the properties box and "Load" stay hidden. */
    void resized() override;

    /** The row last handed to the properties box. */
    juce::ValueTree preset { "preset" };
    juce::TextButton loadButton { "Load" };
    SearchLayout searchLayout;
    PropertiesBox propertiesBox;

private:
    /** Hands each new focused row of the pane's table to the properties box. */
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserLayout)
};
