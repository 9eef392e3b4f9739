#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "framework/MySharedData.h"
#include "parameters/ObjectWithParamArray.h"
#include "parameters/ParameterReferencer.h"
#include "ui/style/ColorShiftingComponent.h"

class PluginReferencer;

/** One ordered chain of effect slots, with the chain-level "FX Mix" and "FX Enable".
    Slots are only ever appended, up to maxSlots, and live as long as the chain, so the
    audio thread reads them without a lock. Its views are rows of tiles; "UIState" keeps
    their layout in memory, keyed by the tile's position in the row. */
class EffectsHost : public juce::ChangeBroadcaster,
                    public juce::ChangeListener,
                    public ObjectWithParamArray
{
public:
    using SlotPtr = juce::ReferenceCountedObjectPtr<PluginReferencer>;

    /** A chain named "Effect Host " + its process-wide number, with one empty slot. */
    EffectsHost();
    ~EffectsHost() override;

    /** Hosted parameter k of slot s, addressed as 2000 + 50 s + k; null outside the chain. */
    MidiParam* getControlParameter (int controlId) override;
    /** The display name of that parameter; "hmmm" while its slot hosts nothing. */
    juce::String getControlParameterName (int controlId) override;
    /** Controls offered by the chain's views; none for a plain chain. */
    virtual juce::StringArray getListOfControls();
    /** One of those controls; null for a plain chain. */
    virtual juce::Component* createCustomControl (int index);
    /** Makes this the focused chain; does nothing for a plain chain. */
    virtual void focus();
    /** The tiles of the chain's row, new and owned by the caller: the mix tile, a controls
        container for this chain, then one row per slot in slot order. Message thread. */
    virtual juce::Array<juce::Component*> buildUIArray();
    /** Remembers, by position, each tile's width and which control a container shows.
        Message thread. */
    void saveUIState (juce::Array<juce::Component*> items);
    /** Gives tiles built afresh the remembered widths and controls, by position, up to the
        first null entry. Message thread. */
    void reloadUIState (juce::Array<juce::Component*> items);
    /** Re-sends any slot's change as the chain's own. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Appends one empty slot while holding the message-manager lock; adds nothing
        when the calling thread is asked to exit before it gets the lock. */
    void addEffect();
    /** Loads a description into the first slot that hosts nothing, or into a new last slot. */
    void loadEffect (std::unique_ptr<juce::PluginDescription> description);
    /** Slot i, adding slots up to it when missing; null for a negative index or when no slot could be added. */
    SlotPtr getPluginRef (int index);
    /** The instance hosted by slot i, or null. Adds no slot. */
    juce::AudioPluginInstance* getPlugin (int index);
    /** The slot at index i, or null. Adds no slot. Any thread, no lock. */
    SlotPtr getSlot (int index) const noexcept;
    /** Number of slots. Any thread, no lock. */
    int getNumSlots() const noexcept { return numSlots.load (std::memory_order_acquire); }
    /** Prepares every hosted instance, sizes the chain's buffers for blocks of up to
        blockSize samples and numChannels channels, and sets the chain's 50 ms wet ramp. */
    void prepareToPlay (double sampleRate, int blockSize, int numChannels = 2);
    /** Runs the slots over the owner's working buffer, then mixes the result with the
        block as it entered by "FX Mix" and "FX Enable". Audio thread; no allocation
        for blocks within the prepared size. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;
    /** Hands the play head to every hosted instance. */
    void setPlayHead (juce::AudioPlayHead* playHead);
    /** Writes the chain into a fresh "effectsChain" child of `parent`, which replaces an old
        one and goes last: "numOfEffects" and one node "effect" + k per slot. Not the audio
        thread; takes no message-manager lock. */
    void saveScene (juce::ValueTree parent);
    /** Restores the chain from the "effectsChain" child of `parent` (appended when missing):
        slots are added up to the stored count (1 to maxSceneSlots) and never removed, slots
        beyond it are emptied, and each slot asks for its stored plug-in, which the message
        thread loads and then gives the slot's node. A plug-in this system does not know
        empties its slot; the node is kept there and saved again. Stops early when the
        calling thread is asked to exit. Not the audio thread; adding slots waits for the
        message thread. */
    void loadScene (juce::ValueTree parent);

    /** Most slots a scene restores. */
    static constexpr int maxSceneSlots = 12;

    /** Renames the chain and gives every slot the new name as its host name. */
    void setName (const juce::String& newName);
    /** The chain's name. */
    juce::String getName() const { return name.toString(); }

    /** The chain's first tile: a plain green face. */
    class EffectsMixUI : public ColorShiftingComponent
    {
    public:
        EffectsMixUI() = default;
        void paint (juce::Graphics& g) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsMixUI)
    };

    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::Value name;
    juce::ValueTree uiState { "UIState" };
    MidiParam fxMix { "FX Mix", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam fxEnable { "FX Enable", juce::NormalisableRange<float> (0.0f, 1.0f) };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixRamp { 1.0f };
    juce::AudioBuffer<float> dryBuffer;
    juce::String displayName;
    /** The block size and channel count of the last prepareToPlay; 0 before it. */
    std::atomic<int> preparedBlockSize { 0 }, preparedChannels { 2 };
    /** The sample rate of the last prepareToPlay; 0 before it. */
    std::atomic<double> preparedSampleRate { 0.0 };

    /** Most slots one chain holds: as many as a scene restores, so a saved chain always
        comes back whole. */
    static constexpr int maxSlots = maxSceneSlots;

    /** Calls fn on every slot in order. Any thread, no lock. */
    template <typename Fn>
    void forEachSlot (Fn&& fn) const noexcept
    {
        for (int i = 0, n = getNumSlots(); i < n; ++i)
            if (auto* slot = slotView[(size_t) i].load (std::memory_order_relaxed))
                fn (*slot);
    }

private:
    /** Owns the slots; changed on the message thread only. */
    juce::ReferenceCountedArray<PluginReferencer> slots;
    /** The same slots for every thread: an entry is written before the count shows it, and
        is never changed or released before the chain goes. */
    std::array<std::atomic<PluginReferencer*>, maxSlots> slotView {};
    std::atomic<int> numSlots { 0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (EffectsHost)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectsHost)
};
