/*
 * Tests the limiter effect: its parameter table, the conversion of milliseconds to samples, the
 * ceiling it keeps, its scene data, its editor and its real-time behaviour. Knob settings pass
 * from the parameters to the inner limiter stage when a block is processed, so tests that look at
 * the stage run a block first. Audio tests use LimiterRig on a lone effect, and the allocation
 * test loads the effect into the whole product. The scene tests write the stage directly, because
 * a scene stores the stage's values.
 */
#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/dynamics/LimiterUI.h"
#include "effects/time/EffectRig.h"
#include "framework/KnobGlide.h"
#include <gtest/gtest.h>

namespace
{
using P = LimiterProcessor;

// Ownership passes from the factory's pointer through the cast to the caller. The result is null
// if the factory made nothing or another type.
std::unique_ptr<LimiterProcessor> fromFactory()
{
    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (LimiterProcessor::limiterType));
    return std::unique_ptr<LimiterProcessor> (dynamic_cast<LimiterProcessor*> (made.release()));
}

/** The factory's limiter on its own, driven through its full block path. */
struct LimiterRig : effect_testing::EffectRig<LimiterProcessor>
{
    using EffectRig::EffectRig;
    // Takes the value in the parameter's own units, dB or ms, unlike updateValue, which takes 0 to
    // 1.
    void set (P::ParamIndex index, float value) { effect_testing::setValue (effect->param (index), value); }
    /** The largest magnitude over `samples` samples of the signal on either channel. */
    float peakOver (juce::int64 samples, const Signal& input)
    {
        float peak = 0.0f;
        runFor (samples, input, [&] (juce::int64, const juce::AudioBuffer<float>& b, int i) {
            for (int c = 0; c < b.getNumChannels(); ++c)
                peak = juce::jmax (peak, std::abs (b.getSample (c, i)));
        });
        return peak;
    }
};

// Expects a magnitude above 0; silence gives minus infinity.
float dB (float x) { return 20.0f * std::log10 (x); }

// The phase comes from the running sample index in double precision, so the wave continues across
// blocks and stays accurate in long runs.
LimiterRig::Signal sine (float amplitude, float hz, double rate)
{
    return [=] (int, juce::int64 i) { return amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / rate); };
}
}   // namespace

TEST (LimiterProcessor, TheFactoryBuildsTheEffectWithItsFiveParameters)
{
    auto limiter = fromFactory();
    ASSERT_NE (limiter, nullptr);
    EXPECT_EQ (limiter->getName(), "Limiter");
    EXPECT_TRUE (limiter->hasEditor());
    EXPECT_EQ (limiter->enabledParam.getValueObject()->value.load(), 1.0f);
    ASSERT_EQ (limiter->getNumParams(), 5);

    // value is what a new limiter starts with and defaultValue is what the parameter calls its
    // default. They differ for some rows: the threshold starts at 0 dB but defaults to -3.
    struct Row
    {
        const char* name;
        const char* shortName;
        const char* units;
        float start, end, value, defaultValue, midTravel;
    };
    // midTravel: the value at normalised 0.5 (NaN where the skew is a plain factor).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Row table[] = {
        { "PreGain", "Pre", "dB", -80.0f, 24.0f, 0.0f, 0.0f, 0.0f },
        { "Threshold", "Threshold", "dB", -12.0f, 0.0f, 0.0f, -3.0f, -6.0f },
        { "Attack", "Attack", "ms", 0.01f, 400.0f, 1.0f, 0.01f, nan },
        { "Release", "Release", "ms", 0.1f, 5000.0f, 50.0f, 50.0f, 50.0f },
        { "PostGain", "Post", "dB", -80.0f, 24.0f, 0.0f, 0.0f, 0.0f },
    };
    // The row's position is the parameter's index, so the order of the table is checked as well.
    for (int i = 0; i < 5; ++i)
    {
        const auto& row = table[i];
        auto& p = *limiter->getMidiParam (i);
        SCOPED_TRACE (row.name);
        EXPECT_EQ (p.id, row.name);
        EXPECT_EQ (p.getName (100), row.shortName);
        EXPECT_EQ (p.getLabel(), row.units);
        auto& props = p.getValueObject()->getActiveProps();
        EXPECT_FLOAT_EQ (props.currentRange.start, row.start);
        EXPECT_FLOAT_EQ (props.currentRange.end, row.end);
        EXPECT_NEAR (p.getValueObject()->value.load(), row.value, 1.0e-3f);
        // The default is stored as a plain fraction of the range, without the skew: for the
        // threshold, (-3 + 12) / 12 = 0.75.
        EXPECT_NEAR (props.defaultValue, (row.defaultValue - row.start) / (row.end - row.start), 1.0e-6f);
        if (! std::isnan (row.midTravel))
        {
            // The skew puts 0 dB at the middle of the gain knobs, where a straight scale from -80
            // to 24 would have -28.
            EXPECT_NEAR (p.convertFrom0to1 (0.5f), row.midTravel, 1.0e-3f);
        }
    }
    EXPECT_FLOAT_EQ (limiter->param (P::attackIndex).getValueObject()->getActiveProps().currentRange.skew, 0.1f);
}

