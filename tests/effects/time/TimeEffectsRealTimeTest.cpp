/*
 * Drives the delay and the Hallmoth effect the way a host would and checks what comes out of the
 * audio thread. One test runs both in a harness, with an editor thread that swaps impulse files
 * and moves parameters while the audio thread adds up allocations, frees and blocking locks block
 * by block. Two atomic flags order the threads: changes start only after the warm-up, and
 * measuring ends only after the last change. The other test calls processBlock on each effect
 * alone, over a grid of rates and block sizes, looking for NaN and infinity.
 */
#include "AllocationCounter.h"
#include "ImpulseFiles.h"
#include "ProductHarness.h"
#include "effects/time/DelayProcessor.h"
#include "effects/time/HallmothProcessor.h"
#include <gtest/gtest.h>
#include <thread>

namespace
{
juce::File roomFile (int i)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varnock-rt").getChildFile ("room" + juce::String (i) + ".wav");
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}
}   // namespace

// Both effects play in master slots while another thread swaps the room ten times and sweeps
// the delay times: the audio thread allocates, frees and blocks on nothing in steady blocks.
TEST (TimeEffectsRealTime, DelayAndHallmothPlayWhileRoomsSwapAndTimesSweep)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (impulse_files::writeNoise (roomFile (i), 0.3 + 0.2 * i, 48000.0, 2));

    testing_helpers::ProductHarness h (48000.0, 256);
    auto* delay = dynamic_cast<DelayProcessor*> (h.loadEffect (DelayProcessor::delayType, 0));
    auto* hallmoth = dynamic_cast<HallmothProcessor*> (h.loadEffect (HallmothProcessor::hallmothType, 1));
    ASSERT_NE (delay, nullptr);
    ASSERT_NE (hallmoth, nullptr);
    hallmoth->impulseTester.loadImpulseFromFile (roomFile (0));
    hallmoth->getMidiParam (2)->setParamValue (50.0f);

    const auto tone = [] (int c, juce::int64 i) { return 0.3f * std::sin (0.01f * (float) i + (float) c); };
    std::atomic<bool> warmedUp { false }, stop { false };
    std::atomic<int> swaps { 0 };

    std::thread editor ([&] {
        while (! warmedUp.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        for (int i = 0; i < 10; ++i)
        {
            hallmoth->impulseTester.loadImpulseFromFile (roomFile (i % 3));
            ++swaps;
            for (int k = 0; k < 10; ++k)
            {
                // Even i sweeps 0 to 0.45 and odd i 0.5 to 0.95, so the value climbs over two
                // swaps and then drops from 0.95 to 0 in one step.
                delay->getMidiParam (DelayProcessor::lineParam (0, DelayProcessor::timeK))->updateValue ((float) ((i * 10 + k) % 20) / 20.0f, false, 0.0);
                delay->getMidiParam (DelayProcessor::lineParam (1, DelayProcessor::offsetK))->updateValue ((float) k / 10.0f, false, 0.0);
                std::this_thread::sleep_for (std::chrono::milliseconds (3));
            }
        }
        stop = true;
    });

    std::size_t allocations = 0, frees = 0, locks = 0;
    bool finite = true;
    int steadyBlocks = 0;
    h.onAudioThread ([&] {
        for (int block = 0; block < 200; ++block)
            h.processBlock (tone);
        warmedUp = true;
        // Runs until the editor is done and at least 200 blocks are counted, so a quick editor
        // cannot leave the sums nearly empty.
        while (! stop.load() || steadyBlocks < 200)
        {
            // A fresh counter covers one block, and its totals are read before allFinite and the
            // sleep, so what the test itself does there is not counted.
            ScopedAllocationCounter counter;
            auto& out = h.processBlock (tone);
            allocations += counter.getAllocations();
            frees += counter.getFrees();
            locks += counter.getBlockingLocks();
            finite = finite && allFinite (out);
            ++steadyBlocks;
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });
    // No ASSERT may stand between the thread's start and this join: its early return would destroy
    // a joinable std::thread, which terminates the program.
    editor.join();

    EXPECT_EQ (swaps.load(), 10);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_EQ (locks, 0u);
    EXPECT_TRUE (finite);
}

// Full-scale noise and silence give finite output at every rate and block size.
TEST (TimeEffectsRealTime, OutputStaysFiniteAtEveryRateAndBlockSize)
{
    ASSERT_TRUE (impulse_files::writeNoise (roomFile (9), 0.05, 48000.0));
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int block : { 1, 7, 64, 512, 4096 })
        {
            std::unique_ptr<InternalPlugin> delay (InternalPlugin::CreatePluginInstance (DelayProcessor::delayType));
            std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (HallmothProcessor::hallmothType));
            auto* hallmoth = dynamic_cast<HallmothProcessor*> (made.get());
            hallmoth->impulseTester.loadImpulseFromFile (roomFile (9));
            for (auto* effect : { delay.get(), made.get() })
            {
                effect->prepareToPlay (rate, block);
                juce::Random random (7);
                juce::AudioBuffer<float> b (2, block);
                juce::MidiBuffer midi;
                // 1024 / block gives 1024 blocks of 1 sample, 146 of 7 and 16 of 64; at 512 and
                // 4096 the floor of 4 applies, leaving two noise and two silent blocks.
                const int blocks = juce::jmax (4, 1024 / block);
                for (int k = 0; k < blocks; ++k)
                {
                    const bool noise = k < blocks / 2;
                    // The effect works in place on this buffer, so silence has to be written again
                    // for each block.
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < block; ++i)
                            b.setSample (c, i, noise ? random.nextFloat() * 2.0f - 1.0f : 0.0f);
                    effect->processBlock (b, midi);
                    ASSERT_TRUE (allFinite (b)) << effect->getName() << " " << rate << " " << block;
                }
            }
        }
}
