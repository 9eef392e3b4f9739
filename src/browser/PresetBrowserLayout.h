#pragma once

#include "ui/style/ColorShiftingComponent.h"

class InternalPlugin;

/** The preset browser of a plug-in: for now the list of its preset names; a double click loads
    one. Search, properties, image and user panes come with the browser work. Message thread only. */
class PresetBrowserLayout : public ColorShiftingComponent,
                            private juce::ListBoxModel
{
public:
    explicit PresetBrowserLayout (InternalPlugin* processor);
    ~PresetBrowserLayout() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ListBox list;
    juce::StringArray names;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    juce::WeakReference<InternalPlugin> processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserLayout)
};
