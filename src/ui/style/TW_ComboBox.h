#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A themed combo box that keeps its given name as a caption an owner may show. Message thread only. */
class TW_ComboBox : public juce::ComboBox
{
public:
    explicit TW_ComboBox (juce::String name);
    ~TW_ComboBox() override;

    /** Colours set on the box reach its own label and button. */
    void colourChanged() override;

    /** The caption: the name given at construction; hidden and not a child until an owner adds it. */
    juce::Label nameLabel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TW_ComboBox)
};
