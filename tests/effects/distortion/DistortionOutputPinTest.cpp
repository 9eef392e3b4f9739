/*
 * Compares the output of three distortion effects with recorded numbers, so that a change in their
 * sound fails a test. The shaper is called directly, while the overdrive and Zestro run inside an
 * EffectRig that effectFingerprint fits to the noise source in output_pins. A failure prints the
 * new values in the same brace form as the pins here.
 */
#include "effects/distortion/ChebyshevWaveShaper.h"
#include "effects/distortion/OverdriveProcessor.h"
#include "effects/distortion/ZestroProcessor.h"
#include "effects/OutputPins.h"
#include "effects/time/EffectRig.h"

#include <gtest/gtest.h>

using effect_testing::EffectRig;

namespace
{
using namespace output_pins;

// Builds the rig, applies the settings and then runs the noise through it block by block. The rig
// is prepared for 512 samples, so no length may be larger.
template <typename Effect>
Pin effectFingerprint (const std::function<void (Effect&)>& setUp, std::initializer_list<int> lengths)
{
    EffectRig<Effect> rig (48000.0, 512);
    setUp (*rig.effect);
    juce::int64 start = 0;
    return fingerprint (
        [&] (juce::AudioBuffer<float>& block) {
            // The rig counts samples from its first block, the block from 0, so start is taken
            // off: in a second block that begins at 256, the rig's sample 300 is the block's 44.
            rig.run ([&] (int c, juce::int64 i) { return block.getSample (c, (int) (i - start)); }, block.getNumSamples());
            // fingerprint reads the result from the block it passed in, so the rig's output has to
            // be copied back.
            block.makeCopyOf (rig.view, true);
            start = rig.processed;
        },
        lengths);
}

void setNormalised (InternalPlugin& e, int index, float v) { e.getControlParameter (index)->updateValue (v, true, 0.0); }
}   // namespace

TEST (DistortionOutputPins, ShaperOrders)
{
    // In order 2 to 5, read as pins[order - 2].
    const Pin pins[] = {
        { 695.081059, { 0.0471629277f, 0.0370513722f, 0.0578993149f, 0.174437076f } },
        { 388.418858, { 0.0183461141f, -0.0387397371f, 0.0606386401f, -0.0923766568f } },
        { 2518.70034, { -0.224313259f, -0.459159374f, -0.577928364f, -0.543730021f } },
        { 1732.81239, { -0.098246865f, 0.355909735f, -0.488916039f, 0.331595153f } },
    };
    for (int order = 2; order <= 5; ++order)
    {
        ChebyshevWaveShaper shaper;
        shaper.setOrder (order);
        shaper.prepare (512);
        // Odd lengths and a single sample make the shaper carry its state over uneven seams. One
        // cycle is 1380 samples; in the third the final 256 is cut to 212 to end at 4096.
        const auto got = fingerprint ([&] (juce::AudioBuffer<float>& b) { shaper.processBlock (b); }, { 256, 256, 100, 511, 1, 256 });
        expectPinned (got, pins[order - 2], "order " + std::to_string (order));
    }
}

TEST (DistortionOutputPins, OverdriveAndZestro)
{
    const auto overdrive = effectFingerprint<OverdriveProcessor> (
        [] (OverdriveProcessor& e) {
            setNormalised (e, OverdriveProcessor::enabledIndex, 1.0f);
            // Each control gets its own level, 0.3, then 0.4 and so on, so that mixing two of them
            // up can show in the output.
            for (int k = OverdriveProcessor::distBIndex; k <= OverdriveProcessor::distEIndex; ++k)
                setNormalised (e, k, 0.3f + 0.1f * (float) (k - OverdriveProcessor::distBIndex));
            setNormalised (e, OverdriveProcessor::fattenIndex, 0.3f);
        },
        { 256, 512, 77 });
    expectPinned (overdrive, { 1527.73631, { -0.0690870062f, -0.135777786f, 0.203356519f, 0.0372481793f } }, "overdrive");

    // The filter switch gets a pin for each position, picked by the same value below.
    for (float filter : { 0.0f, 1.0f })
    {
        const auto zestro = effectFingerprint<ZestroProcessor> (
            [filter] (ZestroProcessor& e) {
                setNormalised (e, ZestroProcessor::limiterIndex, 1.0f);
                setNormalised (e, ZestroProcessor::filterIndex, filter);
                setNormalised (e, ZestroProcessor::firstBandIndex + 3, 0.8f);
            },
            { 256, 512, 77 });
        expectPinned (zestro, filter == 0.0f ? Pin { 2730.00397, { -0.0690903589f, 0.434655786f, -0.0326600112f, 0.0598445013f } } : Pin { 2014.2503, { -0.0690784305f, -0.402467608f, 0.502766728f, 0.00895761605f } }, "zestro");
    }
}
