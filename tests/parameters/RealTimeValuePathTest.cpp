/*
 * Runs modulation and MIDI input for 2000 passes on a second thread, with an allocation counter on
 * that thread, while the main thread keeps the message loop going. Before counting starts, ten
 * warm-up passes and a drained message queue get one-time setup out of the way. Afterwards the
 * recorder shows what reached the host and from which thread.
 */
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "ParamTestHelpers.h"

#include <thread>

using namespace param_test;

// Modulation and MIDI drive parameters from the audio thread every block: that path must not
// allocate or lock, whatever the message thread is doing meanwhile. The host still hears
// values and the learned trigger's gestures, from the message thread.
TEST (RealTimeValuePath, ModulatedAndMidiDrivenUpdatesDoNotAllocate)
{
    HostProcessor host;
    HostRecorder recorder;
    host.addListener (&recorder);

    auto* modulated = host.registerParam (new MidiParam ("Cutoff", { 20.0f, 20000.0f, 0.0f, 0.3f }));
    modulated->getValueObject()->mod_scalars.add (0.5f);
    MidiParam proxy ("Cutoff Proxy", *modulated);

    auto* learned = host.registerParam (new MidiParam ("Level", { 0.0f, 1.0f }));
    learned->mapMidiCommand ({ {}, juce::MidiMessage::controllerEvent (1, 7, 0), 0, 0.0f });
    auto* toggle = host.registerParam (new MidiParam ("Play", { 0.0f, 1.0f }));
    toggle->triggerMode = 1;
    toggle->mapMidiCommand ({ {}, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0, 1.0f });

    juce::MidiBuffer midi, unused;
    // The buffer is filled before the threads start, as adding events can allocate. The controller
    // climbs from 0 to 112 within a block, so the learned parameter keeps changing.
    for (int i = 0; i < 8; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, i * 16), i * 64);
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::noteOff (1, 36), 20);

    auto block = [&] (int n) {
        auto& vo = *modulated->getValueObject();
        vo.modOffset = 0.25f * std::sin ((float) n * 0.1f);
        modulated->updateValue (modulated->getValue(), true, 0.0);
        learned->processMidi (midi, unused, {}, learned->getValue());
        toggle->processMidi (midi, unused, {}, toggle->getValue());
    };

    // Warm-up: the first pass lets the message thread create what it needs.
    std::thread warmUp ([&] { for (int n = 0; n < 10; ++n) block (n); });
    // No message loop runs during this join, so block must not wait for the message thread, or the
    // test would hang here.
    warmUp.join();
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return recorder.count ('v') > 0; }));
    ASSERT_TRUE (testing_helpers::runPostedMessages());

    std::atomic<bool> done { false };
    std::size_t allocations = 0;
    std::thread audio ([&] {
        const ScopedAllocationCounter counter;
        for (int n = 0; n < 2000; ++n)
        {
            block (n);
            // Forty short pauses let the message thread's work fall between the passes.
            if (n % 50 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        // Written before done is set and read after the join, which makes a plain variable enough.
        allocations = counter.getCount();
        done = true;
    });

    const int heardBefore = recorder.count ('v');
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return done.load(); }, 20000));
    audio.join();

    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return recorder.count ('v') > heardBefore; }))
        << "the host still hears the changes";
    EXPECT_NEAR (proxy.getValueObject()->value.load(), modulated->getValueObject()->value.load(), 1.0e-3f);
    EXPECT_GT (recorder.count ('b'), 0);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return recorder.count ('e') == recorder.count ('b'); }));
    EXPECT_EQ (recorder.countOffMessageThread ('b') + recorder.countOffMessageThread ('e'), 0);
    // The recorder is destroyed before the host, which must not keep a pointer to it.
    host.removeListener (&recorder);
}
