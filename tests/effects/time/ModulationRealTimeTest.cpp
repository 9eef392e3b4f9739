/*
 * Runs six time effects, with the ring modulator's inner stages switched on, through two checks.
 * The first loads them together into one ProductHarness, moves their parameters and the host tempo
 * between blocks, and adds up the allocations, frees and blocking locks seen while blocks are
 * processed. The second creates each effect alone, feeds it a quarter second of noise and then
 * silence, and checks that the output stays finite and dies away.
 */
#include "AllocationCounter.h"
#include "EffectRig.h"
#include "ProductHarness.h"
#include "effects/time/ChorusProcessor.h"
#include "effects/time/FlangerProcessor.h"
#include "effects/time/ReverbProcessor.h"
#include "effects/time/RingModProcessor.h"
#include "effects/time/TremoloProcessor.h"
#include "effects/time/VibratoProcessor.h"

#include <gtest/gtest.h>
#include <thread>

using testing_helpers::ProductHarness;

namespace
{
constexpr int modulationTypes[] = { ChorusProcessor::typeCode, FlangerProcessor::typeCode, ReverbProcessor::typeCode,
                                    RingModProcessor::typeCode, TremoloProcessor::typeCode, VibratoProcessor::typeCode };

float noise (int, juce::int64)
{
    // Each calling thread gets its own generator seeded with 7, so no state is shared between
    // threads. It is not reseeded per case: later cases continue the sequence.
    static thread_local juce::Random random (7);
    return random.nextFloat() * 2.0f - 1.0f;
}

void switchRingStagesOn (InternalPlugin& effect)
{
    // The cast gives null for the other five types, which therefore pass through unchanged.
    if (auto* ring = dynamic_cast<RingModProcessor*> (&effect))
        for (int index : { (int) RingModProcessor::flangerEnableIndex, (int) RingModProcessor::chorusEnableIndex, (int) RingModProcessor::filterEnableIndex })
            ring->getControlParameter (index)->updateValue (1.0f, true, 0.0);
}
}   // namespace

TEST (ModulationRealTime, SixInMasterSlotsNeverAllocateLockOrWaitWhileEverythingSweeps)
{
    ProductHarness h (48000.0, 256);
    std::vector<InternalPlugin*> effects;
    for (int slot = 0; slot < 6; ++slot)
    {
        auto* e = h.loadEffect (modulationTypes[slot], slot);
        ASSERT_NE (e, nullptr) << modulationTypes[slot];
        switchRingStagesOn (*e);
        effects.push_back (e);
    }

    std::size_t allocations = 0, frees = 0, locks = 0;
    ProductHarness::onAudioThread ([&] {
        // These blocks run before any counter exists, so work the effects do on their first blocks
        // is not counted.
        for (int block = 0; block < 60; ++block)
            h.processBlock (noise);
        for (int block = 0; block < 600; ++block)
        {
            // Rates, depths and the tempo move as a modulator and a host would move them.
            const float phase = (float) block / 600.0f;
            h.host.bpm = 60.0 + 120.0 * phase;
            // The sine keeps normalised values between 0.05 and 0.95, and adding i puts
            // neighbouring parameters at different phases. Parameters marked integersOnly are left
            // alone.
            for (auto* e : effects)
                for (int i = 0; i < e->getNumParams(); ++i)
                    if (auto* p = e->getControlParameter (i); p != nullptr && ! p->getValueObject()->integersOnly.load())
                        p->updateValue (0.5f + 0.45f * std::sin (phase * 12.0f + (float) i), false, 0.0);

            // Created after the parameter updates, so that their own cost stays out of the totals.
            ScopedAllocationCounter counter;
            h.processBlock (noise);
            allocations += counter.getAllocations();
            frees += counter.getFrees();
            locks += counter.getBlockingLocks();
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_EQ (locks, 0u);
}

TEST (ModulationRealTime, FiniteOnFullScaleNoiseAndSilentAfterTheTailAtEveryRateAndBlock)
{
    struct Case
    {
        double rate;
        int block;
        double seconds;
    };
    const Case cases[] = { { 44100.0, 1, 3.0 }, { 48000.0, 4096, 5.0 }, { 96000.0, 37, 5.0 }, { 192000.0, 512, 5.0 }, { 48000.0, 160, 5.0 } };
    for (const auto& k : cases)
        for (int type : modulationTypes)
        {
            std::unique_ptr<InternalPlugin> effect (InternalPlugin::CreatePluginInstance (type));
            switchRingStagesOn (*effect);
            testing_helpers::FakePlayHead host;
            effect->setPlayHead (&host);
            effect->prepareToPlay (k.rate, k.block);

            juce::AudioBuffer<float> buffer (2, k.block);
            juce::MidiBuffer midi;
            const auto total = (juce::int64) (k.seconds * k.rate), noiseEnd = (juce::int64) (0.25 * k.rate);
            bool finite = true;
            float tail = 0.0f;
            // Whole blocks are run, so the last may pass the total: 240000 samples in blocks of
            // 4096 take 59 blocks, or 241664 samples.
            for (juce::int64 t = 0; t < total; t += k.block)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < k.block; ++i)
                        buffer.setSample (c, i, t + i < noiseEnd ? noise (c, t + i) : 0.0f);
                effect->processBlock (buffer, midi);
                // The play head moves on by hand after each block, so the next one sees the
                // transport advanced.
                host.advance (k.block, k.rate);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < k.block; ++i)
                    {
                        const float v = buffer.getSample (c, i);
                        finite = finite && std::isfinite (v);
                        // Measures the peak from the last quarter second on. A NaN would not raise
                        // it, because std::max keeps the old value then; the finite flag catches
                        // that case.
                        if (t + i > total - (juce::int64) (0.25 * k.rate))
                            tail = std::max (tail, std::abs (v));
                    }
            }
            EXPECT_TRUE (finite) << effect->getName() << " at " << k.rate << " / " << k.block;
            EXPECT_LT (tail, 1.0e-3f) << effect->getName() << " at " << k.rate << " / " << k.block;
        }
}
