#pragma once

#include "ui/style/ColorShiftingComponent.h"

#include <functional>

/** A selector that shows its chosen icon and offers all of them in a pop-up of pictures.
    Listeners read selectedIndex after its change message. Message thread only. */
class TW_IconComboBox : public ColorShiftingComponent,
                        public juce::ChangeBroadcaster
{
public:
    explicit TW_IconComboBox (juce::String name);
    ~TW_IconComboBox() override;

    /** Appends a copy of the icon; `id` is kept for the owner. Does not repaint. */
    void addIconItem (juce::DrawablePath& icon, int id);
    /** The pop-up's result: a new pick (1-based) selects it and tells the owner; the current one or 0 does nothing. */
    static void myMenuCallback (int result, TW_IconComboBox* box);
    /** How every drop-down box of the style opens its list: under the box, at least as wide,
        in one column, with rows as high as the box (12 to 24 px). Message thread. */
    static juce::PopupMenu::Options dropDownOptions (juce::Component& box);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** Never taller than half the width. */
    void resized() override;
    void colourChanged() override {}

    int selectedIndex = 0;
    juce::OwnedArray<juce::DrawablePath> icons;
    juce::Array<int> ids;
    /** Run when the user picks a different item. */
    std::function<void()> onChange;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TW_IconComboBox)
};
