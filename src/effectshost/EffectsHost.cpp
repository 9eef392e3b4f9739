/*
 * Keeps a chain of effect slots that grows under the message-manager lock and can be read from any
 * thread without one. A reference-counted array owns the slots, and an array of atomic pointers
 * mirrors them for readers. addEffect publishes a slot by raising the count last, and getSlot
 * checks the count first. Loading and parameter lookup reach the slots through getSlot, and a
 * change in a slot is sent on as the chain's own.
 */
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "framework/globals.h"

namespace
{
// Counts every chain made in the process; never decreases, so names stay unique.
std::atomic<int> effectsHostCount { 0 };
}   // namespace

EffectsHost::EffectsHost()
{
    name = "Effect Host " + juce::String (++effectsHostCount);

    fxMix.setName ("Master FX Mix");
    fxMix.setRange (0.0f, 100.0f);
    fxMix.setUnits ("%");
    fxMix.getValueObject()->getProps (unquantized).defaultValue = 1.0f;
    fxMix.updateValue (1.0f, true, 0.0);

    fxEnable.setName ("FX Enable");
    fxEnable.getValueObject()->getProps (unquantized).fullRange = buttonRange;
    fxEnable.getValueObject()->getProps (unquantized).currentRange = buttonRange;
    fxEnable.getValueObject()->integersOnly = true;
    fxEnable.getValueObject()->getProps (unquantized).defaultValue = 1.0f;
    fxEnable.updateValue (1.0f, true, 0.0);

    addEffect();
}

EffectsHost::~EffectsHost()
{
    // Weak references to the chain read null from here on, before any part of it is taken down.
    masterReference.clear();

    // Slots and their listeners belong to the message thread.
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

    // A slot may outlive its chain, held by a tile the user can still press.
    for (int i = getNumSlots(); --i >= 0;)
        if (auto slot = getSlot (i))
        {
            slot->removeChangeListener (this);
            if (auto* effect = slot->getEffect())
                effect->host = nullptr;
        }

    // The count drops first, so getSlot hands out nothing while the references are released. A
    // slot still held elsewhere lives on without a host.
    numSlots = 0;
    while (! slots.isEmpty())
        slots.removeLast();
}

MidiParam* EffectsHost::getControlParameter (int controlId)
{
    // Id 2137 gives slot 2 and k 37. Division rounds towards zero, so 1990 also lands on slot 0,
    // with k -10; the test for a negative k is what rejects it.
    const int slotIndex = (controlId - 2000) / 50;
    const int k = controlId - 2000 - 50 * slotIndex;
    auto slot = getSlot (slotIndex);
    if (slot == nullptr || slot->getEffect() == nullptr || k < 0)
        return nullptr;
    return slot->getEffect()->getControlParameter (k);
}

juce::String EffectsHost::getControlParameterName (int controlId)
{
    auto slot = getSlot ((controlId - 2000) / 50);
    if (slot == nullptr || slot->getEffect() == nullptr || ! slot->getEffect()->hasPlugin())
        return "hmmm";
    if (auto* p = getControlParameter (controlId))
        return p->getName (100);
    // Reached when the slot hosts a plug-in but the id has no parameter, as with 1990.
    return {};
}

juce::StringArray EffectsHost::getListOfControls() { return {}; }
juce::Component* EffectsHost::createCustomControl (int) { return nullptr; }
void EffectsHost::focus() {}

void EffectsHost::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The message is delivered later on the message thread, so several slot changes in a row can
    // reach listeners as one.
    sendChangeMessage();
}

void EffectsHost::addEffect()
{
    // Slots build parameters, listeners and trees, which only happens while the
    // message thread is excluded.
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
    if (! mml.lockWasGained())
        return;

    // Read under the lock, so two callers cannot both take the same index.
    const int n = getNumSlots();
    if (n >= maxSlots)
        return;

    PluginReferencer::Ptr slot = new PluginReferencer (juce::PluginDescription());
    auto* effect = new PluginEffect (this);
    slot->setEffect (effect);
    slot->hostName = displayName;

    // A slot added while audio runs gets buffers for the blocks it will see at once.
    if (const int block = preparedBlockSize.load(); block > 0)
        effect->prepareBuffers (preparedChannels.load(), block, preparedSampleRate.load());

    for (int i = 0; i < 10; ++i)
    {
        auto* p = slot->params.add (new MidiParam ("FX" + juce::String (n + 1) + "." + juce::String (i),
                                                   juce::NormalisableRange<float> (0.0f, 1.0f)));
        if (p != nullptr)
            p->setName ({});
    }

    // The order matters. The array takes ownership, the pointer is stored, and only then does the
    // release store raise the count. It pairs with the acquire load in getNumSlots, so a reader
    // that sees the new count also sees a finished slot.
    slots.add (slot);
    slotView[(size_t) n].store (slot.get(), std::memory_order_relaxed);
    numSlots.store (n + 1, std::memory_order_release);

    slot->addChangeListener (this);
    sendChangeMessage();
}

void EffectsHost::loadEffect (std::unique_ptr<juce::PluginDescription> description)
{
    if (description == nullptr)
        return;

    // The first gap is filled before the chain grows: with slots 0 and 2 loaded, the plug-in goes
    // into slot 1.
    for (int i = 0; i < getNumSlots(); ++i)
    {
        auto slot = getSlot (i);
        if (slot != nullptr && slot->getEffect() != nullptr && ! slot->getEffect()->hasPlugin())
        {
            slot->loadPlugin (*description, false);
            return;
        }
    }

    addEffect();
    if (auto slot = getSlot (getNumSlots() - 1))
        slot->loadPlugin (*description, false);
}

EffectsHost::SlotPtr EffectsHost::getPluginRef (int index)
{
    if (index < 0)
        return nullptr;

    while (getNumSlots() <= index)
    {
        const int before = getNumSlots();
        addEffect();
        // A full chain or a lock not gained adds nothing; without this test the loop would never
        // end.
        if (getNumSlots() == before)
            return nullptr;
    }
    return getSlot (index);
}

// The plain pointer does not keep the instance alive, so it must not be held past an unload.
juce::AudioPluginInstance* EffectsHost::getPlugin (int index)
{
    auto slot = getSlot (index);
    if (slot == nullptr || slot->getEffect() == nullptr)
        return nullptr;
    return slot->getEffect()->getPlugin();
}

EffectsHost::SlotPtr EffectsHost::getSlot (int index) const noexcept
{
    if (index < 0 || index >= getNumSlots())
        return nullptr;
    // The relaxed load is enough because the count was read with acquire just above. The returned
    // pointer holds a reference, which keeps the slot alive while the caller uses it.
    return slotView[(size_t) index].load (std::memory_order_relaxed);
}

void EffectsHost::setPlayHead (juce::AudioPlayHead* playHead)
{
    // Reaches the instances hosted at this moment; empty slots are passed over.
    for (int i = 0; i < getNumSlots(); ++i)
        if (auto* instance = getPlugin (i))
            instance->setPlayHead (playHead);
}

void EffectsHost::setName (const juce::String& newName)
{
    name = newName;
    for (int i = 0; i < getNumSlots(); ++i)
        if (auto slot = getSlot (i))
            slot->hostName = newName;
}
