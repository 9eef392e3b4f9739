#include "ProductHarness.h"
#include "parameters/ParameterAutomator.h"
#include <gtest/gtest.h>
#include <thread>

// Everything a user does while the looper plays, done to two instances whose blocks run on two
// audio threads of their own: effects added, replaced and removed, MIDI learned, states loaded,
// modulators made and removed. Under the sanitizers this proves that no thread frees what
// another still reads and that the instances share nothing torn.
TEST (RealTimeStress, EditingWhileTwoInstancesPlayOnTheirOwnThreads)
{
    testing_helpers::ProductHarness first (48000.0, 256), second (44100.0, 512);
    std::atomic<bool> stop { false };
    std::atomic<int> blocksRun[2] { { 0 }, { 0 } };
    std::atomic<bool> nonFinite { false };

    auto play = [&] (testing_helpers::ProductHarness& h, int index) {
        h.midi.ensureSize (1024);
        const auto tone = [] (int c, juce::int64 i) { return 0.25f * std::sin (0.02f * (float) i + (float) c); };
        for (int block = 0; ! stop.load(); ++block)
        {
            h.midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, block % 128), 0);
            h.midi.addEvent (juce::MidiMessage::noteOn (1, 36 + block % 4, (juce::uint8) 100), 3);
            h.midi.addEvent (juce::MidiMessage::programChange (1, block % 3), 5);
            auto& out = h.processBlock (tone);
            for (int c = 0; c < out.getNumChannels(); ++c)
                if (! std::isfinite (out.getMagnitude (c, 0, out.getNumSamples())))
                    nonFinite = true;
            ++blocksRun[index];
        }
    };

    std::thread audioA (play, std::ref (first), 0), audioB (play, std::ref (second), 1);

    juce::MemoryBlock savedState;
    second.get().getStateInformation (savedState);

    const auto deadline = juce::Time::getMillisecondCounter() + 3000;
    for (int round = 0; juce::Time::getMillisecondCounter() < deadline || round < 6; ++round)
    {
        auto& product = first.get();
        const int slot = round % 3;

        if (auto* gain = first.loadEffect (43, slot))
        {
            auto* target = gain->getControlParameter (0);
            if (auto mod = gain->getOrCreateModFor (AutoMod::lfoMod, target))
                if (round % 2 == 1)
                    gain->removeMod (gain->mods.size() - 1);
        }
        if (round % 4 == 3)
            first.chain().getPluginRef ((slot + 1) % 3)->removePlugin();
        if (round == 2)
            first.chain().getPluginRef (4);   // a slot beyond the fourth, while audio runs

        product.gainParam.armed = true;   // learns the next controller on the audio thread
        if (auto mod = product.getOrCreateModFor (AutoMod::lfoMod, &product.mixParam); mod != nullptr && round % 3 == 2)
            product.removeMod (product.mods.size() - 1);

        if (round % 5 == 4)
            product.setStateInformation (savedState.getData(), (int) savedState.getSize());

        testing_helpers::runMessageLoopFor (10);
    }

    // Let a pending state load finish before the instances go.
    testing_helpers::runMessageLoopUntil ([&] { return ! first.get().isLoading(); }, 5000);
    stop = true;
    audioA.join();
    audioB.join();

    EXPECT_GT (blocksRun[0].load(), 50);
    EXPECT_GT (blocksRun[1].load(), 50);
    EXPECT_FALSE (nonFinite.load());
}
