/*
 * Checks the gain plug-in's one parameter, its dB scale and the way it applies gain to audio.
 * Blocks are filled with ones, so each output sample is the gain applied at that moment. The gain
 * ramps across a block from lastGain to the current target, which is why tests run one block to
 * move and a second to see the settled value.
 */
#include "framework/GainProcessor.h"
#include <gtest/gtest.h>

namespace
{
juce::AudioBuffer<float> ones (int channels, int n)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0f, n);
    return b;
}

float gainDb (GainProcessor& g) { return g.getControlParameter (0)->getValueObject()->value.load(); }
} // namespace

TEST (GainProcessor, OneGainParameterCentredOnZeroDb)
{
    // Made through the factory, so the test also proves that type 43 yields a GainProcessor; the
    // cast gives null for any other class.
    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (43));
    auto* gain = dynamic_cast<GainProcessor*> (made.get());
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->getName(), "Gain");
    ASSERT_EQ (gain->getNumParams(), 1);
    ASSERT_EQ (gain->getParameters().size(), 1);
    auto* p = gain->getControlParameter (0);
    EXPECT_EQ (p->id, "Gain");
    EXPECT_EQ (p->getLabel(), "dB");
    EXPECT_EQ (gainDb (*gain), 0.0f);

    struct Case { float normalised, dB; };
    // The scale is not linear on either side of the centre: 0.25 gives -19.35 dB where a straight
    // line from -100 to 0 would give -50.
    for (const auto& c : { Case { 0.5f, 0.0f }, Case { 0.25f, -19.35f }, Case { 0.75f, 13.41f }, Case { 0.0f, -100.0f }, Case { 1.0f, 24.0f } })
    {
        p->updateValue (c.normalised, false, 0.0);
        EXPECT_NEAR (gainDb (*gain), c.dB, 0.01) << c.normalised;
    }

    // A scene without a value resets to the default, which is 0 dB.
    p->loadScene (juce::ValueTree ("scene"));
    EXPECT_NEAR (gainDb (*gain), 0.0f, 1e-3);
}

TEST (GainProcessor, FirstBlockRampsInThenHoldsTheGain)
{
    GainProcessor gain;
    juce::MidiBuffer midi;
    auto b = ones (2, 100);
    gain.processBlock_internal (b, midi);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (b.getSample (c, 0), 0.0f);
        EXPECT_NEAR (b.getSample (c, 50), 0.5f, 1e-6);
        // The ramp from 0 to 1 takes i / 100 at sample i, so the last sample is 0.99 and the full
        // gain first appears in the next block.
        EXPECT_NEAR (b.getSample (c, 99), 0.99f, 1e-5);
    }
    b = ones (2, 100);
    gain.processBlock_internal (b, midi);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (b.getSample (1, i), 1.0f);
}

TEST (GainProcessor, TargetsAtTheEndsOfTheRange)
{
    // 24 dB is 10^(24/20), about 15.8489. The bottom of the range, values below it and NaN give
    // exact silence.
    EXPECT_NEAR (GainProcessor::targetGainFor (24.0f), 15.8489, 1e-3);
    EXPECT_EQ (GainProcessor::targetGainFor (-100.0f), 0.0);
    EXPECT_EQ (GainProcessor::targetGainFor (-120.0f), 0.0);
    EXPECT_EQ (GainProcessor::targetGainFor (std::numeric_limits<float>::quiet_NaN()), 0.0);

    GainProcessor gain;
    juce::MidiBuffer midi;
    gain.getControlParameter (0)->setParamValue (24.0f);
    auto b = ones (2, 64);
    gain.processBlock_internal (b, midi);
    b = ones (2, 64);
    gain.processBlock_internal (b, midi);
    EXPECT_NEAR (b.getSample (0, 10), 15.85f, 0.01f);

    gain.getControlParameter (0)->setParamValue (-100.0f);
    b = ones (2, 64);
    gain.processBlock_internal (b, midi);
    EXPECT_GT (b.getSample (0, 0), 15.0f);
    // Falling from 15.85 to 0 over 64 samples leaves 15.85 / 64, about 0.25, at the last one.
    EXPECT_LT (b.getSample (0, 63), 0.5f);
    b = ones (2, 64);
    gain.processBlock_internal (b, midi);
    EXPECT_EQ (b.getMagnitude (0, 64), 0.0f);
}

TEST (GainProcessor, EmptyOrClearedBlocksOnlyMoveTheStartingGain)
{
    GainProcessor gain;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> empty (2, 0), none (0, 32), cleared (2, 32);
    cleared.clear();

    for (auto* b : { &empty, &none, &cleared })
    {
        // Reset for each buffer, so every one of the three must bring the gain to its target by
        // itself.
        gain.lastGain = 0.0;
        gain.processBlock_internal (*b, midi);
        EXPECT_EQ (gain.lastGain, 1.0);
    }
    EXPECT_TRUE (cleared.hasBeenCleared());

    auto b = ones (2, 32);
    gain.processBlock_internal (b, midi);
    // The ramp already stands at its target, so audio after such blocks starts at full gain
    // instead of fading in.
    EXPECT_EQ (b.getSample (0, 0), 1.0f);
}
