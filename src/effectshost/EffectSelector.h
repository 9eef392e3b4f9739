#pragma once

#include "effectshost/PluginReferencer.h"
#include "ui/style/ColorShiftingComponent.h"

/** The chooser strip of an effect panel: the loaded effect's name with an arrow; a press opens
    the plug-in menu for its slot. Message thread only. */
class EffectSelector : public ColorShiftingComponent,
                       public juce::ChangeListener
{
public:
    /** A chooser for a slot (null allowed: it then shows " - "), listening to it. */
    explicit EffectSelector (PluginReferencer* slot);
    ~EffectSelector() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** Any change repaints. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** What the strip reads: " - ", "<load>", "Effect" or the loaded plug-in's name. */
    juce::String getText() const;

private:
    PluginReferencer::Ptr slot;
    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectSelector)
};
