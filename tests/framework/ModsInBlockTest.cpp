/*
 * Checks how a ProbePlugin handles MIDI and modulators in processMods, and how its modulator slots
 * are filled, replaced and removed. The tests call processMods directly with 64-sample blocks, so
 * state such as the last program or a MIDI level carries over from one call to the next. Preset
 * steps leave the block as deferred requests and reach PresetRecorder only once pending
 * notifications are flushed. A parameter keeps its modulation depths in mod_scalars, indexed by
 * slot, so the slot tests check the modulator array and that list together.
 */
#include "AllocationCounter.h"
#include "parameters/MetaAutomator.h"
#include "parameters/SeqAutomator.h"
#include "StateTestHelpers.h"

using namespace state_testing;

namespace
{
/** Records the presets it is asked for instead of loading them. */
class PresetRecorder : public ProbePlugin
{
public:
    // Leaves metaTree alone, so the current preset stays the same after a recorded step and the
    // next step starts from the same name.
    void loadPreset (const juce::String& name, bool) override { asked.add (name); }
    juce::StringArray asked;
};

juce::MidiBuffer programChange (int program)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
    return midi;
}
} // namespace

// A step takes two program changes: the first is only stored, the second is compared with it. From
// B, 5 then 7 moves on to C and 7 then 5 moves back to A, while a repeat or a jump of 15 asks for
// nothing.
TEST (ModsInBlock, ProgramChangesStepPresetsOnTheProductProcessorOnly)
{
    struct Case { const char* what; std::vector<int> programs; bool product; const char* expected; };
    const Case cases[] = {
        { "5 then 7", { 5, 7 }, true, "C" },
        { "7 then 5", { 7, 5 }, true, "A" },
        { "5 then 5", { 5, 5 }, true, "" },
        { "5 then 20", { 5, 20 }, true, "" },
        { "first only stores", { 9 }, true, "" },
        { "not the product", { 5, 7 }, false, "" },
    };

    for (const auto& c : cases)
    {
        PresetRecorder p;
        p.isProductProcessor = c.product;
        p.presetNames = { "A", "B", "C" };
        p.metaTree.setProperty ("name", "B", nullptr);
        // A baseline, because the history position need not be 0 when a case starts.
        const int historyBefore = p.sharedData->midiHistory.getPosition();

        juce::AudioBuffer<float> buffer (2, 64);
        for (int program : c.programs)
        {
            auto midi = programChange (program);
            p.processMods (buffer, midi);
        }
        // The audio thread's requests wait for the message thread's next deferred tick.
        DeferredNotifier::flushPending();

        EXPECT_EQ (p.asked.joinIntoString (","), juce::String (c.expected)) << c.what;
        // A program is stored even when it causes no step, so 5 then 20 leaves 20. Off the product
        // processor the value stays at -1.
        EXPECT_EQ (p.lastProgramChange, c.product ? c.programs.back() : -1) << c.what;
        // The position runs round a ring of 20, so the difference is taken modulo 20: from 19 to 1
        // gives (1 - 19 + 20) % 20 = 2 entries.
        const int recorded = (p.sharedData->midiHistory.getPosition() - historyBefore + 20) % 20;
        EXPECT_EQ (recorded, c.product ? (int) c.programs.size() : 0) << c.what;
    }
}

// A name missing from the list acts like index -1: next gives index 0, A, and previous gives (-1 -
// 1 + 3) % 3 = 1, B. With an empty list no preset is asked for at all.
TEST (ModsInBlock, PresetSteppingWrapsAndFallsBack)
{
    struct Case { const char* what; juce::StringArray names; const char* current; const char* next; const char* prev; };
    const Case cases[] = {
        { "middle", { "A", "B", "C" }, "B", "C", "A" },
        { "last wraps", { "A", "B", "C" }, "C", "A", "B" },
        { "not in list", { "A", "B", "C" }, "X", "A", "B" },
        { "case ignored", { "A", "B", "C" }, "b", "C", "A" },
        { "one entry", { "A" }, "A", "A", "A" },
    };
    for (const auto& c : cases)
    {
        PresetRecorder p;
        p.presetNames = c.names;
        p.metaTree.setProperty ("name", c.current, nullptr);
        p.nextPreset();
        p.prevPreset();
        ASSERT_EQ (p.asked.size(), 2) << c.what;
        EXPECT_EQ (p.asked[0], c.next) << c.what;
        EXPECT_EQ (p.asked[1], c.prev) << c.what;
    }

    PresetRecorder empty;
    empty.nextPreset();
    empty.prevPreset();
    EXPECT_TRUE (empty.asked.isEmpty());
}

