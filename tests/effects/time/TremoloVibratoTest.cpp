/*
 * Measures the tremolo and the vibrato by feeding constants or sines through an effect rig and
 * looking at the output sample by sample. Where ramps or start-up fades would disturb a reading,
 * audio runs past them first. The tremolo checks read gain as output over input; the vibrato
 * checks look for delay, fades and jumps, and also read the delay line and the LFO generator
 * directly to see whether they moved.
 */
#include "EffectRig.h"
#include "effects/time/TremoloProcessor.h"
#include "effects/time/VibratoProcessor.h"
#include "parameters/ParameterSetup.h"
#include "../../parameters/WaveGeneratorWait.h"

#include <gtest/gtest.h>

using effect_testing::EffectRig;
using effect_testing::setValue;

TEST (Tremolo, GainIsUnityAtDepthZeroAndStaysWithinZeroToOneAtFullDepth)
{
    struct Case
    {
        float depth, mix;
        float lowest, highest;   // of output / input
    };
    // At Mix 0 the gain is 1 even at full depth, which shows that Mix blends the dry input back
    // in.
    for (const auto& k : { Case { 0.0f, 100.0f, 1.0f, 1.0f }, Case { 100.0f, 100.0f, 0.0f, 1.0f }, Case { 100.0f, 0.0f, 1.0f, 1.0f } })
    {
        EffectRig<TremoloProcessor> rig (48000.0, 256);
        auto& t = *rig.effect;
        setValue (*t.getControlParameter (TremoloProcessor::mixIndex), k.mix);
        setValue (*t.getControlParameter (TremoloProcessor::depthIndex), k.depth);
        rig.runFor (9600, EffectRig<TremoloProcessor>::constant (0.5f));   // gain ramps settle
        float lowest = 10.0f, highest = -10.0f, worstStereo = 0.0f;
        // Two seconds of audio; the full-depth case needs the LFO to reach both ends within them.
        rig.runFor (48000 * 2, EffectRig<TremoloProcessor>::constant (0.5f), [&] (juce::int64, const juce::AudioBuffer<float>& b, int i) {
            lowest = std::min (lowest, b.getSample (0, i) / 0.5f);
            highest = std::max (highest, b.getSample (0, i) / 0.5f);
            worstStereo = std::max (worstStereo, std::abs (b.getSample (0, i) - b.getSample (1, i)));
        });
        EXPECT_NEAR (lowest, k.lowest, 0.01f) << k.depth << " % at Mix " << k.mix;
        EXPECT_NEAR (highest, k.highest, 0.01f) << k.depth << " % at Mix " << k.mix;
        // The 0.01 tolerance above would let a gain of -0.005 through; this bound keeps the gain
        // from turning the signal over.
        EXPECT_GE (lowest, -1.0e-6f);
        EXPECT_EQ (worstStereo, 0.0f);
    }
}

TEST (Tremolo, StartsAtEightPercentAndATenthOfAMeasure)
{
    TremoloProcessor t;
    EXPECT_NEAR (ParameterSetup::valueOf (*t.getControlParameter (TremoloProcessor::depthIndex)), 8.0f, 1.0e-3f);
    EXPECT_EQ (t.getControlParameter (TremoloProcessor::freqIndex)->getLabel(), "meas");
    EXPECT_FALSE (t.lfo.generator->stereo.load());
    // Compares pointers, not numbers: the depth knob and the LFO's amplitude must share one value
    // object.
    EXPECT_EQ (t.getControlParameter (TremoloProcessor::depthIndex)->getValueObject(), t.lfo.amplitude->getValueObject());
}

