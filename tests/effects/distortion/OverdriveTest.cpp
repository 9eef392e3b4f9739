/*
 * Checks the overdrive at three depths: through a rig that runs the whole effect, through a small
 * rig that calls the stages ahead of the equaliser directly, and through the static fattening
 * function. The stage cases hold an input constant, let the gain glide end and compare the main
 * buffer with a worked value. The scene and parameter cases look into the equaliser and the
 * compressor that the overdrive owns, whose loaded states are applied later and so must be waited
 * for. The editor case pins pixel positions.
 */
#include "effects/distortion/OverdriveProcessor.h"
#include "effects/distortion/OverdriveUI.h"
#include "effects/time/EffectRig.h"
#include "framework/StateTestHelpers.h"
#include "parameters/ParameterSetup.h"
#include "ui/style/StyleSheet.h"
#include "framework/KnobGlide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using effect_testing::EffectRig;
using effect_testing::setValue;
using P = OverdriveProcessor;

namespace
{
// One radian between the channels makes a swapped or copied channel miss its expected sample.
float tone (int c, juce::int64 i) { return 0.4f * std::sin (0.021f * (float) i + (float) c); }

/** A prepared, enabled overdrive whose stages before the equaliser run on their own. */
struct DriveRig
{
    DriveRig()
    {
        o.prepareToPlay (48000.0, 256);
        setValue (param (P::enabledIndex), 1.0f);
    }
    MidiParam& param (int i) { return *o.getControlParameter (i); }
    /** The block after the drive stages, for a constant input. */
    const juce::AudioBuffer<float>& drive (float v)
    {
        // The input is refilled on every call, so repeated calls feed one long constant signal
        // whatever the stages did to the block. The returned reference is the processor's own
        // buffer: read it before driving again, because the next call writes there.
        block.setSize (2, 256);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), v, 256);
        o.drive (block, 256);
        return o.getMainBuffer();
    }
    OverdriveProcessor o;
    juce::AudioBuffer<float> block;
};
}   // namespace

// A new overdrive is off and passes audio as it came.
TEST (OverdriveProcessor, NewInstancePassesAudio)
{
    EffectRig<OverdriveProcessor> rig (48000.0, 256);
    EXPECT_EQ (ParameterSetup::valueOf (*rig.effect->getControlParameter (P::enabledIndex)), 0.0f);
    for (int k = 0; k < 3; ++k)
    {
        // The position is taken before the run, which moves the counter on; taken afterwards, the
        // comparison would be one block off.
        const auto start = rig.processed;
        auto& out = rig.run (tone);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_NEAR (out.getSample (c, i), tone (c, start + i), 1.0e-5f);
    }
}

// The stages before the equaliser, one setting per case.
TEST (OverdriveProcessor, DriveStages)
{
    struct Case
    {
        const char* what;
        int index;
        float value;
        float input, expected;
    };
    // Expected values are settled samples. +6 dB is a factor of 10^(6/20) = 1.9953, so 0.25
    // becomes 0.4988. Full fattening raises the magnitude to the power 0.34, 0.25^0.34 = 0.6242,
    // and puts the sign back.
    const Case cases[] = {
        { "neutral settings hand the input on", P::preGainIndex, 0.0f, 0.3f, 0.3f },
        { "pre gain at -100 dB silences", P::preGainIndex, -100.0f, 0.9f, 0.0f },
        { "pre gain +6 dB", P::preGainIndex, 6.0f, 0.25f, 0.25f * 1.9952623f },
        { "fatten 100 %", P::fattenIndex, 100.0f, 0.25f, 0.6242f },
        { "fatten 100 % keeps the sign", P::fattenIndex, 100.0f, -0.25f, -0.6242f },
    };
    for (const auto& c : cases)
    {
        // A new rig per case, so that no setting or half-finished glide carries over from the case
        // before.
        DriveRig r;
        setValue (r.param (c.index), c.value);
        // A gain glides to its knob first.
        for (int done = 0; done < KnobGlide::lengthFor (48000.0); done += 256)
            r.drive (c.input);
        // The loop above rounds the glide up to whole blocks, so this further block has the gain
        // at its target from its first sample.
        const auto& main = r.drive (c.input);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; i += 31)
                ASSERT_NEAR (main.getSample (ch, i), c.expected, 1.0e-4f) << c.what;
    }
}

// With every amount at 0 no shaper runs: a huge input that any shaper would turn to infinity
// (and 0 x infinity to NaN) stays finite; with an amount the harmonics arrive.
TEST (OverdriveProcessor, ZeroAmountsSkipTheShapers)
{
    DriveRig r;
    // 1e20 squared is 1e40, past the float maximum of about 3.4e38, so a shaper that ran and was
    // then scaled by 0 would leave NaN here.
    const auto& main = r.drive (1.0e20f);
    EXPECT_TRUE (std::isfinite (main.getSample (0, 100)));
    EXPECT_FLOAT_EQ (main.getSample (0, 100), 1.0e20f);

    DriveRig withB;
    setValue (withB.param (P::distBIndex), 50.0f);
    // Eight blocks, 2048 samples, let the amount arrive before the last one is read; an input of 1
    // then gives 1 + 0.5 x 2 = 2.
    for (int k = 0; k < 8; ++k)
        withB.drive (1.0f);
    EXPECT_NEAR (withB.o.getMainBuffer().getSample (0, 200), 1.0f + 0.5f * 2.0f, 1.0e-3f) << "1 + 0.5 x 2x^2";
}

