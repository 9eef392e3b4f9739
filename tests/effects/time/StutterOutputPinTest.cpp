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
        { 0.75f, 0.6f, 0.75f, false, { 1923.76495, { -0.321312308f, 0.0144838542f, 0.256614059f, 0.109565906f } } },     // +12: decimating
        { 0.35f, 0.6f, 0.35f, false, { 1950.02008, { -0.108370543f, -0.118659094f, 0.0639664382f, -0.116123229f } } },   // interpolating
        { 0.6f, 0.3f, 0.6f, true, { 2164.39815, { 0.154355168f, -0.345823824f, -0.334274381f, -0.228711396f } } },
        { 0.45f, 0.6f, 0.9f, false, { 1800.27594, { -0.27916193f, -0.38818258f, 0.040356271f, -0.179021239f } } },   // glides across a rate of 1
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
                if (start >= 100000 && c.laterFreq != c.freq)
                    fx.params[StutterProcessor::freqIndex]->updateValue (c.laterFreq, false, 0.0);
                r.run ([&] (int ch, juce::int64 i) { return block.getSample (ch, (int) (i - start)); }, block.getNumSamples());
                block.makeCopyOf (r.rig->view, true);
                start = r.rig->processed;
            },
            { 256, 512, 77 }, 211200);
        expectPinned (got, c.pin, "stutter " + std::to_string (c.freq) + " " + std::to_string (c.laterFreq));
    }
}
