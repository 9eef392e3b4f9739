// The tiles a chain offers to its row, and the row's layout memory.
#include "effectshost/EffectsHost.h"
#include "effectshost/EffectRowUI.h"
#include "ui/frame/ControlsContainer.h"

namespace
{
// Keys go by position in the row, not by tile: item 2 uses "width2", so a stored width goes to
// whichever tile stands there on reload.
juce::Identifier widthKey (int position) { return "width" + juce::String (position); }
juce::Identifier controlNameKey (int position) { return "controlName" + juce::String (position); }
}   // namespace

void EffectsHost::EffectsMixUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::green);
}

// Index 0 is the mix tile and index 1 the controls container; the slots follow in chain order, so
// slot 0 lands at index 2. Saved layouts are keyed by these positions, so inserting a tile shifts
// what each stored width applies to.
juce::Array<juce::Component*> EffectsHost::buildUIArray()
{
    juce::Array<juce::Component*> items;
    items.add (new EffectsMixUI());
    items.add (new ControlsContainer (this));

    // Each slot is taken on its own; its tile is built with no lock held.
    for (int i = 0; i < getNumSlots(); ++i)
        if (auto slot = getSlot (i))
            items.add (slot->getEffectRowItem());

    return items;
}

void EffectsHost::saveUIState (juce::Array<juce::Component*> items)
{
    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items.getUnchecked (i);
        if (item == nullptr)
            continue;

        uiState.setProperty (widthKey (i), item->getWidth(), nullptr);
        if (dynamic_cast<ControlsContainer*> (item) != nullptr)
            uiState.setProperty (controlNameKey (i), item->getName(), nullptr);
    }
}

void EffectsHost::reloadUIState (juce::Array<juce::Component*> items)
{
    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items.getUnchecked (i);
        if (item == nullptr)
            return;

        // The pointer is null when no width was stored for this position, and the tile then keeps
        // its current width.
        if (const auto* width = uiState.getPropertyPointer (widthKey (i)))
            item->setBounds (item->getX(), item->getY(), (int) *width, item->getHeight());

        auto* container = dynamic_cast<ControlsContainer*> (item);
        if (container == nullptr || ! uiState.hasProperty (controlNameKey (i)))
            continue;

        // A container with no chain offers nothing, like a plain chain.
        const auto stored = uiState[controlNameKey (i)].toString();
        auto* chain = container->getEffectsHost();
        const auto offered = chain != nullptr ? chain->getListOfControls() : juce::StringArray();
        // The match ignores case and gives -1 for a name no longer offered. A null chain leaves
        // the list empty, so the index is -1 and chain is not dereferenced below.
        const int index = offered.indexOf (stored, true);
        if (index >= 0)
            container->setControlToView (chain->createCustomControl (index));
        else
            container->clearUI();
    }
}
