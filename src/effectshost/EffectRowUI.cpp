#include "effectshost/EffectRowUI.h"
#include "effectshost/PluginEffect.h"

EffectRowUI::EffectRowUI (PluginReferencer* slotToShow)
    : PluginRow (slotToShow)
{
    if (auto* effect = slot->getEffect())
        setComponentID ("Effect" + juce::String (effect->getIndex()));
    setSize (20, 150);
    expandedSize.width = defaultWidth;
    baseHueShift = -0.02f;
    saturationMultiplier = 1.0f;
    setOpaque (false);
    setVisible (true);
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    resized();
    slot->addChangeListener (this);
    refreshUI();
}

EffectRowUI::~EffectRowUI() = default;

juce::String EffectRowUI::getTooltip()
{
    return "Effect Control\nAdd an effect here";
}

bool EffectRowUI::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    if (originatingComponent != this || ! hasKeyboardFocus (false) || ! isBareDeleteKey (key))
        return false;

    slot->removePlugin();
    refreshUI();
    return true;
}

void EffectRowUI::refreshUI()
{
    auto* instance = getPlugin();
    setName (instance != nullptr ? instance->getName() : juce::String ("Effect"));
    repaint();
}
