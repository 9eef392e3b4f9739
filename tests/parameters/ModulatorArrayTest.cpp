/*
 * Exercises ModulatorArray, whose process call adds each active modulator's output times its depth
 * to a parameter's modOffset and pulls the parameter's modColour towards the modulator's colour.
 * The depths live in the parameter's mod_scalars, where index i belongs to slot i, so adding,
 * removing and loading must keep the two lists in step. Other tests replace modulators while a
 * second thread runs process, and check that depth storage stays put and that a block touches
 * neither heap nor blocking locks.
 */
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "ModulatorTestHelpers.h"
#include "parameters/MetaAutomator.h"
#include "parameters/ModulatorArray.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace modulator_testing;

namespace
{
// Records the thread its last reference went on.
struct WatchedMod : public AutoMod
{
    explicit WatchedMod (std::atomic<std::thread::id*>& where) : releasedOn (where) {}
    // The id is published through a pointer so that null can mean "not released yet". Whoever
    // takes the pointer out of the atomic must delete it.
    ~WatchedMod() override { releasedOn = new std::thread::id (std::this_thread::get_id()); }
    std::atomic<std::thread::id*>& releasedOn;
};
} // namespace

TEST (ModulatorArray, ActiveModulatorsMoveParametersByTheirDepth)
{
    SharedTransport transport;
    ModulatorArray mods;
    // A new array already has one slot, so setMod (0) replaces its modulator and the addMod below
    // creates slot 1.
    ASSERT_EQ (mods.size(), 1);

    auto meta = mods.setMod (0, AutoMod::metaMod);
    auto* knob = dynamic_cast<MetaAutomator*> (meta.get());
    ASSERT_NE (knob, nullptr);
    knob->meta.setParamValue (100.0f);
    mods.addMod (AutoMod::plainMod);

    MidiParam target ("Cutoff", juce::NormalisableRange<float> (0.0f, 1.0f));
    // The range is 0 to 1, so normalised and real values coincide and the result can be checked
    // directly as 0.2 + 0.5 = 0.7.
    target.setValue (0.2f);
    target.getValueObject()->mod_scalars.add (0.5f);
    // The plain slot gets a depth other than zero, so its missing contribution must come from its
    // output and not from its depth.
    target.getValueObject()->mod_scalars.add (1.0f);
    const juce::Array<MidiParam*> params { &target };

    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    juce::MidiBuffer midi;

    // The last argument says whether the sum starts from zero. With true, an offset left by an
    // earlier block does not carry over.
    mods.process (block, midi, params, true);
    EXPECT_FLOAT_EQ (target.getValueObject()->modOffset.load(), 0.5f) << "meta at +1 x depth 0.5; the plain slot adds nothing";
    EXPECT_NEAR (target.getValueObject()->value.load(), 0.7f, 1.0e-6f);
    EXPECT_NEAR (target.getValue(), 0.2f, 1.0e-6f) << "the host still sees the base value";

    meta->active = false;
    mods.process (block, midi, params, true);
    EXPECT_FLOAT_EQ (target.getValueObject()->modOffset.load(), 0.0f) << "a bypassed modulator adds nothing";
    EXPECT_NEAR (target.getValueObject()->value.load(), 0.2f, 1.0e-6f);

    // Blocks with nothing driving and no offset left skip the parameters; a modulator that
    // drives again is heard at once.
    EXPECT_TRUE (mods.leftNoOffsets());
    mods.process (block, midi, params, true);
    meta->active = true;
    mods.process (block, midi, params, true);
    EXPECT_FLOAT_EQ (target.getValueObject()->modOffset.load(), 0.5f) << "driving again after quiet blocks";
    EXPECT_FALSE (mods.leftNoOffsets());
    // An offset the sum keeps (not started from zero) is not "no offset".
    meta->active = false;
    // Nothing drives here, yet the 0.5 of the previous block stays. If leftNoOffsets answered
    // true, a later block could skip the parameters and leave that 0.5 standing.
    mods.process (block, midi, params, false);
    EXPECT_FLOAT_EQ (target.getValueObject()->modOffset.load(), 0.5f);
    EXPECT_FALSE (mods.leftNoOffsets());

    meta->active = true;
    target.getValueObject()->modSuspended = true;
    // modOffset still holds 0.5 from before, so reading 0 afterwards shows that suspension clears
    // an old offset as well as holding back a new one.
    mods.process (block, midi, params, true);
    EXPECT_FLOAT_EQ (target.getValueObject()->modOffset.load(), 0.0f) << "a parameter being recorded is left alone";
    target.getValueObject()->modSuspended = false;

    meta->typeChanged = true;
    EXPECT_TRUE (mods.process (block, midi, params, true)) << "a slot whose kind changed asks to be rebuilt";
}

