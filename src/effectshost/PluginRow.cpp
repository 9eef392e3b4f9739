/*
 * Each answer is looked up through the slot at call time, so no effect, instance or chain pointer
 * is kept that could go stale when the slot's plug-in changes. A change message only runs the
 * refreshUI hook, which does nothing unless a subclass overrides it.
 */
#include "effectshost/PluginRow.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"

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
    // The null test must come first, since an empty slot has no description to ask.
    if (instance == nullptr || ! instance->getPluginDescription().isInstrument)
    {
        DynamicControl::paint (g);
        return;
    }

    paintStripFace (g);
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
    return effect != nullptr ? effect->host.get() : nullptr;
}

void PluginRow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshUI();
}
