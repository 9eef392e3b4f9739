/*
 * Checks the modulation effects at three levels: what the factory builds, how parameters are tied
 * to the LFO, and what the processed samples show. The audio tests mostly feed a constant, an
 * impulse or silence, so that an expected gain, delay or glide can be worked out by hand and
 * compared sample by sample. Several also read internal state, such as the delay line's depth, the
 * LFO's angle or the scope's phase, right after a block. Changes that reach the LFO generator
 * outside the audio path, its wave table and its stereo flag, are waited for before their result
 * is measured.
 */
#include "EffectRig.h"
#include "effects/time/ChorusProcessor.h"
#include "effects/time/FlangerProcessor.h"
#include "parameters/ParameterSetup.h"
#include "parameters/WaveGenerator.h"
#include "../../parameters/WaveGeneratorWait.h"
#include "framework/KnobGlide.h"

#include <gtest/gtest.h>

using effect_testing::EffectRig;
using effect_testing::setValue;

TEST (ModulationEffects, TheFactoryMakesEachWithItsParameters)
{
    struct Case
    {
        int type;
        const char* name;
        std::vector<const char*> displayNames;
    };
    const Case cases[] = {
        { 15, "Chorus", { "Mix", "Freq", "Delay", "Depth", "Stereo" } },
        { 8, "Flanger", { "Mix", "Depth", "Feedback", "Freq", "Warp", "Phase", "Tone", "Spread" } },
        { 10, "Reverb", { "Mix", "PreDelay", "Size", "Damping", "Width", "Freeze", "Filter Enabled", "Filter Mix", "Freq", "Q", "Filter Gain", "LFO F", "LFO %", "Filter LFO Skew", "Filter LFO Phase" } },
        { 35, "RingMod", { "Enabled", "Mix", "Freq", "Skew", "Phase", "Tone", "Tone Depth", "Flanger Enable", "Flanger Mix", "Flanger F", "Flanger Feedback", "Chorus Enable", "Chorus Mix", "Chorus F", "Chorus Depth", "Filter Enable", "Filter Mix", "Filter F", "Filter Res" } },
        { 37, "Tremolo", { "Mix", "Depth", "Freq", "Skew" } },
        { 38, "Vibrato", { "Mix", "Delay", "Depth", "Freq", "Skew" } },
    };
    for (const auto& k : cases)
    {
        // The factory hands back a raw pointer that the caller owns. The null check and the
        // parameter count below are ASSERTs because the lines after them dereference the effect
        // and index displayNames by parameter number.
        std::unique_ptr<InternalPlugin> effect (InternalPlugin::CreatePluginInstance (k.type));
        ASSERT_NE (effect, nullptr) << k.name;
        EXPECT_EQ (effect->getName(), k.name);
        EXPECT_EQ (effect->getPluginDescription().uniqueId, k.type);
        EXPECT_TRUE (effect->hasEditor());
        EXPECT_TRUE (effect->usesBaseMix) << "Mix blends dry and wet";
        ASSERT_EQ (effect->getNumParams(), (int) k.displayNames.size()) << k.name;
        for (int i = 0; i < effect->getNumParams(); ++i)
            EXPECT_EQ (effect->getControlParameter (i)->getName (100), juce::String (k.displayNames[(size_t) i])) << k.name << " " << i;
    }
}

TEST (Chorus, StartsWithItsValuesAndSharesTheLfosParameters)
{
    ChorusProcessor chorus;
    // Comparing addresses, not values, proves that the knob and the LFO use one value object, so a
    // turn of the knob needs no copying to reach the LFO.
    EXPECT_EQ (chorus.getControlParameter (ChorusProcessor::freqIndex)->getValueObject(), chorus.lfo.frequency->getValueObject());
    EXPECT_EQ (chorus.getControlParameter (ChorusProcessor::depthIndex)->getValueObject(), chorus.lfo.amplitude->getValueObject());
    EXPECT_EQ (chorus.getControlParameter (ChorusProcessor::mixIndex)->getValueObject(), chorus.mixParam.getValueObject());
    EXPECT_NEAR (ParameterSetup::valueOf (*chorus.getControlParameter (ChorusProcessor::freqIndex)), 0.25f, 0.01f);
    EXPECT_EQ (chorus.getControlParameter (ChorusProcessor::freqIndex)->getLabel(), "meas");
    EXPECT_NEAR (ParameterSetup::valueOf (*chorus.getControlParameter (ChorusProcessor::delayIndex)), 25.0f, 1.0e-3f);
    EXPECT_NEAR (ParameterSetup::valueOf (*chorus.getControlParameter (ChorusProcessor::depthIndex)), 50.0f, 1.0e-3f);
    EXPECT_TRUE (chorus.lfo.generator->stereo.load());
}