TEST (LimiterProcessor, LengthsFollowTheRateWithTheHoldHalfTheAttack)
{
    struct Case
    {
        float attackMs;
        double rate;
        int attack, hold;
    };
    // 0.01 ms at 44.1 kHz is 0.44 samples, which counts as 0 for both the attack and the hold; 400
    // ms at 48 kHz are 19200 samples with a hold of 9600.
    for (const auto& c : { Case { 0.01f, 44100.0, 0, 0 }, Case { 400.0f, 48000.0, 19200, 9600 }, Case { 20.0f, 44100.0, 882, 441 } })
    {
        const auto l = LimiterProcessor::lengthsFor (c.attackMs, 50.0f, c.rate);
        EXPECT_EQ ((int) l.attack, c.attack) << c.attackMs;
        EXPECT_EQ (l.hold, c.hold) << c.attackMs;
    }

    // The block writes them into the stage: 400 ms at 48 kHz.
    LimiterRig rig (48000.0, 64);
    rig.set (P::attackIndex, 400.0f);
    rig.set (P::releaseIndex, 100.0f);
    rig.set (P::thresholdIndex, -6.0f);
    // One block, even a silent one, is what carries the settings into the stage. The tolerances
    // below allow for the trip through the 0 to 1 scale.
    rig.run (LimiterRig::silence);
    EXPECT_NEAR (rig.effect->limiter.attackLength.load(), 19200.0f, 1.0f);
    EXPECT_NEAR ((float) rig.effect->limiter.holdLength.load(), 9600.0f, 1.0f);
    EXPECT_NEAR (rig.effect->limiter.releaseLength.load(), 4800.0f, 0.5f);
    EXPECT_NEAR (rig.effect->limiter.threshold.load(), -6.0f, 1.0e-4f);
}

TEST (LimiterProcessor, AtItsShortestAttackAFullScaleSineNeverPassesTheThreshold)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
    const int blocks[] = { 1, 64, 512, 4096 };
    // -6 dB is a factor of 0.501; the extra 0.01 percent is for float rounding.
    const float ceiling = std::pow (10.0f, -6.0f / 20.0f) * 1.0001f;
    for (double rate : rates)
        for (int block : blocks)
        {
            LimiterRig rig (rate, block);
            rig.set (P::attackIndex, 0.01f);
            rig.set (P::thresholdIndex, -6.0f);
            // The peak is taken from the very first sample, so the start of the signal counts too.
            // 997 Hz divides none of the rates, so the samples fall at changing points of the
            // wave.
            const auto peak = rig.peakOver ((juce::int64) (0.15 * rate), sine (1.0f, 997.0f, rate));
            EXPECT_LE (peak, ceiling) << rate << " Hz, blocks of " << block << ": " << dB (peak) << " dBFS";
            // The lower bound makes sure the sine got through, since silence would also stay below
            // the ceiling.
            EXPECT_GT (peak, 0.45f) << rate << " Hz, blocks of " << block;
        }
}

TEST (LimiterProcessor, EnabledPreGainAndNoise)
{
    // "Enabled" 0: a hot block passes as it came.
    {
        LimiterRig rig (48000.0, 256);
        // -12 dB is a factor of about 0.25, so a limiter at work could not let 0.9 through.
        rig.set (P::thresholdIndex, -12.0f);
        rig.effect->enabledParam.updateValue (0.0f, false, 0.0);
        // The strips fade in over their first tenth of a second.
        rig.runFor (24000, LimiterRig::constant (0.9f));
        auto& out = rig.run (LimiterRig::constant (0.9f));
        // The comparison is exact: once the fade is over, the strips must multiply by exactly 1.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (c, i), 0.9f);
    }
    // PreGain +6 dB lifts a -12 dBFS sine to -6 dBFS past a limiter at 0 dB; PostGain follows it.
    {
        LimiterRig rig (48000.0, 256);
        rig.set (P::thresholdIndex, 0.0f);
        rig.set (P::preGainIndex, 6.0f);
        // Each gain glides to its knob before it is measured.
        const int settle = 4800 + KnobGlide::lengthFor (48000.0);
        rig.peakOver (settle, sine (0.25f, 1000.0f, 48000.0));
        // An amplitude of 0.25 is -12.04 dB, so -6.04 is expected here and -12.04 after the second
        // gain, both within the 0.05 allowed.
        EXPECT_NEAR (dB (rig.peakOver (9600, sine (0.25f, 1000.0f, 48000.0))), -6.0f, 0.05f);
        rig.set (P::postGainIndex, -6.0f);
        rig.peakOver (settle, sine (0.25f, 1000.0f, 48000.0));
        EXPECT_NEAR (dB (rig.peakOver (9600, sine (0.25f, 1000.0f, 48000.0))), -12.0f, 0.05f);
    }
    // Full-scale noise never gives NaN or Inf, whatever the settings.
    {
        LimiterRig rig (44100.0, 128);
        // The fixed seed makes a failure repeatable.
        juce::Random random (7);
        for (int k = 0; k < 40; ++k)
        {
            // Each block gets new random settings for all parameters, given on the 0 to 1 scale,
            // so the jumps between blocks can span whole ranges.
            for (int i = 0; i < P::numParams; ++i)
                rig.effect->param ((P::ParamIndex) i).updateValue (random.nextFloat(), false, 0.0);
            auto& out = rig.run ([&] (int, juce::int64) { return random.nextFloat() * 2.0f - 1.0f; });
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (out.getSample (c, i)));
        }
    }
}

