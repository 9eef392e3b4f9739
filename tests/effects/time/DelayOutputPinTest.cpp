/*
 * Plays the Delay through 2.2 s of audio in two settings and compares a fingerprint of the output
 * with stored figures, so a change in the sound of the lines, filters or sweeps shows up as a
 * mismatch. Time comes from a clock the test moves, and the LFO tables are awaited first, which
 * keeps the result repeatable.
 */
#include "../../parameters/WaveGeneratorWait.h"
#include "StutterRig.h"
#include "effects/OutputPins.h"
#include "effects/time/DelayProcessor.h"
#include "parameters/WaveGenAutomator.h"

using namespace output_pins;

// The Delay as a chain slot plays it (its LFOs sweeping the line filters), under a playing
// transport, with repeats fed back and a time moved halfway; 2.2 s at 48 kHz.
TEST (DelayOutputPins, TwoSweptLinesWithFeedbackAndATimeChange)
{
    using P = DelayProcessor;
    struct Case
    {
        const char* name;
        float feedback, time1, laterTime1, pan2, dryDb;   // feedback in %, times in measures, pan normalised
        Pin pin;
    };
    const Case cases[] = {
        { "defaults", 50.0f, 0.5f, 0.5f, 0.5f, 0.0f, { 1697.90307, { 0.143253803f, -0.422225863f, 0.300900847f, -0.309517145f } } },
        { "wet only: short, fed back, moved", 80.0f, 0.125f, 0.1875f, 0.1f, -80.0f, { 529.432113, { -0.0400052704f, -0.0282125119f, -0.0202184431f, -0.0653441176f } } },
    };
    for (const auto& c : cases)
    {
        effect_testing::SharedTransportRig<P> r (48000.0, 512);
        auto& fx = r.effect();
        fx.isInEffectSlot = true;
        juce::int64 nowMs = 1000;
        fx.clock = [&nowMs] { return nowMs; };
        fx.getMidiParam (P::lineParam (0, P::feedbackK))->setParamValue (c.feedback);
        fx.getMidiParam (P::lineParam (0, P::timeK))->setParamValue (c.time1);
        fx.getMidiParam (P::lineParam (1, P::panK))->updateValue (c.pan2, true, 0.0);
        fx.getMidiParam (2)->setParamValue (c.dryDb);
        for (int i = 0; i < fx.mods.size(); ++i)
        {
            if (auto* lfo = dynamic_cast<WaveGenAutomator*> (fx.mods.getMod (i).get()))
            {
                // Starting before a table is ready would make the sweep, and so the fingerprint,
                // depend on thread timing.
                ASSERT_TRUE (wave_testing::waitForFreshTable (*lfo->generator));
            }
        }

        juce::int64 start = 0;
        const auto got = fingerprint (
            [&] (juce::AudioBuffer<float>& block) {
                // 52800 is half of the 105600 samples. The change lands on the first block
                // starting there or later, and setting the same value again in later blocks is
                // harmless.
                if (start >= 52800 && c.laterTime1 != c.time1)
                    fx.getMidiParam (P::lineParam (0, P::timeK))->setParamValue (c.laterTime1);
                // Small steps keep the Delay from seeing a pause, which would clear its lines.
                nowMs += 5;
                // The rig asks by absolute sample index, so the block's start is subtracted.
                r.run ([&] (int ch, juce::int64 i) { return block.getSample (ch, (int) (i - start)); }, block.getNumSamples());
                block.makeCopyOf (r.rig->view, true);
                start = r.rig->processed;
            },
            { 256, 512, 77 }, 105600);
        expectPinned (got, c.pin, c.name);
    }
}