// The scene keeps the equaliser's and the compressor's states in their own children.
TEST (OverdriveProcessor, SceneKeepsTheEmbeddedStates)
{
    OverdriveProcessor saved;
    setValue (*saved.getControlParameter (P::midIndex), -12.0f);
    setValue (*saved.getControlParameter (P::thresholdIndex), -30.0f);
    juce::ValueTree scene ("scene");
    // A property of the caller's, to show that saving adds its children without wiping what the
    // tree already holds.
    scene.setProperty ("own", 2, nullptr);
    saved.saveScene (scene);
    EXPECT_TRUE (scene.getChildWithName ("compressor").isValid());
    EXPECT_TRUE (scene.getChildWithName ("equaliser").isValid());
    EXPECT_EQ ((int) scene.getProperty ("own"), 2);

    OverdriveProcessor loaded;
    // The range is narrowed on purpose: loading must bring back -100 to 24 dB, which the last
    // checks read.
    ParameterSetup::setBothRanges (*loaded.getControlParameter (P::preGainIndex), -10.0f, 10.0f);
    loaded.loadScene (scene);
    // Embedded states are applied after loadScene returns, so the mid gain and the threshold can't
    // be read before both waits succeed.
    ASSERT_TRUE (state_testing::waitForApplied (loaded.compressor, 1));
    ASSERT_TRUE (state_testing::waitForApplied (loaded.equaliser, 1));
    EXPECT_NEAR (ParameterSetup::valueOf (*loaded.getControlParameter (P::midIndex)), -12.0f, 0.05f);
    EXPECT_NEAR (ParameterSetup::valueOf (*loaded.getControlParameter (P::thresholdIndex)), -30.0f, 0.05f);
    const auto& pre = loaded.getControlParameter (P::preGainIndex)->getValueObject()->getActiveProps();
    EXPECT_EQ (pre.fullRange.start, -100.0f);
    EXPECT_EQ (pre.fullRange.end, 24.0f);
    // The default is a position in the range: 0 dB lies 100 dB above the start of a 124 dB span,
    // 100 / 124 = 0.806.
    EXPECT_NEAR (pre.defaultValue, 100.0f / 124.0f, 1.0e-6f);
}

// The declared names and the compressor's settings.
TEST (OverdriveProcessor, ParametersAndEmbeddedSettings)
{
    OverdriveProcessor o;
    ASSERT_EQ (o.getNumParams(), (int) P::numParams);
    // The list starts at the pre gain and must keep the order of the parameter indices; a new
    // parameter needs a name here, or the loop reads past the end.
    const char* names[] = { "Pre Gain", "Fatten", "Dist B", "Dist C", "Dist D", "Dist E", "Lo", "Mid", "Mid-Hi", "Hi", "Threshold", "Ratio", "Post Gain" };
    for (int i = P::preGainIndex; i < P::numParams; ++i)
        EXPECT_EQ (o.getControlParameter (i)->getName (100), juce::String (names[i - P::preGainIndex])) << i;
    EXPECT_EQ (o.getName(), "Overdrive 5");
    EXPECT_NEAR (ParameterSetup::valueOf (o.compressor.param (CompressorProcessor::autoReleaseIndex)), 1.0f, 1.0e-6f);
    EXPECT_NEAR (ParameterSetup::valueOf (o.compressor.param (CompressorProcessor::attackIndex)), 0.25f, 0.01f);
    EXPECT_NEAR (ParameterSetup::valueOf (o.compressor.param (CompressorProcessor::softClipIndex)), 1.0f, 1.0e-6f);
    EXPECT_FALSE (o.compressor.loadDefaultPreset);
    EXPECT_FALSE (o.equaliser.loadDefaultPreset);
    // The order is the index plus two, so the first shaper is the quadratic one that the 2x^2 case
    // above measures.
    for (int k = 0; k < P::numShapers; ++k)
        EXPECT_EQ (o.shapers[(size_t) k].getOrder(), k + 2);
}

