#include "browser/PresetBrowserLayout.h"
#include "framework/InternalPlugin.h"

PresetBrowserLayout::PresetBrowserLayout (InternalPlugin* p) : processor (p)
{
    if (p != nullptr)
        names = p->presetNames;
    list.setModel (this);
    addAndMakeVisible (list);
    setSize (500, 400);
}

PresetBrowserLayout::~PresetBrowserLayout()
{
    list.setModel (nullptr);
}

void PresetBrowserLayout::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (10001));
}

void PresetBrowserLayout::resized() { list.setBounds (getLocalBounds().reduced (10)); }

int PresetBrowserLayout::getNumRows() { return names.size(); }

void PresetBrowserLayout::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll (findColour (10005).withAlpha (0.4f));
    g.setColour (findColour (10006));
    g.drawText (names[row], 6, 0, width - 12, height, juce::Justification::centredLeft, true);
}

void PresetBrowserLayout::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    if (auto* p = processor.get(); p != nullptr && juce::isPositiveAndBelow (row, names.size()))
        p->loadPreset (names[row], false);
}