TEST (ModulatorArray, ReplacedModulatorsAreReleasedOffTheAudioThread)
{
    SharedTransport transport;
    ModulatorArray mods;
    std::atomic<std::thread::id*> releasedOn { nullptr };

    MidiParam target ("Cutoff", juce::NormalisableRange<float> (0.0f, 1.0f));
    const juce::Array<MidiParam*> params { &target };

    std::atomic<bool> stop { false };
    std::thread::id audioThreadId;
    std::thread audio ([&] {
        audioThreadId = std::this_thread::get_id();
        juce::AudioBuffer<float> block (2, blockSize);
        block.clear();
        juce::MidiBuffer midi;
        while (! stop.load())
            mods.process (block, midi, params, true);
    });

    for (int round = 0; round < 20; ++round)
    {
        // No local reference is kept, so the modulator's lifetime depends on the array and on
        // whatever the audio thread holds while running it.
        mods.setMod (0, AutoMod::Ptr (new WatchedMod (releasedOn)));
        juce::Thread::sleep (1); // the audio thread runs it meanwhile
        // The old modulator has to be gone by the time setMod returns, because the next statement
        // reads the id without waiting.
        mods.setMod (0, AutoMod::lfoMod);

        // Exchanging in null takes ownership of the id and resets the marker, so an id from one
        // round cannot satisfy the check of the next.
        auto* id = releasedOn.exchange (nullptr);
        ASSERT_NE (id, nullptr) << "the replaced modulator went with its last reference";
        EXPECT_EQ (*id, std::this_thread::get_id());
        EXPECT_NE (*id, audioThreadId);
        delete id;
    }

    stop = true;
    // The thread uses mods, params and stop by reference, so it must end before these locals are
    // destroyed.
    audio.join();
    EXPECT_EQ (mods.size(), 1);
}

TEST (ModulatorArray, RemovingAModulatorMovesLaterDepthsDown)
{
    SharedTransport transport;
    ModulatorArray mods;
    mods.setMod (0, AutoMod::metaMod);
    mods.addMod (AutoMod::sequencerMod);
    mods.addMod (AutoMod::envelopeFollowerMod);

    MidiParam target ("Cutoff", juce::NormalisableRange<float> (0.0f, 1.0f));
    auto& depths = target.getValueObject()->mod_scalars;
    depths.addArray ({ 0.1f, 0.2f, 0.3f });

    // Slot 1 goes together with its depth 0.2. The envelope follower moves from slot 2 to slot 1
    // and its 0.3 moves with it; otherwise it would start driving the parameter at the sequencer's
    // depth.
    mods.removeMod (1, { &target });
    ASSERT_EQ (mods.size(), 2);
    EXPECT_EQ (mods.getMod (1)->modType.load(), AutoMod::envelopeFollowerMod);
    EXPECT_FLOAT_EQ (depths[1], 0.3f);

    EXPECT_EQ (ModulatorArray::createModulator (9), nullptr);
    // The array held three modulators before the removal, so this null is not for lack of room:
    // addMod refuses metaMod here, although setMod accepted it for slot 0.
    EXPECT_EQ (mods.addMod (AutoMod::metaMod), nullptr);

    auto fixed = mods.getMod (0);
    fixed->fixedType = true;
    // A slot with fixedType keeps its modulator and setMod returns that one, so a non-null result
    // does not prove that the requested kind was installed.
    EXPECT_EQ (mods.setMod (0, AutoMod::lfoMod), fixed);
}

