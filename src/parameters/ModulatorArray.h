#pragma once

#include "parameters/ParameterAutomator.h"

/** The ordered modulators of one processor, and the modulation pass that sums their outputs into
    the processor's parameters once per block.

    The message and load-save threads build, replace and remove modulators; the audio thread runs
    them. A modulator is built and released outside the array's lock, and the audio thread never
    holds a reference of its own, so the last reference never goes on the audio thread. The audio
    thread only tries the lock: a block that finds the array being changed skips modulation. */
class ModulatorArray
{
public:
    /** Most slots: as many as every parameter keeps depths for. */
    static constexpr int maxMods = ParameterValueObject::maxModDepths;

    /** Starts with one plain modulator. */
    ModulatorArray();
    ~ModulatorArray();

    /** A new modulator of a kind (0 to 5); null for any other kind. */
    static AutoMod::Ptr createModulator (int type);

    /** Puts a new modulator of the kind at index (growing the array with plain ones), unless the
        one there has fixedType. Returns the modulator now at index; null for an index outside
        0 to maxMods - 1. */
    AutoMod::Ptr setMod (int index, int type);

    /** Puts a given modulator at index (an effect's own, for example), unless the one there has
        fixedType. The one it replaces is released on the calling thread. */
    AutoMod::Ptr setMod (int index, AutoMod::Ptr replacement);

    /** Appends a modulator of kind 0 to 4 and returns it; null for other kinds or when the array
        holds maxMods already. */
    AutoMod::Ptr addMod (int type);

    /** Removes the modulator at index and its depth from every parameter; with a single
        modulator left, turns it plain instead. */
    void removeMod (int index, const juce::Array<MidiParam*>& params);

    /** Number of slots. */
    int size() const;

    /** The modulator at index, or null. */
    AutoMod::Ptr getMod (int index) const;

    /** Audio thread: runs every modulator on the block and adds output x depth of the active ones
        into each parameter's modulation offset. startFromZero: the sum replaces the offset rather
        than adding to it. modulateDisabled: a parameter switched off (greyed) keeps its modulation
        rather than dropping it at once. Returns true when a modulator asks for its slot to be rebuilt. */
    bool process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                  const juce::Array<MidiParam*>& params, bool startFromZero, bool modulateDisabled = false);

    /** True once a block ended with no modulator driving and every offset of the parameters at 0:
        until a modulator drives again the offsets stay 0, and nobody need look at them. */
    bool leftNoOffsets() const noexcept { return noOffsets.load (std::memory_order_relaxed); }

private:
    juce::CriticalSection lock;
    juce::ReferenceCountedArray<AutoMod> mods;
    std::atomic<bool> noOffsets { false };
    // The parameter list the flag was worked out for: another list is looked at afresh.
    MidiParam* const* checkedParams = nullptr;
    int numCheckedParams = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulatorArray)
};
