// The chain's part of a saved scene: its slot count and, per slot, the hosted plug-in with
// its state and the slot's own parameters.
#include "effectshost/EffectsHost.h"
#include "framework/NativePluginList.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"

namespace
{
const juce::Identifier chainNode { "effectsChain" };

juce::Identifier slotNodeName (int k) { return "effect" + juce::String (k); }

bool askedToExit() { return juce::Thread::currentThreadShouldExit(); }
}   // namespace

void EffectsHost::saveScene (juce::ValueTree parent)
{
    parent.removeChild (parent.getChildWithName (chainNode), nullptr);
    juce::ValueTree chain (chainNode);
    parent.appendChild (chain, nullptr);

    const int n = getNumSlots();
    chain.setProperty ("numOfEffects", n, nullptr);
    for (int k = 0; k < n; ++k)
    {
        juce::ValueTree node (slotNodeName (k));
        chain.appendChild (node, nullptr);
        if (auto slot = getSlot (k); slot != nullptr && slot->getEffect() != nullptr)
            slot->getEffect()->saveScene (node);
    }
}

void EffectsHost::loadScene (juce::ValueTree parent)
{
    auto chain = parent.getOrCreateChildWithName (chainNode, nullptr);
    const int wanted = juce::jlimit (1, maxSceneSlots, (int) chain.getProperty ("numOfEffects", 1));

    while (getNumSlots() < wanted)
    {
        const int before = getNumSlots();
        if (askedToExit())
            return;
        addEffect();
        if (getNumSlots() == before)
            return;
    }

    for (int k = getNumSlots(); --k >= 0;)
    {
        if (askedToExit())
            return;

        auto slot = getSlot (k);
        auto* effect = slot != nullptr ? slot->getEffect() : nullptr;
        if (effect == nullptr)
            continue;

        // Slots beyond the stored count hold nothing, and keep no node of an earlier scene.
        const auto node = k < wanted ? chain.getOrCreateChildWithName (slotNodeName (k), nullptr).createCopy()
                                     : juce::ValueTree (slotNodeName (k));
        const auto id = node.getProperty ("pluginName").toString();
        auto description = id.isNotEmpty() ? sharedData->knownPluginList.getTypeForIdentifierString (id) : nullptr;
        if (description == nullptr && id.isNotEmpty())
            description = findUnlistedNative (id);

        if (description != nullptr)
        {
            // Set before the request: the message thread may load the instance at once.
            effect->setSceneNode (node);
            slot->loadPlugin (*description, false);
        }
        else
        {
            // An unknown plug-in empties its slot: another plug-in's state is never handed to
            // what the slot holds now.
            slot->removePlugin();
            effect->setSceneNode (node);
        }

        if (effect->hasPlugin() && id.isNotEmpty() && effect->pluginIdentifier == id)
            effect->loadScene (node);
        else if (! effect->hasPlugin() && effect->enabled.getValue() != 0.0f)
            effect->enabled.updateValue (0.0f, false, 0.0);
    }
}