TEST (ModulatorArray, DepthStorageNeverMovesUnderTheAudioCallback)
{
    SharedTransport transport;
    ModulatorArray mods;
    MidiParam target ("Cutoff", juce::NormalisableRange<float> (0.0f, 1.0f));
    auto& depths = target.getValueObject()->mod_scalars;
    // The pointer is taken while the list is still empty, so the storage has to be reserved by the
    // time the parameter is built. Moving it later would pull the memory away from a callback that
    // is reading depths.
    const auto* storage = depths.getRawDataPointer();

    while (mods.size() < ModulatorArray::maxMods)
        ASSERT_NE (mods.addMod (AutoMod::plainMod), nullptr);
    EXPECT_EQ (mods.addMod (AutoMod::plainMod), nullptr);
    // Valid slots run from 0 to maxMods - 1, so this index is one past the end.
    EXPECT_EQ (mods.setMod (ModulatorArray::maxMods, AutoMod::metaMod), nullptr);
    EXPECT_EQ (mods.size(), ModulatorArray::maxMods);

    for (int i = 0; i < ModulatorArray::maxMods; ++i)
        depths.add (0.0f);
    // Each removal also drops the target's depth at that index. juce::Array can shrink its
    // allocation when elements are removed, which is what the storage comparison below guards
    // against.
    while (mods.size() > 2)
        mods.removeMod (mods.size() - 1, { &target });
    EXPECT_EQ (depths.size(), 2);
    EXPECT_EQ (depths.getRawDataPointer(), storage) << "removing depths gave storage back";

    // A stored scene with more depths than there can be modulators keeps only those that fit.
    juce::ValueTree scene ("scene");
    target.saveScene (scene);
    juce::Array<juce::var> many;
    for (int i = 0; i < 3 * ModulatorArray::maxMods; ++i)
        many.add (0.25);
    // Each child of the scene gets the oversized list, so the check does not depend on which node
    // holds the parameter.
    for (auto node : scene)
        node.setProperty ("mod_scalars", many, nullptr);
    target.loadScene (scene);
    EXPECT_EQ (depths.size(), ModulatorArray::maxMods);
    EXPECT_FLOAT_EQ (depths.getLast(), 0.25f);
    EXPECT_EQ (depths.getRawDataPointer(), storage);

    // Blocks read the depths without growing them, so a slot with no depth adds nothing.
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    juce::MidiBuffer midi;
    // clearQuick empties the list but keeps its allocation. Slot 1 then drives at full output
    // without a depth entry, which process must read as 0 without appending one.
    depths.clearQuick();
    auto meta = mods.setMod (1, AutoMod::metaMod);
    dynamic_cast<MetaAutomator&> (*meta).meta.setParamValue (100.0f);
    mods.process (block, midi, { &target }, true);
    EXPECT_EQ (depths.size(), 0);
    EXPECT_FLOAT_EQ (target.getValueObject()->modOffset.load(), 0.0f);
}

namespace
{
/** One modulator of a case: its colour, its output (a meta knob's value / 100) and its depth. */
struct Mover
{
    juce::Colour colour;
    float metaPercent;
    float depth;
};

/** The colour after the terms of one block, each moving every channel towards its modulator's
    by 0.4 x |output x depth|. */
juce::Colour afterBlock (juce::Colour from, const std::vector<Mover>& movers)
{
    float r = from.getRed(), g = from.getGreen(), b = from.getBlue();
    for (const auto& m : movers)
    {
        // The absolute value makes a negative output pull towards the colour too: -50 at depth 1
        // gives p = 0.2, the same as 100 at depth 0.5. With p = 0.2, white moves to red as green
        // and blue fall from 255 to 204.
        const float p = 0.4f * std::abs (m.metaPercent / 100.0f * m.depth);
        r += ((float) m.colour.getRed() - r) * p;
        g += ((float) m.colour.getGreen() - g) * p;
        b += ((float) m.colour.getBlue() - b) * p;
    }
    // Channels stay floating point across the modulators and are rounded once per block.
    return juce::Colour::fromRGB ((juce::uint8) juce::roundToInt (r), (juce::uint8) juce::roundToInt (g), (juce::uint8) juce::roundToInt (b));
}

int channelDistance (juce::Colour a, juce::Colour b)
{
    // The largest difference of a single channel is returned, so the tolerances below apply per
    // channel. Alpha is left out and needs its own check.
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()));
}
}   // namespace

