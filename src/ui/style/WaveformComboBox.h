#pragma once

#include "parameters/WaveGenerator.h"
#include "ui/style/TW_IconComboBox.h"

/** The wave-shape chooser: pictures of the six wave types, drawn from the tables of a preview
    generator of its own and redrawn whenever that generator finishes a render. The position of
    the chosen picture is the wave type. Message thread only. */
class WaveformComboBox : public TW_IconComboBox,
                         private juce::ChangeListener
{
public:
    WaveformComboBox();
    ~WaveformComboBox() override;

    /** Never taller than half the width; draws the pictures on the first real size. */
    void resized() override;
    /** Rebuilds the six pictures; nothing while the box has no area. */
    void redrawIcons();

    /** The preview generator whose tables the pictures show. */
    WaveGenerator generator;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformComboBox)
};
