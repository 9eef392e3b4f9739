#include "effectshost/EffectsRack.h"
#include "ui/style/StyleSheet.h"

EffectsRack::EffectsRack (EffectsHost* c) : chain (c)
{
    setName ("Effects Rack");
    setComponentID ("Control5");
    setInterceptsMouseClicks (false, true);
    setWantsKeyboardFocus (false);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    c->addChangeListener (this);
    refreshUI();
    setSize (400, 200);
}

EffectsRack::~EffectsRack()
{
    if (chain != nullptr)
        chain->removeChangeListener (this);
}

void EffectsRack::refreshUI()
{
    if (chain == nullptr)
        return;
    for (int i = numColumns; --i >= 0;)
        if (auto slot = chain->getPluginRef (i))
            slots[(size_t) i] = slot;
    repaint();
}

void EffectsRack::changeListenerCallback (juce::ChangeBroadcaster*) { refreshUI(); }

void EffectsRack::paint (juce::Graphics& g)
{
    refreshColors();
    const float pw = (float) getWidth() / (float) numColumns;
    g.setFont (12.0f);
    for (int i = 0; i < numColumns; ++i)
    {
        const juce::Rectangle<int> column ((int) ((float) i * pw), 0, (int) pw, getHeight());
        g.setColour (findColour (StyleSheet::edgeColourId));
        g.drawRect (column.reduced (2), 1);
        const auto name = slots[(size_t) i] != nullptr ? slots[(size_t) i]->getDescription().name : juce::String();
        g.setColour (findColour (StyleSheet::textColourId));
        g.drawFittedText (name.isNotEmpty() ? name : juce::String ("empty"), column.reduced (4), juce::Justification::centred, 2);
    }
}
