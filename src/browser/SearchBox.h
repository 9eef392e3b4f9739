#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The search pane's one-line search field. With no search text it holds the placeholder
    "search" and shows a search icon and "Search"; with a text it shows the text and an "X" in the
    square at its right end that clears it. Clearing always ends with the placeholder and a
    notification, which the pane reads as an empty search. Message thread only. */
class SearchBox : public juce::Label
{
public:
    SearchBox();

    /** A press on the placeholder turns it into " " silently (so the editor starts blank); a
        press on the right-hand square clears the text with a notification. */
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** An empty text becomes the placeholder again, with a notification. */
    void textWasChanged() override;
    void editorShown (juce::TextEditor*) override;

    /** Whether a text is drawn as the icon and "Search" instead of itself. */
    static bool showsPlaceholder (const juce::String& text);

    const juce::String placeholder { "search" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchBox)
};