TEST (Chorus, DepthZeroGivesOnePointFourTimesTheInputAfterTheFadeIn)
{
    EffectRig<ChorusProcessor> rig;
    setValue (*rig.effect->getControlParameter (ChorusProcessor::depthIndex), 0.0f);
    float worst = 0.0f;
    // A constant input looks the same at any delay, so only the gain remains to be measured: 1.4
    // times 0.5 is 0.7. The first 1000 samples are skipped for the fade-in.
    rig.runFor (8192, EffectRig<ChorusProcessor>::constant (0.5f), [&] (juce::int64 t, const juce::AudioBuffer<float>& out, int i) {
        if (t >= 1000)
            for (int c = 0; c < 2; ++c)
                worst = juce::jmax (worst, std::abs (out.getSample (c, i) - 0.7f));
    });
    EXPECT_LT (worst, 1.0e-4f);
}

TEST (Chorus, ADelayOrDepthStepGlidesToItsDepth)
{
    EffectRig<ChorusProcessor> rig;
    rig.runFor (2048, EffectRig<ChorusProcessor>::silence);
    // The target depth in samples: normalised depth times the delay in milliseconds times 44.1
    // samples per millisecond. A depth of 0.5 at 25 ms gives 551.25 samples.
    const auto depthSamples = [&] {
        return rig.effect->getControlParameter (ChorusProcessor::depthIndex)->getValue()
               * ParameterSetup::valueOf (*rig.effect->getControlParameter (ChorusProcessor::delayIndex)) * 44.1f;
    };
    // The steps build on each other: the depth step starts with the delay already at 40 ms, so the
    // target goes from 551.25 to 882 and then to 1587.6 samples.
    for (auto [index, value] : { std::pair<int, float> { ChorusProcessor::delayIndex, 40.0f }, { ChorusProcessor::depthIndex, 90.0f } })
    {
        const float before = rig.effect->line.previousDepth;
        setValue (*rig.effect->getControlParameter (index), value);
        // One block moves it by a block's share of the glide, without a jump through the line...
        rig.run (EffectRig<ChorusProcessor>::silence);
        // The glide is linear, so one 256-sample block covers 256 / lengthFor of the whole
        // distance. This relies on the rig's default block being 256 samples.
        const float share = (depthSamples() - before) * 256.0f / (float) KnobGlide::lengthFor (44100.0);
        EXPECT_NEAR (rig.effect->line.previousDepth - before, share, 0.01f);
        // ...and the glide's end reaches it.
        rig.runFor (KnobGlide::lengthFor (44100.0), EffectRig<ChorusProcessor>::silence);
        EXPECT_NEAR (rig.effect->line.previousDepth, depthSamples(), 0.01f);
        // Shows that the step was large enough for the two checks above to mean something.
        EXPECT_GT (std::abs (rig.effect->line.previousDepth - before), 100.0f);
    }
}

// The LFO's band-limited square overshoots its range at each edge: the read must stay behind the
// write there, or it plays what the line held a second ago (a step of 0.35 on this input).
TEST (Chorus, ASquareLfoAtFullDepthNeverReadsAheadOfTheWrite)
{
    EffectRig<ChorusProcessor> rig;
    rig.effect->lfo.generator->setWaveType (WaveGenerator::Square);
    setValue (*rig.effect->getControlParameter (ChorusProcessor::depthIndex), 100.0f);
    setValue (*rig.effect->getControlParameter (ChorusProcessor::delayIndex), 40.0f);
    // The new shape's table has to be ready first, or the run below would still measure the
    // earlier wave. The time limit grows with the slowdown factor.
    ASSERT_TRUE (wave_testing::waitForFreshTable (*rig.effect->lfo.generator, 5000 * testing_helpers::slowdown));

    // At full depth the LFO swings the delay between nothing and twice the 40 ms setting, which is
    // 3528 samples.
    const float longest = 2.0f * 0.040f * 44100.0f;
    float previous = 0.0f, largest = 0.0f, longestDelay = 0.0f;
    // 4096 samples exceed even the longest delay allowed below, about 3881, so the line holds
    // nothing but the constant when measuring starts.
    rig.runFor (4096, EffectRig<ChorusProcessor>::constant (0.5f));
    previous = rig.view.getSample (0, rig.view.getNumSamples() - 1);
    // With a constant in the line, any read behind the write returns the same value, so a jump
    // between neighbouring samples means that the read left that range. previous carries over from
    // block to block, so jumps at block edges count too.
    rig.runFor (44100 * 2, EffectRig<ChorusProcessor>::constant (0.5f), [&] (juce::int64, const juce::AudioBuffer<float>& out, int i) {
        if (i == 0)
            longestDelay = juce::jmax (longestDelay, rig.effect->line.getCurrentDelay());
        largest = juce::jmax (largest, std::abs (out.getSample (0, i) - previous));
        previous = out.getSample (0, i);
    });
    EXPECT_LE (longestDelay, longest * 1.1f);   // the undershoot only lengthens it a little
    EXPECT_LT (largest, 0.05f);
}

