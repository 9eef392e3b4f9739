#include "framework/InternalPlugin.h"
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "framework/AudioThreadRequests.h"

namespace
{
constexpr int programStepRange = 10;

float candidateLevel (const juce::uint8* data, int size, float candidate) noexcept
{
    if (size < 1)
        return candidate;
    const int status = data[0] & 0xf0;
    const int d1 = size > 1 ? data[1] : 0;
    const int d2 = size > 2 ? data[2] : 0;

    if (status == 0x90 && d2 > 0)
        return (float) d2 * (1.0f / 127.0f);
    if (status == 0xa0 || status == 0xb0)
        return (float) d2 / 127.0f;
    if (status == 0xe0)
        return (float) (d2 * 128 + d1) / 16129.0f;   // 127 x 127: full deflection reads slightly above 1
    return candidate;
}

void clearOffset (MidiParam& p) noexcept
{
    auto* vo = p.getValueObject();
    if (vo->modOffset.load() == 0.0f)
        return;
    vo->modOffset = 0.0f;
    p.updateValue (p.getValue(), false, 0.0);
    p.announceChange();
}

void growDepths (MidiParam& p, int index)
{
    auto& depths = p.getValueObject()->mod_scalars;
    if (index >= depths.size())
        depths.set (index, 0.0f);
}
}   // namespace

//==============================================================================
void InternalPlugin::followMidiLevel (std::atomic<float>& level, const juce::MidiBuffer& midi) noexcept
{
    // Only the audio thread writes it; readers on other threads see whole values.
    const float current = level.load (std::memory_order_relaxed);

    if (midi.isEmpty())
    {
        if (current > 0.0f)
        {
            const float decayed = current * 0.9f;
            level.store (decayed < 0.1f ? 0.0f : decayed, std::memory_order_relaxed);
        }
        return;
    }

    float candidate = 0.0f;
    for (const auto meta : midi)
        candidate = candidateLevel (meta.data, meta.numBytes, candidate);

    const double next = current < candidate ? (double) candidate : 0.1 * candidate + 0.9 * current;
    level.store (next < 0.05 ? 0.0f : (float) next, std::memory_order_relaxed);
}

void InternalPlugin::processMods (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool loading) noexcept
{
    // The learners read the block's MIDI without changing it, so it is offered to them as it is.
    midiScratch.clear();
    outNode.processMidi (midi, midiScratch);

    followMidiLevel (midiLevels[0], midi);

    if (isProductProcessor)
    {
        for (const auto meta : midi)
        {
            if (meta.numBytes >= 2 && (meta.data[0] & 0xf0) == 0xc0)
            {
                const int p = meta.data[1];
                const int last = lastProgramChange;
                if (last >= 0 && p > last && p <= last + programStepRange)
                    audioThreadRequests->postPresetStep (1);
                else if (last >= 0 && p < last && p >= last - programStepRange)
                    audioThreadRequests->postPresetStep (-1);
                lastProgramChange = p;
            }

            // Short messages only: each is one atomic word, so other instances' audio threads
            // and the views never see half of one.
            sharedData->midiHistory.add (meta.data, meta.numBytes, meta.samplePosition);
        }
    }

    // While a state loads, the load-save thread rewrites ranges, mappings and modulators:
    // learned MIDI and modulation wait until it is done.
    if (loading)
        return;

    // Event by event, every learner at each: a controller's commands act in the order they
    // were sent, each at its own sample, whichever parameters they reach.
    for (const auto meta : midi)
    {
        learnerEvent.clear();
        learnerEvent.addEvent (meta.data, meta.numBytes, meta.samplePosition);
        changeOffset = meta.samplePosition;
        for (int i = 0; i < getNumParams(); ++i)
            if (auto* p = getControlParameter (i))
                p->processMidi (learnerEvent, midiScratch, {}, p->getValue());
    }
    changeOffset = 0;

    // Modulation left on the chain's internal effects by their last block is cleared: each effect
    // adds its own modulators again when the chain processes it.
    if (auto* chain = effectsHost.get())
        chain->forEachSlot ([] (PluginReferencer& slot) {
            if (auto* effect = slot.getEffect())
                effect->withNativeInstance ([] (InternalPlugin& nested) {
                    if (nested.mods.leftNoOffsets())
                        return;
                    for (int i = 0; i < nested.getNumParams(); ++i)
                        if (auto* p = nested.getControlParameter (i))
                            clearOffset (*p);
                });
        });

    if (! (isProductProcessor || isInEffectSlot))
        return;

    const int numParams = getNumParams();
    if (modTargets.size() != numParams)
    {
        modTargets.clearQuick();
        for (int i = 0; i < numParams; ++i)
            if (auto* p = getControlParameter (i))
                modTargets.add (p);
    }

    // The array also takes the offset off parameters that are disabled or being recorded.
    // An effect's controls are greyed while its slot is switched off; the slot fades the
    // effect out and back in, and a sweep dropped or resumed at one sample would step its sound.
    if (mods.process (buffer, midi, modTargets, ! isInEffectSlot, isInEffectSlot))
        audioThreadRequests->postModsChanged();
}

