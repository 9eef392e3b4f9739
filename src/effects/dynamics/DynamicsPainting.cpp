/*
 * Stateless drawing helpers for the dynamics editors: a section header coloured from the
 * component's style, and a level grid whose line positions come from the caller's own mapping.
 */
#include "effects/dynamics/DynamicsPainting.h"
#include "ui/style/StyleSheet.h"

void paintHeader2 (juce::Graphics& g, juce::Component* component, const juce::String& text, juce::Rectangle<float> area)
{
    if (component == nullptr)
        return;

    // A radial gradient: its second point is the top left corner, so the radius is half the width,
    // 100 px for an area 200 wide.
    g.setGradientFill (juce::ColourGradient (component->findColour (StyleSheet::outlineColourId), area.getCentreX(), area.getY(),
                                             component->findColour (StyleSheet::widgetColourId), area.getX(), area.getY(), true));
    g.fillRect (area);

    g.setColour (component->findColour (StyleSheet::secondTextColourId));
    g.setFont (juce::Font (10.0f, juce::Font::italic));
    g.drawText (text.toUpperCase(), juce::Rectangle<int> ((int) area.getX(), (int) area.getY(), (int) area.getWidth(), (int) area.getHeight()),
                juce::Justification::centred, true);

    g.setColour (component->findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 0x80));
    g.drawLine (area.getX(), area.getBottom(), area.getRight(), area.getBottom());
}

void paintLevelGrid (juce::Graphics& g, juce::Colour colour, float x0, float x1, const std::function<float (float)>& yOfLevel)
{
    for (int mark : { 0, 1, 3, 6, 9, 12, 18, 24, 36, 48, 60 })
    {
        const bool bright = ! (mark == 9 || mark == 18 || mark == 36 || mark == 60);
        // Marks count dB downwards, so 6 asks for the y of -6 dB. yOfLevel must hold a function,
        // as calling an empty std::function throws.
        const float y = yOfLevel ((float) -mark);
        g.setColour (colour.withAlpha ((juce::uint8) (bright ? 51 : 26)));
        g.drawLine (x0, y, x1, y, 1.0f);
    }
}
