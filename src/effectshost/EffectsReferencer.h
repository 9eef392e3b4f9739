#pragma once

#include <juce_data_structures/juce_data_structures.h>

class EffectsHost;

/** A shared handle on one effects chain, held by a tile and its helpers. It refers to the
    chain weakly, so it outlives the chain harmlessly, and passes every change message of the
    chain on as its own (asynchronously, on the message thread). Message thread only. */
class EffectsReferencer : public juce::ChangeBroadcaster,
                          public juce::ChangeListener,
                          public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<EffectsReferencer>;

    /** A handle that refers to no chain. */
    EffectsReferencer();
    /** A handle on a chain (null allowed), listening to it. */
    explicit EffectsReferencer (EffectsHost* chain);
    /** Stops listening to its chain when that still exists. */
    ~EffectsReferencer() override;

    /** Passes the chain's change on. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Points the handle at another chain (null allowed) and listens to that one instead;
        does nothing while the handle is locked. */
    void setHost (EffectsHost* chain);
    /** The chain, or null when there is none or it has been deleted. */
    EffectsHost* getHost() const;

    /** What the owning tile shows; a tile without a name of its own draws this text. */
    juce::Value controlName { juce::var ("dynamic item") };
    /** While set, setHost changes nothing. */
    bool locked = false;

private:
    juce::WeakReference<EffectsHost> host;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EffectsReferencer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsReferencer)
};
