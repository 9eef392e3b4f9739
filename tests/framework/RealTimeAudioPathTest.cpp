#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "parameters/ParameterAutomator.h"
#include <gtest/gtest.h>

namespace
{
juce::MidiMessage longSysEx()
{
    std::vector<juce::uint8> bytes (300, 0x11);
    return juce::MidiMessage::createSysExMessage (bytes.data(), (int) bytes.size());
}
}   // namespace

// Steady playback of the whole product does nothing a real-time thread must not: no heap call
// (C library included), no blocking lock. The chain has gains in slots before and beyond the
// fourth, one of them modulated by an LFO, the block brings host MIDI that learned parameters
// follow (a toggle among them, whose gesture goes to the host) and a long SysEx.
TEST (RealTimeAudioPath, SteadyPlaybackOfTheWholeProductAllocatesAndLocksNothing)
{
    for (const int blockSize : { 256, 1024 })
    {
        SCOPED_TRACE (blockSize);
        testing_helpers::ProductHarness h (48000.0, blockSize);
        auto& product = h.get();

        std::vector<MidiParam*> gains;
        for (const int slot : { 0, 2, 5 })
        {
            auto* gain = h.loadEffect (43, slot);
            ASSERT_NE (gain, nullptr) << slot;
            gains.push_back (gain->getControlParameter (0));
        }
        auto* modulated = dynamic_cast<InternalPlugin*> (h.chain().getPlugin (5));
        auto* modulatedGain = gains[2];
        ASSERT_NE (modulated->getOrCreateModFor (AutoMod::lfoMod, modulatedGain), nullptr);

        // A controller learned by the output strip and by an effect, and a note that toggles
        // another effect's parameter.
        product.outNode.volume.mapMidiCommand ({ {}, juce::MidiMessage::controllerEvent (1, 7, 0), 0, 0.0f });
        gains[0]->mapMidiCommand ({ {}, juce::MidiMessage::controllerEvent (1, 7, 0), 0, 0.0f });
        gains[1]->triggerMode = 1;
        gains[1]->mapMidiCommand ({ {}, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0, 1.0f });
        gains[1]->lastUpdateInput = -1.0f;

        const auto tone = [] (int c, juce::int64 i) { return 0.3f * std::sin (0.01f * (float) i + (float) c); };
        const auto sysEx = longSysEx();
        h.midi.ensureSize (4096);
        auto fillMidi = [&] (int block) {
            h.midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, block % 128), block % 64);
            h.midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 70);
            h.midi.addEvent (juce::MidiMessage::noteOff (1, 36), 80);
            h.midi.addEvent (sysEx, 90);
        };

        // The blocks run on an audio thread of their own while the message thread does its
        // share, as in a host. The first hundred let fades settle, ask for the default preset and
        // let the message thread make what the first learned and modulated changes need.
        std::size_t allocations = 0, frees = 0, locks = 0;
        h.onAudioThread ([&] {
            for (int block = 0; block < 300; ++block)
            {
                fillMidi (block);
                if (block < 100)
                {
                    h.processBlock (tone);
                    std::this_thread::sleep_for (std::chrono::microseconds (500));
                    continue;
                }
                ScopedAllocationCounter counter;
                h.processBlock (tone);
                allocations += counter.getAllocations();
                frees += counter.getFrees();
                locks += counter.getBlockingLocks();
            }
        });

        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (frees, 0u);
        EXPECT_EQ (locks, 0u);
        EXPECT_NE (modulatedGain->getValueObject()->modOffset.load(), 0.0f) << "the LFO ran";
        EXPECT_NE (gains[0]->getValue(), 0.0f) << "the controller was followed";
        EXPECT_NE (gains[1]->lastUpdateInput.load(), -1.0f) << "the note toggled";
    }
}

// A slot added while audio runs is sized for the blocks it will see: its first block at the
// prepared size does not allocate.
TEST (RealTimeAudioPath, ASlotAddedWhileRunningAllocatesNothingOnItsFirstBlock)
{
    testing_helpers::ProductHarness h (48000.0, 1024);
    h.onAudioThread ([&] { h.processBlocks (20); });

    ASSERT_NE (h.loadEffect (43, 4), nullptr);
    ASSERT_EQ (h.chain().getNumSlots(), 5);

    std::size_t count = 0;
    h.onAudioThread ([&] {
        ScopedAllocationCounter counter;
        h.processBlock();
        count = counter.getCount();
    });
    EXPECT_EQ (count, 0u);
}

// The host's play head lives for one block; effects in the chain must follow the product's own
// transport, whatever the chain's change messages do.
TEST (RealTimeAudioPath, EffectsInTheChainFollowTheSharedTransportNotTheHostsPlayHead)
{
    testing_helpers::ProductHarness h (48000.0, 256);
    h.processBlocks (4);
    auto* gain = h.loadEffect (43, 1);
    ASSERT_NE (gain, nullptr);

    h.chain().sendChangeMessage();
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return gain->getPlayHead() == &h.get().sharedData->playHead; }));
    EXPECT_EQ (gain->getPlayHead(), &h.get().sharedData->playHead);
}
