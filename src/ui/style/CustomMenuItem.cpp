/*
 * Measures and draws one menu entry: a square icon with the text beside it, or the icon alone,
 * stretched over the entry, when the text is empty. The highlight and tick backgrounds are painted
 * first so that they stay beneath both.
 */
#include "ui/style/CustomMenuItem.h"

CustomMenuItem::CustomMenuItem (juce::DrawablePath* source, juce::String itemText, int isTicked)
    : text (std::move (itemText)), ticked (isTicked != 0)
{
    if (source != nullptr)
    {
        icon.setPath (source->getPath());
        icon.setStrokeFill (source->getStrokeFill());
        icon.setFill (source->getFill());
    }
    // Set for every entry, since the source's own stroke width is not taken over.
    icon.setStrokeThickness (1.0f);
}

CustomMenuItem::~CustomMenuItem() = default;

void CustomMenuItem::getIdealSize (int& width, int& height)
{
    height = 25;
    // The text starts one row height in; a long one widens the entry so that it keeps a
    // margin from the menu's right border instead of running into it.
    width = 100;
    // A text 80 pixels wide gives 25 + 80 + 12 = 117; one of up to 63 pixels stays at 100.
    if (text.isNotEmpty())
        width = juce::jmax (width, height + juce::Font().getStringWidth (text) + rightMargin);
}

void CustomMenuItem::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const juce::Rectangle<float> back (2.0f, 2.0f, (float) (w - 4), (float) (h - 4));
    if (isMouseOverOrDragging (true) || isItemHighlighted())
    {
        g.setColour (findColour (10002).withAlpha ((juce::uint8) 0x80));
        g.fillRect (back);
    }
    // Painted over the highlight at half opacity, so a ticked entry under the mouse shows a blend
    // of the two.
    if (ticked)
    {
        g.setColour (findColour (10002).withRotatedHue (0.15f).withAlpha ((juce::uint8) 0x80));
        g.fillRect (back);
    }

    if (text.isNotEmpty())
    {
        const auto side = (float) juce::jmax (0, h - 12);
        icon.drawWithin (g, { 6.0f, 6.0f, side, side }, juce::RectanglePlacement::xMid, 1.0f);
        g.setColour (findColour (10006));
        g.drawText (text, h, 0, w - h, h, juce::Justification::left, true);
    }
    else
        icon.drawWithin (g, { 10.0f, 3.0f, (float) juce::jmax (0, w - 20), (float) juce::jmax (0, h - 6) }, juce::RectanglePlacement::stretchToFit, 1.0f);
}
