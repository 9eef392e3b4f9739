/*
 * Relays one chain's change messages to the handle's own listeners, moving its registration
 * whenever the chain is replaced.
 */
#include "effectshost/EffectsReferencer.h"
#include "effectshost/EffectsHost.h"

EffectsReferencer::EffectsReferencer() = default;

EffectsReferencer::EffectsReferencer (EffectsHost* chain)
{
    setHost (chain);
}

EffectsReferencer::~EffectsReferencer()
{
    if (auto* chain = host.get())
        chain->removeChangeListener (this);
    masterReference.clear();
}

void EffectsReferencer::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}

void EffectsReferencer::setHost (EffectsHost* chain)
{
    if (locked || chain == host.get())
        return;

    // Must run before host is overwritten, since that is the only pointer to the old chain;
    // otherwise its messages would still arrive here.
    if (auto* old = host.get())
        old->removeChangeListener (this);

    host = chain;
    if (chain != nullptr)
        chain->addChangeListener (this);
}

EffectsHost* EffectsReferencer::getHost() const
{
    return host.get();
}
