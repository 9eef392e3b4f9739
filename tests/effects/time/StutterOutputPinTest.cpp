/*
 * Compares fingerprints of the stutter's output with stored values for four pitch and movement
 * settings. The fingerprint helper hands over blocks, the lambda runs them through a rig whose
 * transport is shared with the effect, and the result is written back into the same block. Any
 * change to the sound beyond what expectPinned tolerates fails here.
 */
#include "StutterRig.h"
#include "effects/OutputPins.h"
#include "effects/time/StutterProcessor.h"

using namespace output_pins;

// A moving grain at several pitches, read while the transport plays; 2.2 bars at 120 bpm.
TEST (StutterOutputPins, MovingGrainsAtSeveralPitches)
{
    struct Case
    {
        float freq, move, laterFreq;   // normalised; laterFreq from the 100000th sample on
        bool dynamics;
        Pin pin;
    };
    const Case cases[] = {
        { 0.75f, 0.6f, 0.75f, false, { 1918.9517, { -0.221359581f, 0.229507908f, 0.385510057f, -0.020086959f } } },     // +12: decimating
        { 0.35f, 0.6f, 0.35f, false, { 1966.78061, { -0.357159495f, 0.00407910347f, 0.039025858f, -0.103774376f } } },   // interpolating
        { 0.6f, 0.3f, 0.6f, true, { 2149.77566, { 0.13193807f, -0.168888181f, -0.0518195629f, -0.565211833f } } },
        { 0.45f, 0.6f, 0.9f, false, { 1822.8228, { -0.356493086f, -0.306506366f, -0.122772865f, -0.291124612f } } },   // glides across a rate of 1
    };
    for (const auto& c : cases)
    {
        effect_testing::SharedTransportRig<StutterProcessor> r (48000.0, 512);
        auto& fx = r.effect();
        fx.params[StutterProcessor::freqIndex]->updateValue (c.freq, false, 0.0);
        fx.params[StutterProcessor::moveIndex]->updateValue (c.move, false, 0.0);
        fx.setDynamics (c.dynamics);
        juce::int64 start = 0;
        const auto got = fingerprint (
            [&] (juce::AudioBuffer<float>& block) {
                // Tested per block, so the glide begins at the first block that starts at or after
                // sample 100000.
                if (start >= 100000 && c.laterFreq != c.freq)
                    fx.params[StutterProcessor::freqIndex]->updateValue (c.laterFreq, false, 0.0);
                // The rig asks for samples by their absolute index, so the block's start is
                // subtracted to find them.
                r.run ([&] (int ch, juce::int64 i) { return block.getSample (ch, (int) (i - start)); }, block.getNumSamples());
                block.makeCopyOf (r.rig->view, true);
                // Must follow the run, because the lambda above reads start by reference.
                start = r.rig->processed;
            },
            { 256, 512, 77 }, 211200);
        expectPinned (got, c.pin, "stutter " + std::to_string (c.freq) + " " + std::to_string (c.laterFreq));
    }
}
