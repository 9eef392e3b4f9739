#include <gtest/gtest.h>

#include "ModulatorTestHelpers.h"
#include "parameters/MetaAutomator.h"
#include "parameters/ModulatorArray.h"

#include <atomic>
#include <thread>

using namespace modulator_testing;

namespace
{
// Records the thread its last reference went on.
struct WatchedMod : public AutoMod
{
    explicit WatchedMod (std::atomic<std::thread::id*>& where) : releasedOn (where) {}
    ~WatchedMod() override { releasedOn = new std::thread::id (std::this_thread::get_id()); }
    std::atomic<std::thread::id*>& releasedOn;
};
} // namespace

TEST (ModulatorArray, ActiveModulatorsMoveParametersByTheirDepth)
{
    SharedTransport transport;
    ModulatorArray mods;
    ASSERT_EQ (mods.size(), 1);

    auto meta = mods.setMod (0, AutoMod::metaMod);
    auto* knob = dynamic_cast<MetaAutomator*> (meta.get());
    ASSERT_NE (knob, nullptr);
    knob->meta.setParamValue (100.0f);
    mods.addMod (AutoMod::plainMod);

    MidiParam target ("Cutoff", juce::NormalisableRange<float> (0.0f, 1.0f));
    target.setValue (0.2f);
    target.getValueObject()->mod_scalars.add (0.5f);
    target.getValueObject()->mod_scalars.add (1.0f);
    const juce::Array<MidiParam*> params { &target };

    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    juce::MidiBuffer midi;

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
    mods.process (block, midi, params, false);
    EXPECT_FLOAT_EQ (target.getValueObject()->modOffset.load(), 0.5f);
    EXPECT_FALSE (mods.leftNoOffsets());

    meta->active = true;
    target.getValueObject()->modSuspended = true;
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
        mods.setMod (0, AutoMod::Ptr (new WatchedMod (releasedOn)));
        juce::Thread::sleep (1); // the audio thread runs it meanwhile
        mods.setMod (0, AutoMod::lfoMod);

        auto* id = releasedOn.exchange (nullptr);
        ASSERT_NE (id, nullptr) << "the replaced modulator went with its last reference";
        EXPECT_EQ (*id, std::this_thread::get_id());
        EXPECT_NE (*id, audioThreadId);
        delete id;
    }

    stop = true;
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

    mods.removeMod (1, { &target });
    ASSERT_EQ (mods.size(), 2);
    EXPECT_EQ (mods.getMod (1)->modType.load(), AutoMod::envelopeFollowerMod);
    EXPECT_FLOAT_EQ (depths[1], 0.3f);

    EXPECT_EQ (ModulatorArray::createModulator (9), nullptr);
    EXPECT_EQ (mods.addMod (AutoMod::metaMod), nullptr);

    auto fixed = mods.getMod (0);
    fixed->fixedType = true;
    EXPECT_EQ (mods.setMod (0, AutoMod::lfoMod), fixed);
}

TEST (ModulatorArray, DepthStorageNeverMovesUnderTheAudioCallback)
{
    SharedTransport transport;
    ModulatorArray mods;
    MidiParam target ("Cutoff", juce::NormalisableRange<float> (0.0f, 1.0f));
    auto& depths = target.getValueObject()->mod_scalars;
    const auto* storage = depths.getRawDataPointer();

    while (mods.size() < ModulatorArray::maxMods)
        ASSERT_NE (mods.addMod (AutoMod::plainMod), nullptr);
    EXPECT_EQ (mods.addMod (AutoMod::plainMod), nullptr);
    EXPECT_EQ (mods.setMod (ModulatorArray::maxMods, AutoMod::metaMod), nullptr);
    EXPECT_EQ (mods.size(), ModulatorArray::maxMods);

    for (int i = 0; i < ModulatorArray::maxMods; ++i)
        depths.add (0.0f);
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
    depths.clearQuick();
    auto meta = mods.setMod (1, AutoMod::metaMod);
    dynamic_cast<MetaAutomator&> (*meta).meta.setParamValue (100.0f);
    mods.process (block, midi, { &target }, true);
    EXPECT_EQ (depths.size(), 0);
    EXPECT_FLOAT_EQ (target.getValueObject()->modOffset.load(), 0.0f);
}
