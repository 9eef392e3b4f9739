#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** The modulation panel of one control parameter of a plug-in. For now it names the parameter
    and the selected modulator; the modulator editors come with the modulation work.
    Message thread only. */
class AutoModLayout : public juce::Component
{
public:
    AutoModLayout (InternalPlugin* processor, int paramIndex);
    ~AutoModLayout() override;

    void paint (juce::Graphics&) override;

    /** Re-binds to the selected modulator, taken modulo the plug-in's modulator count; does
        nothing while the plug-in loads or saves. */
    void refreshUI();

    int paramIndex = 0;
    int selectedMod = 0;

private:
    juce::WeakReference<InternalPlugin> processor;
    juce::String paramName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoModLayout)
};
