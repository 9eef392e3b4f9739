#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "framework/MySharedData.h"
#include "parameters/ObjectWithParamArray.h"

class PluginEffect;
class EffectRowUI;

/** One slot of an effects chain: records which plug-in it should hold and, on the
    message thread after its load request, makes the hosted instance match. Load and
    remove requests may come from any thread; the work never runs on the caller's. */
class PluginReferencer : public juce::ChangeBroadcaster,
                         public juce::ReferenceCountedObject,
                         public juce::ChangeListener,
                         public ObjectWithParamArray
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PluginReferencer>;

    /** An empty slot that should hold the given description. */
    explicit PluginReferencer (const juce::PluginDescription& initialDescription);
    ~PluginReferencer() override;

    /** Asks the slot to hold a description; returns at once. An empty name is ignored. */
    void loadPlugin (const juce::PluginDescription& desc, bool resetState);
    /** The same for an item chosen from a menu of the shared effect list. */
    void loadPlugin (int menuItemId, bool, bool);
    /** Asks the slot to become empty; returns at once. */
    void removePlugin();
    /** Reacts to the slot's own load request and to its effect. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Attaches the slot's effect; the chain does it once, when it builds the slot. */
    void setEffect (PluginEffect* newEffect);
    /** The slot's effect (never replaced once set). */
    PluginEffect* getEffect() const noexcept { return effect.get(); }

    /** A new tile for this slot in a chain's row; the caller owns it. Message thread. */
    EffectRowUI* getEffectRowItem();

    /** The description the slot should hold; unique id 0 means empty. */
    juce::PluginDescription getDescription() const;
    /** The title the chain last gave this slot; "host" until then. */
    juce::String hostName { "host" };

    /** Tells the user that an external plug-in could not be made: "Sorry, Plugin cannot
        load.\n\n" and the error, in an asynchronous alert box, or to loadErrorObserver
        instead when one is set. Message thread. */
    static void showLoadError (const juce::String& errorText);
    /** Receives the alert texts in place of the alert box (tests watch the alerts with it). */
    static std::function<void (const juce::String&)> loadErrorObserver;

    /** The first item id that juce's KnownPluginList::addToMenu hands out. */
    static constexpr int firstMenuItemId = 843383796;

    /** Posting its change message is how a load or removal is requested. */
    juce::ChangeBroadcaster loadRequest;

private:
    /** Makes the hosted instance match the description; message thread. */
    void refreshLoadedPlugin();
    /** Deletes the hosted instance; message thread. */
    void destroyPlugin();
    /** Makes, prepares and restores an external plug-in, then swaps it in; on any failure the
        instance already hosted keeps playing. Message thread. */
    void loadExternal (const juce::PluginDescription& wanted);
    /** Re-links the loaded instance, applies the slot node still to apply and re-links the
        slot's handles. Message thread. */
    void applyLoaded();
    /** The rate and block size instances are prepared with: the chain's, else 44100 and 512. */
    std::pair<double, int> preparedFormat() const;

    juce::ReferenceCountedObjectPtr<PluginEffect> effect;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::PluginDescription description;
    juce::CriticalSection descriptionLock;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginReferencer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginReferencer)
};