TEST (Chorus, StereoSwitchesOnlyTheGeneratorsFlag)
{
    EffectRig<ChorusProcessor> a, b;
    setValue (*b.effect->getControlParameter (ChorusProcessor::stereoIndex), 1.0f);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return b.effect->lfo.generator->stereo.load(); }, 2000));
    // The rig under test ends on 0 after passing through 1, while the other stays on 1. The value
    // reaches the generator's flag through the message loop, hence the wait.
    setValue (*a.effect->getControlParameter (ChorusProcessor::stereoIndex), 0.0f);
    setValue (*a.effect->getControlParameter (ChorusProcessor::stereoIndex), 1.0f);
    setValue (*a.effect->getControlParameter (ChorusProcessor::stereoIndex), 0.0f);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return ! a.effect->lfo.generator->stereo.load(); }, 2000));

    for (auto* rig : { &a, &b })
        ASSERT_TRUE (wave_testing::waitForFreshTable (*rig->effect->lfo.generator, 5000 * testing_helpers::slowdown));
    // The channels differ by one radian, so swapping or mixing them would show up in the
    // comparison.
    const auto tone = [] (int c, juce::int64 t) { return 0.3f * std::sin (0.01f * (float) t + (float) c); };
    for (int block = 0; block < 40; ++block)
    {
        auto& outA = a.run (tone);
        auto& outB = b.run (tone);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < outA.getNumSamples(); ++i)
                ASSERT_FLOAT_EQ (outA.getSample (c, i), outB.getSample (c, i)) << "block " << block << " channel " << c << " sample " << i;
    }
}

TEST (Chorus, DisabledLeavesTheBlockAndTheLfoAlone)
{
    EffectRig<ChorusProcessor> rig;
    rig.effect->enabledParam.updateValue (0.0f, true, 0.0);
    const float angle = rig.effect->lfo.generator->currentAngle.load();
    const auto tone = [] (int c, juce::int64 t) { return 0.3f * std::sin (0.02f * (float) t) + 0.1f * (float) c; };
    for (int block = 0; block < 10; ++block)
    {
        // Read before the run, which moves the count on: it is the stream position of the block's
        // first sample.
        const auto start = rig.processed;
        auto& out = rig.run (tone);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_NEAR (out.getSample (c, i), tone (c, start + i), 1.0e-5f);
    }
    // An exact match: a disabled effect must not advance its LFO at all.
    EXPECT_EQ (rig.effect->lfo.generator->currentAngle.load(), angle);
}

//==============================================================================
TEST (Flanger, TheBarAndTheFeedbackLineFollowTheTempoAndNeverShrink)
{
    EffectRig<FlangerProcessor> rig (44100.0, 512);
    struct Step
    {
        double bpm;
        int bar, line;
    };
    // One rig takes all the steps, so their order matters. At 120 bpm a bar of four beats lasts 2
    // s, or 88200 samples, and the line is a sixteenth of it, 5512.5 cut to 5512. At 60 bpm both
    // double; back at 120 the bar shrinks again but the line keeps 11025. A tempo of 0 gives the
    // bar of 120 bpm.
    for (const auto& s : { Step { 120.0, 88200, 5512 }, Step { 60.0, 176400, 11025 }, Step { 120.0, 88200, 11025 }, Step { 0.0, 88200, 11025 } })
    {
        rig.host.bpm = s.bpm;
        rig.run (EffectRig<FlangerProcessor>::silence);
        EXPECT_EQ (rig.effect->getBarLength(), s.bar) << s.bpm;
        EXPECT_EQ (rig.effect->getFeedbackLength(), s.line) << s.bpm;
    }
    rig.host.bpm = 5.0;   // slower than the line was sized for: counts as 20 bpm
    rig.run (EffectRig<FlangerProcessor>::silence);
    // At 20 bpm a beat lasts 3 s, so a sixteenth of the four-beat bar is 33075 samples.
    EXPECT_EQ (rig.effect->getFeedbackLength(), 44100 * 3 * 4 / 16);
}

