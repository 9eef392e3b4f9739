#pragma once

#include "ui/style/ColorShiftingComponent.h"

class InternalPlugin;

/** The "save preset" panel of a plug-in, its name field pre-filled from the current preset.
    Message thread only. */
class PresetSavePanel : public ColorShiftingComponent
{
public:
    explicit PresetSavePanel (InternalPlugin* processor);
    ~PresetSavePanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TextEditor nameEditor;

private:
    InternalPlugin* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSavePanel)
};
