#pragma once

#include "parameters/ParameterAutomator.h"
#include "ui/style/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor of an empty modulator slot: five tiles, one per kind. A tile only marks the slot
    (kind and typeChanged); the next rebuild of the panel or the toolbar replaces it through
    InternalPlugin::setMod. Message thread only. */
class BlankAutoEditor : public ColorShiftingComponent
{
public:
    explicit BlankAutoEditor (AutoMod::Ptr mod);
    ~BlankAutoEditor() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** One kind's tile: its name in capitals over its icon. */
    class AutoTypeSelect : public juce::TextButton
    {
    public:
        AutoTypeSelect (const juce::String& name, int kind);
        void paint (juce::Graphics&) override;

        const int kind;
        juce::DrawablePath icon;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoTypeSelect)
    };

    AutoMod::Ptr mod;
    juce::OwnedArray<AutoTypeSelect> tiles;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlankAutoEditor)
};
