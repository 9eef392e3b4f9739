/*
 * Keeps a list of modulators and, for each audio block, runs them and sums output times depth into
 * every parameter's modOffset. Each modulator's index also selects its depth in a parameter's
 * mod_scalars, so list and depths must shift together. `lock` guards the list: editing methods
 * wait for it, while process only tries it. process returns true when a modulator has a type
 * change pending, which it leaves to the caller.
 */
#include "parameters/ModulatorArray.h"

#include "parameters/ADSR_Generator.h"
#include "parameters/EnvFollAutomator.h"
#include "parameters/MetaAutomator.h"
#include "parameters/SeqAutomator.h"
#include "parameters/WaveGenAutomator.h"

ModulatorArray::ModulatorArray()
{
    mods.add (createModulator (AutoMod::plainMod));
}

ModulatorArray::~ModulatorArray() = default;

AutoMod::Ptr ModulatorArray::createModulator (int type)
{
    switch (type)
    {
        case AutoMod::plainMod:            return new AutoMod();
        case AutoMod::lfoMod:              return new WaveGenAutomator();
        case AutoMod::envelopeFollowerMod: return new EnvFollAutomator();
        case AutoMod::adsrMod:             return new ADSR_Generator();
        case AutoMod::sequencerMod:        return new SeqAutomator();
        case AutoMod::metaMod:             return new MetaAutomator();
        // An unknown type gives null, which setMod can store as an empty slot; process skips
        // those.
        default:                           return nullptr;
    }
}

AutoMod::Ptr ModulatorArray::setMod (int index, int type)
{
    if (! juce::isPositiveAndBelow (index, maxMods))
        return nullptr;

    // A modulator of fixed type stays, and the caller gets it back instead of the one requested.
    if (auto current = getMod (index); current != nullptr && current->fixedType)
        return current;

    // Built before the lock is taken: a constructor may be slow, and the audio thread must find
    // the lock free as often as possible.
    return setMod (index, createModulator (type));
}

AutoMod::Ptr ModulatorArray::setMod (int index, AutoMod::Ptr replacement)
{
    if (! juce::isPositiveAndBelow (index, maxMods))
        return nullptr;

    if (auto current = getMod (index); current != nullptr && current->fixedType)
        return current;

    AutoMod::Ptr old;
    {
        const juce::ScopedLock sl (lock);
        // Fills any gap with plain modulators: setting index 3 in a list of one adds three, and
        // the last of them is then replaced.
        while (mods.size() <= index)
            mods.add (createModulator (AutoMod::plainMod));
        old = mods[index];
        mods.set (index, replacement);
    }
    // `old` goes here, on this thread, after the lock is released.
    return replacement;
}

AutoMod::Ptr ModulatorArray::addMod (int type)
{
    if (type < AutoMod::plainMod || type > AutoMod::sequencerMod)
        return nullptr;

    auto mod = createModulator (type);
    const juce::ScopedLock sl (lock);
    // Checked under the same lock as the add, so two threads cannot both take the last free place.
    if (mods.size() >= maxMods)
        return nullptr;
    mods.add (mod);
    return mod;
}

void ModulatorArray::removeMod (int index, const juce::Array<MidiParam*>& params)
{
    if (index < 0 || index >= size())
        return;

    // The list never shrinks to nothing: the last modulator is exchanged for a plain one instead.
    if (size() == 1)
    {
        if (auto only = getMod (0); only == nullptr || only->modType.load() != AutoMod::plainMod)
            setMod (0, AutoMod::plainMod);
        return;
    }

    AutoMod::Ptr old;
    {
        // Held across both steps, so process cannot pair a moved modulator with its neighbour's
        // depth. After removing 1 of 0..2, modulator 2 and its depth both sit at 1.
        const juce::ScopedLock sl (lock);
        old = mods[index];
        mods.remove (index);

        // Later modulators move down by one, and their depths with them.
        for (auto* param : params)
        {
            auto& depths = param->getValueObject()->mod_scalars;
            if (index < depths.size())
                depths.remove (index);
        }
    }
}