TEST (Flanger, FiftyPercentFeedbackHalvesEachRepeatOneLineLengthLater)
{
    EffectRig<FlangerProcessor> rig (44100.0, 256);
    auto& f = *rig.effect;
    // With no depth the LFO can't move the delay, so the wet copy stays a fixed 2000 samples
    // behind the input.
    f.getControlParameter (FlangerProcessor::depthIndex)->updateValue (0.0f, true, 0.0);
    setValue (*f.getControlParameter (FlangerProcessor::feedbackIndex), 50.0f);
    setValue (*f.getControlParameter (FlangerProcessor::spreadIndex), 100.0f);

    constexpr juce::int64 t0 = 4096;
    std::vector<float> out (40000, 0.0f);
    rig.runFor ((juce::int64) out.size(), [] (int, juce::int64 t) { return t == t0 ? 1.0f : 0.0f; },
                [&] (juce::int64 t, const juce::AudioBuffer<float>& b, int i) {
                    // 40000 is not a multiple of 256, so a last whole block would reach past the
                    // end of out.
                    if (t < (juce::int64) out.size())
                        out[(size_t) t] = b.getSample (0, i);
                });

    const int line = f.getFeedbackLength();
    ASSERT_EQ (line, 5512);
    // The delayed impulse may be spread over neighbouring samples, so the magnitudes of nine
    // samples are added up instead of reading a single peak.
    const auto around = [&] (juce::int64 t) {
        float sum = 0.0f;
        for (juce::int64 k = t - 2; k <= t + 6; ++k)
            sum += std::abs (out[(size_t) k]);
        return sum;
    };
    const float direct = around (t0), wet = around (t0 + 2000);
    // The wet copy comes back one line length later, and that repeat is heard twice: at once, and
    // again 2000 samples later through the delay. With the impulse at 4096, the first repeat falls
    // at 11608 and 13608. The later copy is the one that feeds the second repeat, at 19120.
    const float echo1 = around (t0 + 2000 + line), echo1Wet = around (t0 + 4000 + line);
    const float echo2 = around (t0 + 4000 + 2 * line);
    EXPECT_NEAR (direct, 0.5f, 0.01f);
    EXPECT_NEAR (wet, 0.5f, 0.02f);
    // Ratios between repeats cancel the dry and wet gains, leaving just the feedback of 50
    // percent.
    EXPECT_NEAR (echo1 / wet, 0.5f, 0.03f);
    EXPECT_NEAR (echo1Wet / echo1, 1.0f, 0.05f);
    EXPECT_NEAR (echo2 / echo1, 0.5f, 0.03f);
    EXPECT_LT (around (t0 + 1000 + line), 1.0e-3f) << "nothing comes back between the repeats";
}

TEST (Flanger, SpreadKeepsWidensOrNarrowsTheWetSide)
{
    struct Case
    {
        float s;
        float left, right;
    };
    // left 0.2, right 0.6: mid 0.4, side 0.2
    for (const auto& k : { Case { 1.0f, 0.2f, 0.6f }, Case { 0.0f, 0.4f, 0.4f }, Case { 2.0f, 0.0f, 0.8f } })
    {
        juce::AudioBuffer<float> b (2, 4);
        juce::FloatVectorOperations::fill (b.getWritePointer (0), 0.2f, 4);
        juce::FloatVectorOperations::fill (b.getWritePointer (1), 0.6f, 4);
        // The side is scaled and the mid kept: left is 0.4 - 0.2 s and right is 0.4 + 0.2 s, so s
        // = 2 gives 0 and 0.8, and s = 0 gives 0.4 on both.
        FlangerProcessor::applySpread (b, 4, k.s);
        EXPECT_NEAR (b.getSample (0, 3), k.left, 1.0e-6f) << k.s;
        EXPECT_NEAR (b.getSample (1, 3), k.right, 1.0e-6f) << k.s;
    }
}

TEST (Flanger, FeedsEveryTenthWetSampleToTheScope)
{
    EffectRig<FlangerProcessor> rig (44100.0, 256);
    auto& f = *rig.effect;
    // Nine samples are one short of the first tenth, so nothing is queued, but the phase must
    // remember them for the next block.
    rig.run (EffectRig<FlangerProcessor>::constant (0.1f), 9);
    EXPECT_EQ (f.leftQueue->getNumReady(), 0);
    EXPECT_EQ (f.scopePhase, 9);
    rig.run (EffectRig<FlangerProcessor>::constant (0.1f), 100);
    EXPECT_EQ (f.leftQueue->getNumReady(), 9);   // (100 - 9) / 10 samples: indices 9, 19, ..., 89
    EXPECT_EQ (f.rightQueue->getNumReady(), 9);
    EXPECT_EQ (f.scopePhase, 9);
}

TEST (Flanger, PutsItsLfosAmpBackToOneWithoutTellingAnyone)
{
    EffectRig<FlangerProcessor> rig;
    rig.effect->lfo.amplitude->updateValue (0.3f, false, 0.0);
    rig.run (EffectRig<FlangerProcessor>::silence);
    // One block is enough, and the value is exactly 1, so it is set outright and not glided.
    EXPECT_EQ (rig.effect->lfo.amplitude->getValue(), 1.0f);
    EXPECT_EQ (rig.effect->lfo.amplitude->getLabel(), "");
}
