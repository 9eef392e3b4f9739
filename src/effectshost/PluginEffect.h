#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "framework/AudioNode.h"
#include "framework/LoadingFadeHandshake.h"
#include "parameters/DeferredNotifier.h"
#include "parameters/ObjectWithParamArray.h"
#include "parameters/ParameterReferencer.h"

class EffectsHost;
class InternalPlugin;

/** The working half of an effect slot: owns the hosted instance, carries the slot's
    "enabled", "Mix" and "Live" parameters and the mirrors of the instance's parameters,
    and holds the slot lock that the audio thread takes around the instance's processing.
    A hosted instance reports its parameter changes on any thread; they are recorded in
    atomics and reach the mirrors on the message thread. */
class PluginEffect : public juce::AudioProcessorListener,
                     public juce::ReferenceCountedObject,
                     public AudioNode,
                     public juce::ChangeBroadcaster,
                     public ObjectWithParamArray,
                     public juce::ChangeListener,
                     private DeferredNotifier::Client
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PluginEffect>;

    /** An effect with no instance, made by the chain for one new slot. */
    explicit PluginEffect (EffectsHost* owner);
    ~PluginEffect() override;

    /** Records a hosted external parameter's new value for its mirror. Any thread, lock-free. */
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    /** The hosted instance changed: the slot and its views refresh. */
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override;
    /** "Live" switches "enabled" between toggle and held, "enabled" enables the mirrors, and a
        mirror's change is passed to its hosted parameter. Message thread. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** The value object of mirror i, or null while nothing is hosted. */
    ParameterValueObject* getParamAsValue (int index) override;
    /** False: slots have no custom view of their own. */
    virtual bool hasCustomUI() { return false; }

    /** True when an instance is hosted and describes itself as "Native". */
    bool isNativeEffect();
    /** True while an instance is hosted. Any thread. */
    bool hasPlugin() const noexcept { return hosted.load() != nullptr; }
    /** The hosted instance, or null. Message thread: the audio thread reaches the instance
        only through processSlot or withNativeInstance, which hold the slot lock. */
    juce::AudioPluginInstance* getPlugin() const noexcept { return hosted.load(); }
    /** Calls fn with the hosted instance when it is one of ours, holding the slot lock so
        that it cannot be deleted meanwhile; does nothing when the lock is busy. Audio thread. */
    template <typename Fn>
    void withNativeInstance (Fn&& fn) noexcept
    {
        const juce::ScopedTryLock sl (slotLock);
        if (sl.isLocked() && nativePlugin != nullptr)
            fn (*nativePlugin);
    }
    /** Switches the slot off and deletes the hosted instance, after closing its windows and
        the rows that embed its editor; the audio thread is only kept out for the exchange.
        Takes the message-manager lock (does nothing when it is refused). Any thread but the
        audio thread. */
    void removePlugin();
    /** Starts the slot's fade to its input ahead of a removal: from the next block the effect is
        no longer heard, over the slot's own ramp. Any thread, lock-free. */
    void beginLeaving() noexcept { leaving.store (true); }
    /** A removal asked for but overtaken by a load of what the slot already holds: it stays. */
    void stay() noexcept { leaving.store (false); }
    /** Makes a fully built, prepared and restored instance the hosted one: links the slot
        parameters and mirrors, then swaps it in under a short hold of the slot lock. The
        previous instance loses its windows and rows and is deleted outside the lock.
        Message thread. */
    void installPlugin (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& identifier = {});
    /** Matches the mirrors (and for an internal effect the slot switches) to the hosted
        instance. Waits for the slot lock in steps of 100 ms; gives up when the calling thread
        is asked to exit. Not the audio thread. */
    void linkParameters();
    /** Gives an instance the "state" of a slot node; a node without one changes nothing. */
    static void restoreState (juce::AudioPluginInstance& instance, const juce::ValueTree& node);
    /** Closes the windows that show an instance and drops the rows' editors of this slot.
        Message thread. */
    void closeViewsOf (juce::AudioProcessor* instance);
    /** Sizes the slot buffer and MIDI copy for blocks of up to blockSize samples at a rate
        (0 keeps the last one). */
    void prepareBuffers (int numChannels, int blockSize, double sampleRate = 0.0);
    /** The slot step: runs the hosted instance on a copy of the block and crossfades
        channels 0 and 1 of the block towards its output by the slot's wet level.
        Audio thread. A slot whose instance is being swapped passes this block. */
    void processSlot (juce::AudioBuffer<float>& block, const juce::MidiBuffer& midi) noexcept;
    /** The position of this effect in its chain, or -1. */
    int getIndex() const;

    /** Writes the slot's node: the "enabled", "Mix" and "Live" scenes, the hosted plug-in's
        "pluginName" and its "state" as hex text. An empty slot writes the node it is still to
        apply, when that names a plug-in (one not loaded yet, or unknown here), so a save never
        loses a plug-in the slot has not been able to load. Holds the instance lock while it asks
        the instance, which therefore cannot be deleted meanwhile, and leaves the audio thread
        playing it. Not the audio thread. */
    void saveScene (juce::ValueTree node);
    /** Applies a slot node to the hosted instance: the three slot parameters, then "state".
        Does nothing without an instance or when the calling thread is asked to exit; waits
        for the slot lock in steps of 100 ms. Not the audio thread. */
    void loadScene (juce::ValueTree node);
    /** The node to apply when the slot next loads its instance; invalid for none. Any thread
        but the audio thread. */
    juce::ValueTree getSceneNode() const;
    void setSceneNode (juce::ValueTree node);

    /** The chain that made the effect; reads null once that chain is gone. Message thread. */
    juce::WeakReference<EffectsHost, juce::ReferenceCountedObject> host;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wetRamp { 0.0f };
    juce::AudioBuffer<float> wetBuffer;
    juce::CriticalSection slotLock;
    /** Held while the hosted instance is exchanged or taken out, and by a save that asks it for
        its state; the audio thread never takes it. Taken before the slot lock. */
    juce::CriticalSection instanceLock;
    MidiParam enabled { "enabled", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam mix { "Mix", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam live { "Live", juce::NormalisableRange<float> (0.0f, 1.0f) };
    juce::String pluginIdentifier;

    static constexpr int initialMirrors = 10;
    static constexpr int effectMidiBytes = 8192;
    static constexpr int wetRampSamples = 1000;
    /** Hosted parameters beyond this many are not followed from the instance to the mirrors. */
    static constexpr int maxReportedParameters = 512;

private:
    void handleDeferredWork() override;
    /** "Live" snapped to 0 or 1, and "enabled" made a held or a toggle switch to match. */
    void applyLiveMode();
    /** Matches one mirror to an external instance's parameter. */
    void linkMirror (MidiParam& mirror, juce::AudioProcessorParameter& parameter);
    /** Takes the hosted instance out under the slot lock; the slot then hosts nothing. */
    std::unique_ptr<juce::AudioPluginInstance> detachInstance();
    /** Deletes an instance that is no longer hosted, its windows and rows first. */
    void retire (std::unique_ptr<juce::AudioPluginInstance> old);
    /** Size of a slot buffer for an instance in a chain of numChannels channels. */
    int channelsFor (const juce::AudioPluginInstance* instance, int numChannels) const noexcept;
    /** A wet buffer for an instance at the prepared channels and block size, sized so that the
        block's own setSize within that shape never reallocates. Not the audio thread. */
    juce::AudioBuffer<float> makeWetBuffer (const juce::AudioPluginInstance* instance) const;

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    /** plugin.get(), for readers that do not hold the slot lock; changed under it. */
    std::atomic<juce::AudioPluginInstance*> hosted { nullptr };
    /** The hosted instance when it is one of ours; read on the audio thread instead of
        asking the instance for its description. */
    InternalPlugin* nativePlugin = nullptr;
    /** Output channels of the hosted instance; only these are mixed back. Set under the slot lock. */
    int hostedOutputs = 0;
    /** The last value each hosted external parameter reported, NaN once applied. Fixed in
        size, so a report that races a swap never writes freed memory. */
    std::array<std::atomic<float>, maxReportedParameters> reportedValues;
    std::atomic<bool> hostsExternal { false };
    /** Set once a removal is asked for: the slot fades to its input, and the instance is taken
        out only once it is no longer heard. Cleared when an instance is installed. */
    std::atomic<bool> leaving { false };
    /** The audio side tells the removal whether the slot's share has reached 0. */
    LoadingFadeHandshake wetFadeState;
    juce::MidiBuffer effectMidi;
    /** Scene loads write it on their thread, the slot's refresh reads it on the message thread. */
    juce::ValueTree sceneNode { "plugEffectNode" };
    mutable juce::SpinLock sceneNodeLock;
    int preparedChannels = 2, preparedBlockSize = 0;
    std::atomic<double> preparedRate { 44100.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEffect)
};