//==============================================================================
TEST (Vibrato, DepthZeroGivesTheInputWithoutDelayOnceTheRampSettles)
{
    // A signal that changes every sample: a constant cannot show a delay, and at "Mix" 50 % a
    // hidden sample of delay would comb-filter it.
    const auto wiggle = [] (int c, juce::int64 t) { return 0.4f * std::sin (0.7f * (float) t + (float) c); };
    for (const float mix : { 100.0f, 50.0f })
    {
        EffectRig<VibratoProcessor> rig (44100.0, 256);
        setValue (*rig.effect->getControlParameter (VibratoProcessor::mixIndex), mix);
        setValue (*rig.effect->getControlParameter (VibratoProcessor::depthIndex), 0.0f);
        float worst = 0.0f;
        rig.runFor (8192, wiggle, [&] (juce::int64 t, const juce::AudioBuffer<float>& b, int i) {
            // 1024 is past the resampler's 1000-sample rise, which would otherwise count as error.
            if (t >= 1024)
                for (int c = 0; c < 2; ++c)
                    worst = std::max (worst, std::abs (b.getSample (c, i) - wiggle (c, t)));
        });
        EXPECT_LT (worst, 1.0e-5f) << "Mix " << mix;
        EXPECT_EQ (rig.effect->getLatencySamples(), 0);
        EXPECT_EQ (rig.effect->line.getCurrentDelay(), 0.0f);
    }
}

// Like every internal effect, a start of playback crosses from the dry input over 10 ms (the
// first two blocks here); under it the resampler's own gain rises from silence over 1000 samples.
TEST (Vibrato, TheFirstThousandSamplesFadeIn)
{
    EffectRig<VibratoProcessor> rig (44100.0, 256);
    setValue (*rig.effect->getControlParameter (VibratoProcessor::depthIndex), 0.0f);
    std::vector<float> out;
    rig.runFor (2048, EffectRig<VibratoProcessor>::constant (1.0f), [&] (juce::int64, const juce::AudioBuffer<float>& b, int i) {
        out.push_back (b.getSample (0, i));
    });
    // Sample i has gain (i + 1) / 1000, so index 600 gives 0.601; the input is 1, so the output is
    // the gain itself.
    EXPECT_NEAR (out[600], 0.601f, 0.002f);
    EXPECT_NEAR (out[900], 0.901f, 0.002f);
    // Starts by comparing 513 with 512, the first sample after the two blocks of the dry
    // crossfade.
    for (size_t i = 513; i < 1000; ++i)
        ASSERT_GE (out[i], out[i - 1]) << i;
    EXPECT_NEAR (out[1200], 1.0f, 1.0e-5f);
}

TEST (Vibrato, TheWriteWrapCausesNoFade)
{
    EffectRig<VibratoProcessor> rig (44100.0, 512);
    // Until the sine's table arrives the generator plays its first one, whose edges are jumps.
    ASSERT_TRUE (wave_testing::waitForFreshTable (*rig.effect->lfo.generator, 5000 * testing_helpers::slowdown));
    const auto tone = [] (int, juce::int64 t) { return 0.5f * std::sin (0.003f * (float) t); };
    int jumps = 0;
    rig.runFor (44100 * 5, tone, [&] (juce::int64, const juce::AudioBuffer<float>&, int i) {
        // The callback runs per sample, so the block's jumps are added once, at its first sample.
        if (i == 0)
            jumps += rig.effect->line.getJumps().size();
    });
    EXPECT_EQ (jumps, 0) << "the sine LFO and two wraps of the two-second line";
}

TEST (Vibrato, DisabledFreezesTheLfoAndPassesTheBlock)
{
    EffectRig<VibratoProcessor> rig (44100.0, 256);
    rig.runFor (1024, EffectRig<VibratoProcessor>::constant (0.2f));
    rig.effect->enabledParam.updateValue (0.0f, true, 0.0);
    rig.runFor (512, EffectRig<VibratoProcessor>::constant (0.2f));   // the base's mix glides to dry
    // Taken after the glide to dry, so the comparison at the end covers only the disabled stretch.
    const float angle = rig.effect->lfo.generator->currentAngle.load();
    const float write = rig.effect->line.writePosition;
    // The input moves from 0.2 to 0.3, so anything still read from the delay line would show;
    // equality is exact because the block must pass untouched.
    rig.runFor (4096, EffectRig<VibratoProcessor>::constant (0.3f), [&] (juce::int64, const juce::AudioBuffer<float>& b, int i) {
        ASSERT_EQ (b.getSample (0, i), 0.3f);
    });
    EXPECT_EQ (rig.effect->lfo.generator->currentAngle.load(), angle);
    EXPECT_EQ (rig.effect->line.writePosition, write);
}
