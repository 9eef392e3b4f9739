#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A pop-up menu entry that shows a vector icon and, optionally, a text. Message thread only. */
class CustomMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    /** Copies the icon; a non-zero `ticked` marks the entry as the current choice. */
    CustomMenuItem (juce::DrawablePath* icon, juce::String text, int ticked);
    ~CustomMenuItem() override;

    void paint (juce::Graphics&) override;
    /** 25 high; 100 wide, or wider when the text needs it. */
    void getIdealSize (int& width, int& height) override;
    /** Space kept between the text's end and the entry's right edge. */
    static constexpr int rightMargin = 12;

    juce::DrawablePath icon;
    juce::String text;
    bool ticked = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomMenuItem)
};
