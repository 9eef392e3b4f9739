/*
 * Runs the Zestro effect through a rig, and in places calls it directly, to pin its saturation
 * curve, its two switches, its saved scene and its editor layout. The switch case runs a separate
 * graphic equaliser on the same signal and expects equal samples, so both must process the same
 * blocks from the start. The first blocks of playback are run but not compared where they would
 * still hold some of the dry input.
 */
#include "effects/distortion/ZestroProcessor.h"
#include "effects/distortion/ZestroProcessorUI.h"
#include "effects/dynamics/DynamicsCurveGraph.h"
#include "effects/time/EffectRig.h"
#include "framework/StateTestHelpers.h"
#include "parameters/ParameterSetup.h"
#include "ui/style/StyleSheet.h"

#include <gtest/gtest.h>

using effect_testing::EffectRig;
using effect_testing::setValue;
using P = ZestroProcessor;

namespace
{
// At 48 kHz the parts lie near 382 Hz and 6.9 kHz and add up to at most 0.9. The channel offset is
// in the low part alone.
float tone (int c, juce::int64 i) { return 0.7f * std::sin (0.05f * (float) i + (float) c) + 0.2f * std::sin (0.9f * (float) i); }
}   // namespace

// The saturation curve: 0.5 to 0.7985, 1 to 1, never beyond magnitude 1.
TEST (ZestroProcessor, SaturationCurve)
{
    EXPECT_NEAR (P::saturate (0.5f), 0.7985f, 1.0e-4f);
    EXPECT_NEAR (P::saturate (-0.5f), -0.7985f, 1.0e-4f);
    EXPECT_NEAR (P::saturate (1.0f), 1.0f, 1.0e-5f);
    // A huge input gives 0.838, less than the 1.0 that an input of 1 gives: the curve comes down
    // again, so its peak has to be searched for, as the loop below does.
    EXPECT_NEAR (P::saturate (1000.0f), 0.838f, 1.0e-3f);
    for (float x = -20.0f; x <= 20.0f; x += 0.01f)
        ASSERT_LE (std::abs (P::saturate (x)), 1.0f) << x;

    EffectRig<ZestroProcessor> rig (48000.0, 256);
    setValue (*rig.effect->getControlParameter (P::limiterIndex), 1.0f);
    setValue (*rig.effect->getControlParameter (P::filterIndex), 0.0f);   // the low-pass may ring past 1
    for (int k = 0; k < 8; ++k)
    {
        // Three times the tone peaks near 2.7, so a magnitude within 1 shows that the limiter
        // acted.
        auto& out = rig.run ([] (int c, juce::int64 i) { return 3.0f * tone (c, i); });
        if (k < 2)
            continue;   // the start of playback fades in from the dry input
        for (int c = 0; c < 2; ++c)
            ASSERT_LE (out.getMagnitude (c, 0, out.getNumSamples()), 1.0f);
    }
}

// With both switches off the block is the equaliser's output; the low-pass takes the top off.
TEST (ZestroProcessor, SwitchesOffGiveTheEqualisersOutput)
{
    EffectRig<ZestroProcessor> rig (48000.0, 256);
    setValue (*rig.effect->getControlParameter (P::filterIndex), 0.0f);
    // This is the fifth band. In the stand-alone equaliser the bands begin at index 2, hence 2 + 4
    // for the same band below.
    setValue (*rig.effect->getControlParameter (P::firstBandIndex + 4), 6.0f);

    GraphicEQProcessor reference;
    setValue (*reference.getMidiParam (2 + 4), 6.0f);
    reference.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> expected (2, 256);
    juce::MidiBuffer midi;
    // The reference also runs the two blocks that aren't compared: its filters carry state from
    // block to block and would otherwise lag behind the rig's.
    for (int k = 0; k < 4; ++k)
    {
        // Read before the run moves it on, so both equalisers get the same stretch of the tone.
        const auto start = rig.processed;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                expected.setSample (c, i, tone (c, start + i));
        reference.processBlock_internal (expected, midi);
        auto& out = rig.run (tone);
        if (k < 2)
            continue;   // the start of playback fades in from the dry input
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_NEAR (out.getSample (c, i), expected.getSample (c, i), 1.0e-5f) << k << " " << i;
    }

    // 0.9 rad per sample is about 6.9 kHz at 48 kHz, 0.9 * 48000 / 2pi; at 16 kHz the filter bites.
    EffectRig<ZestroProcessor> filtered (48000.0, 256);
    const auto high = [] (int, juce::int64 i) { return 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 16000.0f / 48000.0f * (float) i); };
    filtered.run (high);
    auto& out = filtered.run (high);
    // A sine of amplitude 0.5 has an RMS of 0.354; staying below 0.2 means a loss of about 5 dB or
    // more.
    EXPECT_LT (out.getRMSLevel (0, 0, 256), 0.2f);
}