//==============================================================================
void InternalPlugin::nextPreset()
{
    const int n = presetNames.size();
    if (n == 0)
        return;
    const int k = presetNames.indexOf (getCurrentPresetName(), true);
    setPreset (k >= 0 ? (k + 1) % n : 0);
}

void InternalPlugin::prevPreset()
{
    const int n = presetNames.size();
    if (n == 0)
        return;
    const int k = presetNames.indexOf (getCurrentPresetName(), true);
    setPreset (k >= 0 ? (k - 1 + n) % n : ((n - 2) % n + n) % n);
}

void InternalPlugin::setPreset (int index)
{
    const auto name = juce::isPositiveAndBelow (index, presetNames.size()) ? presetNames[index] : juce::String();
    loadPreset (name, false);
}

//==============================================================================
void InternalPlugin::setMod (int index, AutoMod::MOD_TYPE type)
{
    if (! juce::isPositiveAndBelow (index, mods.size()) || type < AutoMod::plainMod || type > AutoMod::metaMod)
        return;
    if (auto current = mods.getMod (index); current != nullptr && current->fixedType)
        return;

    // The array builds the modulator before it takes its lock, so no constructor runs under it.
    mods.setMod (index, (int) type);
    modsChanged.sendChangeMessage();
}

AutoMod::Ptr InternalPlugin::addMod (AutoMod::MOD_TYPE type)
{
    if (mods.addMod ((int) type) == nullptr)
        return mods.getMod (mods.size() - 1);
    modsChanged.sendChangeMessage();
    return mods.getMod (mods.size() - 1);
}

AutoMod::Ptr InternalPlugin::getOrCreateModFor (AutoMod::MOD_TYPE type, MidiParam* param)
{
    // A depth that was never set reads as 0.
    auto depthOf = [] (MidiParam& p, int slot) { return p.getValueObject()->mod_scalars[slot]; };

    auto drivesAnything = [this, &depthOf] (int slot) {
        for (int i = 0; i < getNumParams(); ++i)
            if (auto* p = getControlParameter (i))
                if (depthOf (*p, slot) != 0.0f)
                    return true;
        return false;
    };

    // Walks a snapshot of the slots: every change below goes through the array's own lock.
    for (int i = 0; i < mods.size(); ++i)
    {
        auto mod = mods.getMod (i);
        if (mod == nullptr)
            continue;
        const int kind = mod->modType.load();

        if (kind == AutoMod::plainMod)
        {
            setMod (i, type);
            if (param != nullptr)
                param->getValueObject()->mod_scalars.set (i, 1.0f);
            return mods.getMod (i);
        }

        if (kind == (int) type)
        {
            if (param == nullptr)
            {
                for (int k = 0; k < getNumParams(); ++k)
                    if (auto* p = getControlParameter (k))
                        growDepths (*p, i);
                return mod;
            }
            if (! drivesAnything (i) || depthOf (*param, i) != 0.0f)
                return mod;
        }
    }

    const int before = mods.size();
    addMod (type);
    if (mods.size() == before)
        return nullptr;   // every slot is taken

    const int last = mods.size() - 1;
    if (param != nullptr)
        param->getValueObject()->mod_scalars.set (last, 1.0f);
    return mods.getMod (last);
}

void InternalPlugin::removeMod (int index)
{
    juce::Array<MidiParam*> params;
    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
        {
            params.add (p);
            if (index >= 0)
                p->getValueObject()->mod_scalars.set (index, 0.0f);
        }

    if (mods.size() == 1)
    {
        // The last slot stays; its editors see the request and rebuild it as a plain one.
        if (auto only = mods.getMod (0); only != nullptr && only->modType.load() != AutoMod::plainMod)
        {
            only->modType = AutoMod::plainMod;
            only->typeChanged = true;
        }
        return;
    }

    // The array removes the slot and moves the later depths down with their modulators.
    mods.removeMod (index, params);
    modsChanged.sendChangeMessage();
}
