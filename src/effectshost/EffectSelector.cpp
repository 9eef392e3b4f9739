/*
 * Draws the chooser strip of one slot and opens the plug-in menu when it is pressed. No text is
 * stored: each change message from the slot causes a repaint, and paint asks getText for the
 * current state. The slot may be null, which the constructor, destructor and getText allow for.
 */
#include "effectshost/EffectSelector.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginMenu.h"
#include "ui/style/StyleSheet.h"

EffectSelector::EffectSelector (PluginReferencer* s) : slot (s)
{
    if (slot != nullptr)
        slot->addChangeListener (this);
}

EffectSelector::~EffectSelector()
{
    // The slot is reference-counted and may outlive this strip, so it must not keep a listener
    // that is gone.
    if (slot != nullptr)
        slot->removeChangeListener (this);
}

void EffectSelector::changeListenerCallback (juce::ChangeBroadcaster*) { repaint(); }

void EffectSelector::mouseDown (const juce::MouseEvent&)
{
    PluginMenu::show (slot.get(), this);
}

juce::String EffectSelector::getText() const
{
    if (slot == nullptr)
        return " - ";
    auto* effect = slot->getEffect();
    if (effect == nullptr)
        return "<load>";
    auto* instance = effect->getPlugin();
    return instance != nullptr ? instance->getName() : juce::String ("Effect");
}

void EffectSelector::paint (juce::Graphics& g)
{
    refreshColors();
    const int w = getWidth(), h = getHeight();
    g.setColour (findColour (StyleSheet::backgroundColourId));
    g.fillRect (1, 1, juce::jmax (0, w - 2), juce::jmax (0, h - 2));

    const auto text = getText();
    // The width stops h short of the right edge, which leaves a square for the arrow.
    const juce::Rectangle<int> area (3, 2, w - h, h - 4);
    g.setColour (findColour (StyleSheet::textColourId));
    if (slot == nullptr || slot->getEffect() == nullptr)
    {
        g.setFont (juce::Font ((float) (h - 3)));
        g.drawText (text, area, juce::Justification::centredLeft, false);
    }
    else
    {
        g.setFont (juce::Font (12.0f, juce::Font::italic));
        // The placeholder is drawn as it is, while a plug-in's name may be squeezed to half its
        // width to fit on one line.
        if (text == "Effect")
            g.drawText (text, area, juce::Justification::centredLeft, false);
        else
            g.drawFittedText (text, area, juce::Justification::centredLeft, 1, 0.5f);
    }

    // The arrow points down in a square at the right end. For 100 x 20, q is 20 and o is 80, which
    // puts the tip at (90, 13) and the upper edge at y 9 from x 86 to 94.
    const float q = (float) juce::jmin (w, h), o = (float) w - q;
    juce::Path arrow;
    arrow.addTriangle (o + 0.5f * q, 0.65f * q, o + 0.7f * q, 0.45f * q, o + 0.3f * q, 0.45f * q);
    g.setColour (findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) (isEnabled() ? 38 : 11)));
    g.fillPath (arrow);
}
