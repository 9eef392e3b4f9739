#include "library/PresetSavePanel.h"
#include "framework/InternalPlugin.h"

PresetSavePanel::PresetSavePanel (InternalPlugin* p) : processor (p)
{
    if (processor != nullptr)
        nameEditor.setText (processor->getCurrentPresetName(), false);
    addAndMakeVisible (nameEditor);
    setSize (400, 200);
}

PresetSavePanel::~PresetSavePanel() = default;

void PresetSavePanel::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (10001));
    g.setColour (findColour (10006));
    g.drawText ("Preset name", 10, 10, getWidth() - 20, 20, juce::Justification::centredLeft, true);
}

void PresetSavePanel::resized()
{
    nameEditor.setBounds (10, 34, getWidth() - 20, 24);
}
