#include "effectshost/PluginRow.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "ui/style/StyleSheet.h"

PluginRow::PluginRow (PluginReferencer* slotToShow)
    : DynamicControl ("Effect"), slot (slotToShow)
{
    jassert (slot != nullptr);
}

PluginRow::~PluginRow()
{
    slot->removeChangeListener (this);
}

juce::AudioPluginInstance* PluginRow::getPlugin() const
{
    auto* effect = slot->getEffect();
    return effect != nullptr ? effect->getPlugin() : nullptr;
}

void PluginRow::paint (juce::Graphics& g)
{
    if (isAnimating())
        return;

    auto* instance = getPlugin();
    if (instance == nullptr || ! instance->getPluginDescription().isInstrument)
    {
        DynamicControl::paint (g);
        return;
    }

    refreshColors();
    const float w = (float) getWidth(), h = (float) getHeight();
    const float hue = w / 15000.0f;
    const auto body = findColour (StyleSheet::widgetColourId);
    const auto edge = findColour (StyleSheet::edgeColourId);
    g.setGradientFill (juce::ColourGradient (body, 0.0f, 0.0f, body.withMultipliedBrightness (0.75f).withRotatedHue (hue), w, 0.0f, false));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setGradientFill (juce::ColourGradient (edge, 0.0f, 0.0f, edge.withRotatedHue (hue), w, 0.0f, false));
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, 4.0f, 1.0f);
}

void PluginRow::resized()
{
    DynamicControl::resized();
}

juce::String PluginRow::getTooltip()
{
    return "Plugin Row";
}

EffectsHost* PluginRow::getEffectsHost()
{
    auto* effect = slot->getEffect();
    return effect != nullptr ? effect->host : nullptr;
}

void PluginRow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshUI();
}