// Before prepare nothing is filtered (nor touched).
TEST (ZestroProcessor, UnpreparedLeavesTheBlock)
{
    ZestroProcessor z;
    // The filter has to be on, or an untouched block would prove nothing.
    EXPECT_NE (z.getControlParameter (P::filterIndex)->getValue(), 0.0f);
    juce::AudioBuffer<float> b (2, 64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            b.setSample (c, i, tone (c, i));
    juce::MidiBuffer midi;
    // Called with no prepareToPlay before it; the samples must come back exactly, hence the
    // equality check without a tolerance.
    z.processBlock_internal (b, midi);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (b.getSample (1, i), tone (1, i));
}

// Both embedded states travel in their own children of the scene.
TEST (ZestroProcessor, SceneKeepsBothEmbeddedStates)
{
    ZestroProcessor saved;
    setValue (*saved.getControlParameter (P::qIndex), 5.0f);
    juce::ValueTree scene ("scene");
    scene.setProperty ("own", 3, nullptr);
    saved.saveScene (scene);
    EXPECT_TRUE (scene.getChildWithName ("equaliser").isValid());
    EXPECT_TRUE (scene.getChildWithName ("compressor").isValid());
    EXPECT_EQ ((int) scene.getProperty ("own"), 3);

    ZestroProcessor loaded;
    loaded.loadScene (scene);
    // The Q belongs to the embedded equaliser, whose state is applied after loadScene returns.
    ASSERT_TRUE (state_testing::waitForApplied (loaded.graphicEqualiser, 1));
    EXPECT_NEAR (ParameterSetup::valueOf (*loaded.getControlParameter (P::qIndex)), 5.0f, 0.05f);
    // A compressor of its own starts with auto makeup off, and nothing here turns it on, so the 1
    // comes from the effect that embeds it.
    EXPECT_NEAR (ParameterSetup::valueOf (loaded.compressor.param (CompressorProcessor::autoMakeupIndex)), 1.0f, 1.0e-6f);
    EXPECT_EQ (ParameterSetup::valueOf (*loaded.getControlParameter (P::enabledIndex)), 0.0f);
    EXPECT_EQ (loaded.getControlParameter (P::limiterIndex)->getName (100), "Limit");
    EXPECT_EQ (loaded.getControlParameter (P::filterIndex)->getName (100), "Filter");
}

// At 670 x 280: the equaliser editor, the two switches and the "Q" and "Mix" knobs.
TEST (ZestroProcessorUI, LayoutAtItsSize)
{
    StyleSheet::installIfMissing();
    ZestroProcessor z;
    // Declared after the processor, so the editor goes first.
    std::unique_ptr<ZestroProcessorUI> ui (dynamic_cast<ZestroProcessorUI*> (z.createNativeUI()));
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getBounds(), juce::Rectangle<int> (0, 0, 670, 280));
    ASSERT_NE (ui->equaliserEditor, nullptr);
    EXPECT_EQ (ui->equaliserEditor->getBounds(), juce::Rectangle<int> (0, 4, 612, 276));
    // The right column starts 4 pixels past the equaliser editor, 612 + 4 = 616, and ends 4 before
    // the edge, 616 + 50 = 666 of 670.
    EXPECT_EQ (ui->limiterButton.getBounds(), juce::Rectangle<int> (616, 4, 50, 22));
    EXPECT_EQ (ui->filterButton.getBounds(), juce::Rectangle<int> (616, 26, 50, 22));
    EXPECT_EQ (ui->sliders[P::qIndex]->getBounds(), juce::Rectangle<int> (616, 52, 50, 110));
    // The knobs stack with a gap of 4: 52 + 110 + 4 = 166, and 166 + 110 = 276 leaves 4 below.
    EXPECT_EQ (ui->sliders[P::mixIndex]->getBounds(), juce::Rectangle<int> (616, 166, 50, 110));
    // The graph exists in this editor too but gets no space.
    EXPECT_TRUE (ui->curveGraph->getBounds().isEmpty());
}
