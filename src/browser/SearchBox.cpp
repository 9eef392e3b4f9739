/*
 * Wraps an editable label so that an emptied text turns back into the placeholder. Presses prepare
 * the text before the label opens its editor, and paint chooses between the search icon and the
 * clearing X from the text alone.
 */
#include "browser/SearchBox.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

SearchBox::SearchBox() : juce::Label ("search", "search")
{
    setJustificationType (juce::Justification::centred);
    // One click opens the editor, and losing the focus keeps what was typed.
    setEditable (true, false, false);
    setColour (juce::Label::textColourId, findColour (StyleSheet::textColourId));
    setText (placeholder, juce::dontSendNotification);
}

bool SearchBox::showsPlaceholder (const juce::String& text)
{
    // The trim makes the single space left by mouseDown count as no text.
    return text.containsIgnoreCase ("Search") || text.trim().isEmpty();
}

void SearchBox::mouseDown (const juce::MouseEvent& e)
{
    if (getText() == placeholder)
        setText (" ", juce::dontSendNotification);
    // In a field 200 wide and 24 high the clearing square begins beyond x = 176, where paint draws
    // its X.
    if (e.x > getWidth() - getHeight())
        setText ({}, juce::sendNotificationSync);
    juce::Label::mouseDown (e);
}

void SearchBox::textWasChanged()
{
    // setText calls this method again, but with a text that is not empty, so it goes no deeper.
    if (getText().isEmpty())
        setText (placeholder, juce::sendNotificationSync);
}

void SearchBox::editorShown (juce::TextEditor* shownEditor)
{
    shownEditor->setColour (juce::TextEditor::backgroundColourId, findColour (StyleSheet::backgroundColourId));
    shownEditor->setColour (juce::TextEditor::textColourId, findColour (juce::TextEditor::textColourId));
}

void SearchBox::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // editorShown reads this colour back for the editor's text.
    setColour (juce::TextEditor::textColourId, findColour (StyleSheet::textColourId));
    const auto c = findColour (StyleSheet::backgroundColourId).withBrightness (0.8f);

    g.setColour (findColour (StyleSheet::shadowColourId));
    g.fillRect (1, 1, w - 2, h - 2);

    g.setColour (c);
    if (! isBeingEdited())
        g.setFont (getFont());
    const juce::Rectangle<int> textArea (4, 2, w - 8, h - 4);
    if (showsPlaceholder (getText()))
    {
        if (auto* style = StyleSheet::getDefault(); style != nullptr && h > 10)
        {
            auto icon = style->searchIcon.getPath();
            // The height test above keeps the icon's side positive; at a height of 24 it is 14.
            const auto side = (float) (h - 10);
            icon.applyTransform (icon.getTransformToScaleToFit ({ (float) w - 5.0f - side, 5.0f, side, side }, true));
            g.strokePath (icon, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        }
        g.drawText ("Search", textArea, juce::Justification::centredLeft, false);
    }
    else
    {
        g.drawText (getText(), textArea, juce::Justification::centredLeft, false);
        g.setColour (juce::Colours::darkred.interpolatedWith (juce::Colours::darkgrey, 0.66f));
        g.setFont (juce::Font ((float) (h - 4)));
        g.drawText ("X", juce::Rectangle<int> (w - h, 0, h, h), juce::Justification::centred, false);
    }
    paintBorder (g, this);
}