TEST (LimiterProcessor, TheSceneHoldsTheStagesFourKeysAndAnEmptyOneLeavesItOn)
{
    auto limiter = fromFactory();
    limiter->limiter.enabled = false;
    limiter->limiter.threshold = -2.0f;
    juce::ValueTree scene ("scene");
    limiter->saveScene (scene);
    EXPECT_EQ (scene.getNumProperties(), 4);
    EXPECT_FALSE ((bool) scene["useLimiter"]);

    auto other = fromFactory();
    // Switched off first, so that finding it on shows that loading the empty scene did it.
    other->limiter.enabled = false;
    other->loadScene (juce::ValueTree ("scene"));
    EXPECT_TRUE (other->limiter.enabled.load());
    other->loadScene (scene);
    EXPECT_FALSE (other->limiter.enabled.load());
    EXPECT_EQ (other->limiter.threshold.load(), -2.0f);
}

TEST (LimiterUI, ThreeKnobsInARowOrAColumnAndThePreAndPostKnobsUnsized)
{
    auto limiter = fromFactory();
    std::unique_ptr<juce::Component> editor (limiter->createNativeUI());
    auto* ui = dynamic_cast<LimiterUI*> (editor.get());
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getWidth(), 450);
    EXPECT_EQ (ui->getHeight(), 250);
    ui->resized();
    auto& knobs = ui->controls.sliders;
    ASSERT_EQ (knobs.size(), 5);
    // Knobs 1 to 3 are Threshold, Attack and Release. Their side is a quarter of the width, 450 /
    // 4 = 112, and the row starts half a side, 56, from the left and the top.
    EXPECT_EQ (ui->controls.getBounds(), ui->getLocalBounds());
    EXPECT_EQ (knobs[1]->getBounds(), juce::Rectangle<int> (56, 56, 112, 112));
    EXPECT_EQ (knobs[2]->getBounds(), juce::Rectangle<int> (168, 56, 112, 112));
    EXPECT_EQ (knobs[3]->getBounds(), juce::Rectangle<int> (280, 56, 112, 112));
    EXPECT_TRUE (knobs[0]->getBounds().isEmpty());
    EXPECT_TRUE (knobs[4]->getBounds().isEmpty());

    // A tall panel, and a square one, stack them.
    for (auto size : { juce::Point<int> (200, 400), juce::Point<int> (300, 300) })
    {
        ui->setSize (size.x, size.y);
        // The side is a quarter of the longer edge: 100 for 200 x 400, with knobs at y = 50, 150
        // and 250; 75 for 300 x 300, where half a side rounds down to 37.
        const int q = juce::jmax (size.x / 4, size.y / 4);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (knobs[1 + k]->getBounds(), juce::Rectangle<int> (q / 2, (int) ((0.5f + (float) k) * (float) q), q, q)) << size.toString();
    }
    EXPECT_TRUE (knobs[0]->getBounds().isEmpty());
}

TEST (LimiterProcessor, SteadyBlocksAllocateAndLockNothingWhileSettingsMove)
{
    testing_helpers::ProductHarness h (48000.0, 256);
    auto* limiter = dynamic_cast<LimiterProcessor*> (h.loadEffect (LimiterProcessor::limiterType, 0));
    ASSERT_NE (limiter, nullptr);
    const auto signal = [] (int, juce::int64 i) { return 0.9f * std::sin (0.03f * (float) i); };
    std::size_t count = 0;
    testing_helpers::ProductHarness::onAudioThread ([&] {
        h.processBlocks (20, signal);
        for (int block = 0; block < 200; ++block)
        {
            // The counter covers the parameter change and the switch as well as the block. Five
            // parameters and seven values share no factor, so 35 blocks go through each pairing,
            // and every thirteenth block runs with the stage off.
            ScopedAllocationCounter counter;
            limiter->param ((P::ParamIndex) (block % P::numParams)).updateValue ((float) (block % 7) / 6.0f, false, 0.0);
            limiter->limiter.enabled = block % 13 != 5;
            h.processBlock (signal);
            count += counter.getCount();
        }
    });
    EXPECT_EQ (count, 0u);
}
