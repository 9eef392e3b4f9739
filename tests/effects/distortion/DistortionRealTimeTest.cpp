/*
 * Checks the bit crusher, overdrive and Zestro under the demands of live playback. The first test
 * plays them together in a ProductHarness while a second thread changes their parameters, and
 * counts what the audio thread allocates, frees and waits for. The second runs each effect alone
 * over many sample rates and block sizes and looks for values that are not finite. Both start from
 * turnEverythingOn, so that the optional stages take part.
 */
#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "effects/distortion/BitCrusherProcessor.h"
#include "effects/distortion/OverdriveProcessor.h"
#include "effects/distortion/ZestroProcessor.h"
#include <gtest/gtest.h>
#include <thread>

namespace
{
bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;
    return true;
}

/** Everything on: the overdrive and Zestro enabled, every "Dist" at 100 %, both switches on. */
void turnEverythingOn (InternalPlugin& effect)
{
    // Values are normalised, so 1 is the top of a parameter's range.
    auto set = [&effect] (int index, float normalised) {
        if (auto* p = effect.getControlParameter (index))
            p->updateValue (normalised, false, 0.0);
    };
    // The index constants belong to one class each, so the effect's type has to be known before
    // any of them is used.
    if (dynamic_cast<OverdriveProcessor*> (&effect) != nullptr)
    {
        set (OverdriveProcessor::enabledIndex, 1.0f);
        for (int k = OverdriveProcessor::distBIndex; k <= OverdriveProcessor::distEIndex; ++k)
            set (k, 1.0f);
        set (OverdriveProcessor::fattenIndex, 1.0f);
    }
    if (dynamic_cast<ZestroProcessor*> (&effect) != nullptr)
    {
        set (ZestroProcessor::limiterIndex, 1.0f);
        set (ZestroProcessor::filterIndex, 1.0f);
    }
    if (dynamic_cast<BitCrusherProcessor*> (&effect) != nullptr)
        set (BitCrusherProcessor::noiseIndex, 1.0f);
}
}   // namespace

// The three effects play in master slots while another thread sweeps every parameter of each:
// the audio thread allocates, frees and blocks on nothing in steady blocks.
TEST (DistortionRealTime, ThreeEffectsPlayWhileEveryParameterSweeps)
{
    testing_helpers::ProductHarness h (48000.0, 256);
    std::vector<InternalPlugin*> effects;
    int slot = 0;
    for (int type : { BitCrusherProcessor::typeCode, OverdriveProcessor::typeCode, ZestroProcessor::typeCode })
    {
        auto* e = h.loadEffect (type, slot++);
        ASSERT_NE (e, nullptr) << type;
        turnEverythingOn (*e);
        effects.push_back (e);
    }

    const auto tone = [] (int c, juce::int64 i) { return 0.5f * std::sin (0.01f * (float) i + (float) c); };
    // The two threads meet only through these atomics: the audio side sets warmedUp to let the
    // sweeps begin, and the editor sets stop once they are done.
    std::atomic<bool> warmedUp { false }, stop { false };
    std::atomic<int> sweeps { 0 };

    std::thread editor ([&] {
        while (! warmedUp.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        for (int step = 0; step < 6; ++step)
        {
            // Values move through 0, 0.2 and so on up to 1. As 7 % 6 = 1, a parameter goes up one
            // step per sweep and wraps, so six sweeps give it all six values: index 2 starts at 2
            // / 5 = 0.4, reaches 1 at step 3 and 0 at step 4.
            for (auto* e : effects)
                for (int i = 0; i < e->getNumParams(); ++i)
                    if (auto* p = e->getControlParameter (i))
                        // The switches that keep each effect running stay on.
                        if (! (i == 0 && e != effects[0]))
                            p->updateValue ((float) ((step * 7 + i) % 6) / 5.0f, false, 0.0);
            ++sweeps;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        stop = true;
    });

    // Plain variables are enough, since the editor thread never touches them.
    std::size_t allocations = 0, frees = 0, locks = 0;
    bool finite = true;
    int steadyBlocks = 0;
    h.onAudioThread ([&] {
        // These blocks are not counted, so that work done only at the start of playback stays out
        // of the totals.
        for (int block = 0; block < 100; ++block)
            h.processBlock (tone);
        warmedUp = true;
        // Runs until the sweeps are over and at least 150 blocks are counted, whichever comes
        // later.
        while (! stop.load() || steadyBlocks < 150)
        {
            // A new counter for each block, read straight after processBlock, keeps the finite
            // check and the sleep out of the totals.
            ScopedAllocationCounter counter;
            auto& out = h.processBlock (tone);
            allocations += counter.getAllocations();
            frees += counter.getFrees();
            locks += counter.getBlockingLocks();
            finite = finite && allFinite (out);
            ++steadyBlocks;
            // The pause spreads the blocks over time, so that parameter changes fall between and
            // during many of them.
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });
    editor.join();

    // Shows that the sweeps really took place; without them the zero counts would say little.
    EXPECT_EQ (sweeps.load(), 6);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_EQ (locks, 0u);
    EXPECT_TRUE (finite);
}

// Full-scale noise with everything on, then silence, give finite output at every rate and block size.
TEST (DistortionRealTime, OutputStaysFiniteAtEveryRateAndBlockSize)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int block : { 1, 7, 64, 512, 4096 })
            for (int type : { BitCrusherProcessor::typeCode, OverdriveProcessor::typeCode, ZestroProcessor::typeCode })
            {
                std::unique_ptr<InternalPlugin> effect (InternalPlugin::CreatePluginInstance (type));
                ASSERT_NE (effect, nullptr);
                turnEverythingOn (*effect);
                effect->prepareToPlay (rate, block);
                // A fixed seed gives the same noise in each run, so a failure can be repeated.
                juce::Random random (7);
                juce::AudioBuffer<float> b (2, block);
                juce::MidiBuffer midi;
                // About 2048 samples, but never fewer than four blocks: 2048 blocks of 1, 292 of
                // 7, 32 of 64, and 4 of both 512 and 4096.
                const int blocks = juce::jmax (4, 2048 / block);
                for (int k = 0; k < blocks; ++k)
                {
                    // The second half is silent, so that filter tails and other decaying state are
                    // checked as well.
                    const bool noise = k < blocks / 2;
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < block; ++i)
                            b.setSample (c, i, noise ? random.nextFloat() * 2.0f - 1.0f : 0.0f);
                    effect->processBlock (b, midi);
                    ASSERT_TRUE (allFinite (b)) << effect->getName() << " " << rate << " " << block;
                }
            }
}