int ModulatorArray::size() const
{
    const juce::ScopedLock sl (lock);
    return mods.size();
}

AutoMod::Ptr ModulatorArray::getMod (int index) const
{
    const juce::ScopedLock sl (lock);
    // An index outside the list gives null, which setMod relies on for slots that do not exist
    // yet.
    return mods[index];
}

bool ModulatorArray::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                              const juce::Array<MidiParam*>& params, bool startFromZero, bool modulateDisabled)
{
    // When an editor holds the lock, this block is skipped and the offsets keep their last values.
    // A pending type change is not lost, since its flag stays set for a later block.
    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked())
        return false;

    bool rebuildWanted = false, anyDrives = false;
    for (auto* mod : mods)
    {
        if (mod == nullptr)
            continue;
        if (mod->typeChanged.load())
        {
            rebuildWanted = true;
            continue;
        }
        mod->processAutomation (buffer, midi);
        mod->pushOutput();
        anyDrives = anyDrives || (mod->active.load() && mod->modType.load() != AutoMod::plainMod);
    }

    // With no modulator driving, every sum is 0 or the offset itself: only an offset left from
    // earlier blocks can change, and once none is left there is nothing to look at.
    const bool sameParams = params.begin() == checkedParams && params.size() == numCheckedParams;
    checkedParams = params.begin();
    numCheckedParams = params.size();
    // The shortcut holds only for the parameter list seen last time, recognised by its storage
    // address and size.
    if (! anyDrives && sameParams && noOffsets.load (std::memory_order_relaxed))
        return rebuildWanted;

    bool allZero = true;
    for (auto* param : params)
    {
        auto* vo = param->getValueObject();
        if (! anyDrives && vo->modOffset.load() == 0.0f)
            continue;
        // A suspended or disabled parameter gives up its offset once; its own value is passed on
        // unchanged.
        if (vo->modSuspended.load() || ! (modulateDisabled || param->isEnabled()))
        {
            if (vo->modOffset.load() != 0.0f)
            {
                vo->modOffset = 0.0f;
                param->updateValue (param->getValue(), true, 0.0);
            }
            continue;
        }

        // From zero, outputs 0.5 at depth 0.4 and 1.0 at depth -0.1 give 0.2 - 0.1 = 0.1.
        // Otherwise the terms add to the offset already there, so 0.3 would become 0.4.
        float sum = startFromZero ? 0.0f : vo->modOffset.load();
        auto& depths = vo->mod_scalars;
        const auto shownColour = vo->modColour.load();
        auto colour = shownColour;
        for (int j = 0; j < mods.size(); ++j)
        {
            auto* mod = mods.getObjectPointerUnchecked (j);
            if (mod == nullptr || ! mod->active.load() || mod->modType.load() == AutoMod::plainMod
                || mod->typeChanged.load())
                continue;

            // A depth that was never set is 0.
            const float term = mod->output.load() * depths[j];
            // A term of 0.5 shifts the colour 20% of the way to the modulator's own.
            sum += term;
            // The harder a modulator moves the value, the more the value shows its colour.
            colour = colour.interpolatedWith (mod->colour, 0.4f * std::abs (term));
        }
        if (colour != shownColour)
            vo->modColour.store (colour);

        // A steady sum causes no update; modOffset is written before updateValue is called.
        if (sum != vo->modOffset.load())
        {
            vo->modOffset = sum;
            param->updateValue (param->getValue(), true, 0.0);
        }
        allZero = allZero && sum == 0.0f;
    }

    // Only a scan with no driving modulator and all sums at 0 lets the next block return early.
    noOffsets.store (! anyDrives && allZero, std::memory_order_relaxed);
    return rebuildWanted;
}