// At 700 x 220: the scope, the knob row, the equaliser editor and the curve in their places.
TEST (OverdriveUI, LayoutAtItsSize)
{
    StyleSheet::installIfMissing();
    OverdriveProcessor o;
    // The editor is declared after its processor and so is destroyed first, while the parameters
    // it refers to still exist.
    std::unique_ptr<OverdriveUI> ui (dynamic_cast<OverdriveUI*> (o.createNativeUI()));
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getBounds(), juce::Rectangle<int> (0, 0, 700, 220));
    EXPECT_EQ (ui->scope.getBounds(), juce::Rectangle<int> (24, 12, 280, 142));
    for (int i = P::fattenIndex; i <= P::distEIndex; ++i)
    {
        EXPECT_EQ (ui->sliders[i]->getWidth(), 53) << i;
        EXPECT_TRUE (ui->sliders[i]->forceKnob);
    }
    EXPECT_EQ (ui->sliders[P::distBIndex]->getX(), 88);
    ASSERT_NE (ui->equaliserEditor, nullptr);
    // The scope ends at 24 + 280 = 304, which leaves a gap of 4 pixels before the equaliser
    // editor.
    EXPECT_EQ (ui->equaliserEditor->getX(), 308);
    EXPECT_EQ (ui->equaliserEditor->getWidth(), 140);
    EXPECT_EQ (ui->curveGraph->getBounds(), juce::Rectangle<int> (472, 12, 188, 188));
    // The sliders frame the graph: the threshold ends at 455 + 15 = 470, two pixels left of it,
    // and the ratio starts at 12 + 188 = 200, right under it.
    EXPECT_EQ (ui->sliders[P::thresholdIndex]->getBounds(), juce::Rectangle<int> (455, 12, 15, 188));
    EXPECT_EQ (ui->sliders[P::ratioIndex]->getBounds(), juce::Rectangle<int> (472, 200, 188, 15));
    EXPECT_EQ (ui->sliders[P::mixIndex]->getBounds(), juce::Rectangle<int> (682, 12, 15, 188));
    EXPECT_TRUE (ui->sliders[P::lowIndex]->getBounds().isEmpty());

    // The titles sit on the band colour above the scope.
    auto image = ui->createComponentSnapshot (ui->getLocalBounds());
    EXPECT_GT (image.getPixelAt (30, 6).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (30, 0).getAlpha(), 0);
}

// The fattening curve at every register width: powf's value within a float's last bit at every
// magnitude (subnormals, the top of the range), the sign kept, 0 to 0, infinities and NaN
// passed, and every width bit for bit the four-lane one on runs that fill no register.
TEST (OverdriveProcessor, FattenMatchesPowfAtEveryWidth)
{
    // 1e-45 rounds to the smallest subnormal, 1.2e-38 lies just above the smallest normal float,
    // and 3.4e38 just below the largest one.
    std::vector<float> values { 0.0f, -0.0f, 1.0e-45f, -3.0e-42f, 1.2e-38f, 1.0e-20f, 2.5e-7f, 0.25f, -0.25f, 0.5f, 1.0f, -1.0f,
                                1.5f, 123.0f, 3.4e38f, -3.4e38f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN() };
    // A fixed seed repeats the same values on each run, so a failure can be reproduced.
    juce::Random random (7);
    // Scales run from 2^4 down to 2^-55, which spreads the values over many exponents instead of
    // crowding them near 1.
    for (int i = 0; i < 4000; ++i)
        values.push_back ((random.nextFloat() * 2.0f - 1.0f) * std::ldexp (1.0f, -random.nextInt (60) + 4));

    for (float exponent : { 0.34f, 0.5f, 0.802f, 0.999f })
    {
        // Holds the four-lane result for this exponent. Width 4 must stay first in the list, since
        // the wider runs are compared with it.
        std::vector<float> four;
        for (int width : { 4, 8, 16 })
        {
            if (! P::canFattenAtWidth (width))
                continue;
            // 1 and 3 fill no register, 17 leaves one value over at every width, and the full 4019
            // values leave three.
            for (int n : { 1, 3, 17, (int) values.size() })
            {
                std::vector<float> x (values.begin(), values.begin() + n);
                P::fatten (x.data(), n, exponent, width);
                for (int i = 0; i < n; ++i)
                {
                    // NaN and infinity get their own branches because a difference from them is
                    // NaN and would fail a tolerance check. The tolerance scales with the result,
                    // so an input of zero must give exactly zero.
                    const float v = values[(size_t) i], a = std::pow (std::abs (v), exponent), expected = v < 0.0f ? -a : a;
                    if (std::isnan (expected))
                        ASSERT_TRUE (std::isnan (x[(size_t) i]));
                    else if (std::isinf (expected))
                        ASSERT_EQ (x[(size_t) i], expected);
                    else
                        ASSERT_NEAR (x[(size_t) i], expected, std::abs (expected) * 1.2e-7f)
                            << "x " << v << ", exponent " << exponent << ", width " << width;
                }
                // memcmp sees what == can't: the sign of a zero and the bits of a NaN.
                if (n == (int) values.size())
                {
                    if (width == 4)
                        four = x;
                    else
                        ASSERT_EQ (0, std::memcmp (four.data(), x.data(), sizeof (float) * x.size())) << width;
                }
            }
        }
        // Fails if width 4 was skipped, in which case nothing would have served as the reference.
        ASSERT_FALSE (four.empty());
    }
}