// An event sets the level at once, and each block without events multiplies it by 0.9: 1.0, 0.9,
// 0.81.
TEST (ModsInBlock, MidiLevelFollowsEventsAndDecays)
{
    ProbePlugin p;
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer none;

    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127), 0);
    p.processMods (buffer, note);
    EXPECT_FLOAT_EQ (p.midiLevels[0], 1.0f);

    p.processMods (buffer, none);
    EXPECT_NEAR (p.midiLevels[0], 0.9f, 1e-6f);
    p.processMods (buffer, none);
    EXPECT_NEAR (p.midiLevels[0], 0.81f, 1e-6f);
    for (int i = 0; i < 30; ++i)
        p.processMods (buffer, none);
    // After 32 empty blocks 0.9 to the power 32 would still be about 0.034, so an exact 0 shows
    // that small levels are cut off rather than left to fade for ever.
    EXPECT_EQ (p.midiLevels[0], 0.0f);

    juce::MidiBuffer wheel;
    wheel.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
    p.processMods (buffer, wheel);
    // The highest wheel value gives about 1.016, so a level can go slightly above 1.
    EXPECT_NEAR (p.midiLevels[0], 16383.0f / 16129.0f, 1e-6f);
}

// The offset is the modulator's value times the depth: a meta value of 40 counts as 0.4, and 0.4 x
// 0.5 = 0.2. Without the product flag the same set-up leaves the offset at 0.
TEST (ModsInBlock, ModulationRunsOnlyOnTheProductProcessorOrInASlot)
{
    for (bool product : { true, false })
    {
        ProbePlugin p;
        p.isProductProcessor = product;
        p.setMod (0, AutoMod::metaMod);
        auto* meta = dynamic_cast<MetaAutomator*> (p.mods.getMod (0).get());
        ASSERT_NE (meta, nullptr);
        meta->meta.setParamValue (40.0f);

        auto& drive = p.param (0);
        // Emptied first so that the added depth lands at index 0, the slot that holds the meta
        // modulator.
        drive.getValueObject()->mod_scalars.clearQuick();
        drive.getValueObject()->mod_scalars.add (0.5f);

        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        p.processMods (buffer, midi);
        EXPECT_NEAR (drive.getValueObject()->modOffset.load(), product ? 0.2f : 0.0f, 1e-5f) << product;

        if (product)
        {
            // Disabling must clear the 0.2 left by the previous block, not merely stop further
            // updates.
            drive.setEnabled (false);
            p.processMods (buffer, midi);
            EXPECT_EQ (drive.getValueObject()->modOffset.load(), 0.0f);
        }
    }
}

TEST (ModsInBlock, GetOrCreateModForReusesAPlainSlotThenAppends)
{
    ProbePlugin p;
    auto& a = p.param (0);
    auto& b = p.param (1);

    auto first = p.getOrCreateModFor (AutoMod::lfoMod, &a);
    ASSERT_EQ (p.mods.size(), 1);
    EXPECT_EQ (first->modType.load(), AutoMod::lfoMod);
    EXPECT_EQ (a.getValueObject()->mod_scalars[0], 1.0f);

    // Asking again for the same kind and parameter finds the modulator already assigned, so no
    // second slot is used.
    EXPECT_EQ (p.getOrCreateModFor (AutoMod::lfoMod, &a), first);

    auto second = p.getOrCreateModFor (AutoMod::lfoMod, &b);
    ASSERT_EQ (p.mods.size(), 2);
    EXPECT_NE (second, first);
    EXPECT_EQ (b.getValueObject()->mod_scalars[1], 1.0f);
    // Slot 1 needs an entry at index 1, so index 0 is filled with a depth of 0 and the first
    // modulator does not move b.
    EXPECT_EQ (b.getValueObject()->mod_scalars[0], 0.0f);

    // With every slot taken by other kinds, nothing is appended and no other modulator is bent.
    while (p.mods.size() < ModulatorArray::maxMods)
        p.addMod (AutoMod::adsrMod);
    EXPECT_EQ (p.getOrCreateModFor (AutoMod::sequencerMod, &a), nullptr);
    EXPECT_EQ (p.mods.size(), ModulatorArray::maxMods);
    // The refused request must not leave a depth behind for a slot it never got.
    EXPECT_LT (a.getValueObject()->mod_scalars.size(), ModulatorArray::maxMods);
}