TEST (ModulatorArray, EachTermMovesTheModulationColourTowardsItsModulatorOnTheAudioThreadWithoutHeapOrLock)
{
    struct Case
    {
        const char* what;
        std::vector<Mover> movers;
        bool suspended = false;
    };
    // The two mixed cases differ just in order, because each term works on the result of the one
    // before. Red then lime gives about (230, 209, 184) after one block, while lime then red gives
    // about (235, 204, 184).
    const Case cases[] = {
        { "one red, full output, depth 0.5", { { juce::Colours::red, 100.0f, 0.5f } } },
        { "one blue, negative output", { { juce::Colours::blue, -50.0f, 1.0f } } },
        { "one at depth 0 leaves white", { { juce::Colours::red, 100.0f, 0.0f } } },
        { "red then lime", { { juce::Colours::red, 100.0f, 0.5f }, { juce::Colours::lime, 100.0f, 0.25f } } },
        { "lime then red", { { juce::Colours::lime, 100.0f, 0.25f }, { juce::Colours::red, 100.0f, 0.5f } } },
        { "recording suspends it", { { juce::Colours::red, 100.0f, 0.5f } }, true },
    };

    SharedTransport transport;
    for (const auto& c : cases)
    {
        ModulatorArray mods;
        MidiParam target ("Cutoff", juce::NormalisableRange<float> (0.0f, 1.0f));
        target.setValue (0.5f);
        auto& vo = *target.getValueObject();
        vo.modSuspended = c.suspended;
        for (int i = 0; i < (int) c.movers.size(); ++i)
        {
            const auto& m = c.movers[(size_t) i];
            // For the second mover i equals the array's current size, so setMod has to extend the
            // array here and not merely replace a slot.
            auto meta = mods.setMod (i, AutoMod::metaMod);
            dynamic_cast<MetaAutomator&> (*meta).meta.setParamValue (m.metaPercent);
            meta->colour = m.colour;
            vo.mod_scalars.add (m.depth);
        }
        const juce::Array<MidiParam*> params { &target };
        ASSERT_EQ (vo.modColour.load(), juce::Colours::white);

        // Two blocks on a thread of their own, as an audio device runs them.
        juce::Colour afterOne, afterTwo;
        size_t heap = 0, locks = 0;
        std::thread audio ([&] {
            juce::AudioBuffer<float> block (2, blockSize);
            block.clear();
            juce::MidiBuffer midi;
            // Counting starts after the buffers are built, so their allocations stay out of the
            // totals.
            ScopedAllocationCounter counter;
            mods.process (block, midi, params, true);
            afterOne = vo.modColour.load();
            mods.process (block, midi, params, true);
            afterTwo = vo.modColour.load();
            heap = counter.getAllocations() + counter.getFrees();
            locks = counter.getBlockingLocks();
        });
        audio.join();

        const auto white = juce::Colours::white;
        const auto one = c.suspended ? white : afterBlock (white, c.movers);
        // The second block starts from the colour the first one left, not from white: in the
        // single red case green goes 255, 204, 163.
        const auto two = c.suspended ? white : afterBlock (one, c.movers);
        EXPECT_LE (channelDistance (afterOne, one), 2) << c.what << ": " << afterOne.toDisplayString (false) << " not " << one.toDisplayString (false);
        // The tolerance is one step wider than after the first block, as rounding differences can
        // add up over two blocks.
        EXPECT_LE (channelDistance (afterTwo, two), 3) << c.what << ": " << afterTwo.toDisplayString (false) << " not " << two.toDisplayString (false);
        EXPECT_EQ (afterTwo.getAlpha(), 255) << c.what;
        EXPECT_EQ (heap, 0u) << c.what;
        EXPECT_EQ (locks, 0u) << c.what;
    }
}
