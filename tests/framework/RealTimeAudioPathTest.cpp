#include "AllocationCounter.h"
#include "ProductHarness.h"
#include <gtest/gtest.h>

TEST (RealTimeAudioPath, SteadyPlaybackWithAGainInTheMasterChainAllocatesNothing)
{
    testing_helpers::ProductHarness h (48000.0, 256);
    ASSERT_NE (h.loadEffect (43, 0), nullptr);
    ASSERT_NE (h.loadEffect (43, 2), nullptr);

    const auto tone = [] (int c, juce::int64 i) { return 0.3f * std::sin (0.01f * (float) i + (float) c); };
    h.runBars (1.0, tone);   // fades settle, the default preset is asked for
    testing_helpers::runMessageLoopFor (50);
    h.runBars (0.25, tone);

    // Host MIDI in every block exercises the block's MIDI copies and MIDI learn.
    h.midi.ensureSize (1024);
    std::size_t allocations = 0;
    for (int block = 0; block < 200; ++block)
    {
        h.midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, block % 128), block % 256);
        ScopedAllocationCounter counter;
        h.processBlock (tone);
        allocations += counter.getCount();
    }
    EXPECT_EQ (allocations, 0u);
}