// The array starts with one plain slot, so the two additions make three. Removing slot 1 turns
// depths 0.1, 0.2, 0.3 into 0.1, 0.3; without that shift the sequencer, now in slot 1, would take
// over the removed modulator's 0.2.
TEST (ModsInBlock, RemovingASlotMovesLaterDepthsDown)
{
    ProbePlugin p;
    p.addMod (AutoMod::lfoMod);
    p.addMod (AutoMod::sequencerMod);
    auto& depths = p.param (0).getValueObject()->mod_scalars;
    depths.clearQuick();
    depths.addArray ({ 0.1f, 0.2f, 0.3f });

    p.removeMod (1);
    ASSERT_EQ (p.mods.size(), 2);
    EXPECT_EQ (p.mods.getMod (1)->modType.load(), AutoMod::sequencerMod);
    EXPECT_FLOAT_EQ (depths[0], 0.1f);
    EXPECT_FLOAT_EQ (depths[1], 0.3f);
    EXPECT_EQ (depths[2], 0.0f);

    // The second call hits the last remaining slot, which is turned back into a plain one, so the
    // array never becomes empty.
    p.removeMod (0);
    p.removeMod (0);
    ASSERT_EQ (p.mods.size(), 1);
    EXPECT_EQ (p.mods.getMod (0)->modType.load(), AutoMod::plainMod);
}

TEST (ModsInBlock, SetModLeavesAFixedModulatorAndIgnoresBadKinds)
{
    ProbePlugin p;
    p.setMod (0, AutoMod::lfoMod);
    auto lfo = p.mods.getMod (0);
    lfo->fixedType = true;

    // None of these calls may replace the fixed modulator or grow the array: a valid kind, a kind
    // out of range, and a slot that does not exist.
    p.setMod (0, AutoMod::adsrMod);
    p.setMod (0, (AutoMod::MOD_TYPE) 9);
    p.setMod (5, AutoMod::adsrMod);
    EXPECT_EQ (p.mods.getMod (0), lfo);
    EXPECT_EQ (p.mods.size(), 1);
    // With only a fixed modulator present, addMod appends nothing and hands back that modulator.
    EXPECT_EQ (p.addMod (AutoMod::metaMod), p.mods.getMod (0));
    EXPECT_EQ (p.mods.size(), 1);
}

TEST (ModsInBlock, BlockWorkDoesNotAllocate)
{
    PresetRecorder p;
    p.isProductProcessor = true;
    p.presetNames = { "A", "B" };
    p.setMod (0, AutoMod::metaMod);
    p.param (0).getValueObject()->mod_scalars.add (0.5f);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // Reserved up front, since clear keeps the storage and the test's own events must not be
    // counted as allocations.
    midi.ensureSize (256);
    auto fill = [&] (int i)
    {
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, i % 128), 0);
        // Cycles through 10, 11 and 12, so each block brings a program different from the one
        // before and the program handling is measured too.
        midi.addEvent (juce::MidiMessage::programChange (1, 10 + (i % 3)), 1);
    };

    // Warm-up blocks, so that storage which grows on first use has its size before counting
    // starts.
    for (int i = 0; i < 50; ++i)
    {
        fill (i);
        p.processMods (buffer, midi);
    }

    std::size_t count = 0;
    {
        ScopedAllocationCounter counter;
        for (int i = 0; i < 200; ++i)
        {
            fill (i);
            p.processMods (buffer, midi);
        }
        count = counter.getCount();
    }
    EXPECT_EQ (count, 0u);
    // Lets work deferred by the blocks run while p still exists.
    testing_helpers::runMessageLoopFor (20);
}
