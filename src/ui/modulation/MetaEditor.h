#pragma once

#include "ui/modulation/AutoModEditor.h"
#include "ui/style/TW_Slider.h"

class MetaAutomator;

/** The meta modulator's editor: one knob on "Meta", centred. Message thread only. */
class MetaEditor : public AutoModEditor
{
public:
    explicit MetaEditor (MetaAutomator* meta);
    void resized() override;

    TW_Slider metaSlider;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetaEditor)
};
