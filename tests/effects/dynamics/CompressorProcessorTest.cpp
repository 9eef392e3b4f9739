/*
 * Checks the compressor from its gain curve up to its place in a master slot. The curve cases call
 * static functions with a mode, threshold, ratio and knee; the audio cases feed a rig with signals
 * computed from the sample position, let the start fade and the glides pass, and compare the
 * output with worked levels. Many of them repeat over a grid of sample rates and block lengths.
 * Changes that reach the message side, such as latency or a loaded scene, need a flush or a wait
 * before they can be read. The rest covers the queues for the editor, embedded use, allocation on
 * the audio thread and equal results at every register width.
 */
#include "AllocationCounter.h"
#include "CompressorTestHelpers.h"
#include "ProductHarness.h"
#include "effects/dynamics/DynamicsScale.h"
#include "effects/time/LfoDrivenEffect.h"
#include "framework/StateTestHelpers.h"
#include "parameters/ParameterSetup.h"
#include "framework/KnobGlide.h"
#include <gtest/gtest.h>
#include <cfloat>
#include <cstring>
#include <optional>

namespace
{
using compressor_testing::CompressorRig;
using P = CompressorProcessor;
using testing_helpers::ProductHarness;

struct RateAndBlock
{
    double rate;
    int block;
};

// Sixteen combinations. Block 1 shows whether anything depends on the block length, and 4096 is
// longer than many of the glides and delays measured here.
std::vector<RateAndBlock> everyRateAndBlock()
{
    std::vector<RateAndBlock> all;
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int block : { 1, 64, 256, 4096 })
            all.push_back ({ rate, block });
    return all;
}

std::string nameOf (const RateAndBlock& c) { return std::to_string ((int) c.rate) + " Hz, block " + std::to_string (c.block); }

/** The strips of a fresh effect fade in; every measurement starts after this. */
constexpr double settleSeconds = 0.3;

P::GainCurve curve (int mode, float threshold, float ratio, float knee) { return { mode, threshold, ratio, knee }; }
// Decibels to linear amplitude: -20 dB gives 0.1 and -6 dB about 0.501.
float level (float dB) { return std::pow (10.0f, dB / 20.0f); }

// Flips sign every 50 samples while its magnitude stays put, so peak and RMS detection settle on
// the same level and outputs can be compared by absolute value.
float square (juce::int64 i, float amplitude) { return (i / 50) % 2 == 0 ? amplitude : -amplitude; }
}   // namespace

//==============================================================================
TEST (CompressorGainComputer, FollowsTheCurveOfEachModeAndKnee)
{
    struct Case
    {
        P::GainCurve c;
        float levelDb;
        bool silence;
        // The change is in decibels and counts reduction as positive: 5 means 5 dB quieter, -5
        // means 5 dB louder.
        float expected;
    };
    // Hard knee: 10 dB over the threshold x 0.5 = 5. The knee reaches 24 dB x knee to each side of
    // the threshold, 12 dB at 0.5, so -8 and -32 are its edges, and at the threshold itself 12 x
    // 0.5 / 4 = 1.5 comes out. Silence counts as -100 dB, 85 below -15, hence the 85 of modes 1
    // and 2. A mode outside 0 to 3 changes nothing.
    const Case cases[] = {
        { curve (0, -20, 0.5f, 0), -10, false, 5.0f },
        { curve (0, -20, 0.5f, 0), -30, false, 0.0f },
        { curve (0, -20, 0.5f, 0.5f), -20, false, 1.5f },
        { curve (0, -20, 0.5f, 0.5f), -8, false, 6.0f },
        { curve (0, -20, 0.5f, 0.5f), -32, false, 0.0f },
        { curve (1, -15, 1.0f, 0), 0, true, -85.0f },
        { curve (2, -15, 1.0f, 0), 0, true, 85.0f },
        { curve (3, -20, 0.5f, 0), -10, false, -5.0f },
        { curve (1, -20, 0.5f, 0), -30, false, -5.0f },
        { curve (7, -20, 0.5f, 0.5f), -10, false, 0.0f },
        { curve (7, -20, 0.5f, 0), -30, false, 0.0f },
        // A knee of 1/240 is 0.1 dB wide: never inside, the hard knee holds.
        { curve (0, -20, 0.5f, 1.0f / 240.0f), -19.97f, false, 0.015f },
        { curve (0, -20, 0.5f, 1.0f / 240.0f), -19.9f, false, 0.05f },
    };
    // Silence is passed as a linear 0, which no decibel value in the table could express.
    for (const auto& c : cases)
        EXPECT_NEAR (P::gainChangeFor (c.c, c.silence ? 0.0f : level (c.levelDb)), c.expected, 1.0e-3f)
            << "mode " << c.c.mode << " knee " << c.c.knee << " at " << c.levelDb;
}

TEST (CompressorGainComputer, TheKneeMeetsTheCurveWithEqualValueAndSlopeAtBothEdges)
{
    for (int mode = 0; mode < 4; ++mode)
        for (float knee : { 0.25f, 0.5f, 1.0f })
        {
            const auto c = curve (mode, -24.0f, 0.6f, knee);
            // W is half the knee's width in decibels. The 24 is the factor that belongs to the
            // knee and merely equals the threshold's magnitude here; another threshold would leave
            // W as it is.
            const float W = 24.0f * knee;
            for (float edge : { -24.0f - W, -24.0f + W })
            {
                // Both probes lie 0.2 dB from the edge, the inner one towards the threshold, so
                // the signs swap between the lower and the upper edge.
                const float inside = edge < -24.0f ? edge + 0.2f : edge - 0.2f;
                const float outside = edge < -24.0f ? edge - 0.2f : edge + 0.2f;
                // The inner value comes from the curve with its knee, the other two from the
                // hard-knee curve, which must hold from the edge outwards. For mode 0, knee 0.25
                // and the edge at -18 dB, they are 6 x 0.6 = 3.6 and 6.2 x 0.6 = 3.72, so about
                // 3.48 is expected inside.
                const float gIn = P::gainChangeFor (c, level (inside));
                const float gEdge = P::hardKneeChange (c, edge);
                const float gOut = P::hardKneeChange (c, outside);
                // Value: the knee at 0.2 dB inside stays within what the slope allows there.
                EXPECT_NEAR (gIn, gEdge + (gEdge - gOut), 0.01f) << "mode " << mode << " knee " << knee << " edge " << edge;
                // Slope: one-sided differences on each side agree.
                const float slopeIn = (gEdge - gIn) / (edge - inside);
                // Both divisors have the same sign at a given edge, so the two slopes can be
                // compared directly.
                const float slopeOut = (gOut - gEdge) / (outside - edge);
                EXPECT_NEAR (slopeIn, slopeOut, 0.05f) << "mode " << mode << " knee " << knee << " edge " << edge;
            }
        }
}

TEST (CompressorGainComputer, ReadsTheModeAndParametersOfItsProcessor)
{
    CompressorRig rig;
    rig.set (P::thresholdIndex, -20.0f);
    rig.set (P::ratioIndex, 0.5f);
    // set takes the parameter's own unit, while updateValue takes a position from 0 to 1; for the
    // knee, 0 means a hard knee either way.
    rig.comp->param (P::kneeIndex).updateValue (0.0f, false, 0.0);
    EXPECT_NEAR (rig.comp->getGainTargetFor (level (-10.0f)), 5.0f, 1.0e-3f);
    // The mode is read at the moment of the call: 10 dB over the threshold turns from 5 dB of
    // reduction into 5 dB of boost without a block in between.
    rig.comp->compressorMode = 3;
    EXPECT_NEAR (rig.comp->getGainTargetFor (level (-10.0f)), -5.0f, 1.0e-3f);
}

//==============================================================================
TEST (CompressorProcessor, IsTypeFortyWithItsTwentyParameters)
{
    CompressorRig rig;
    auto& c = *rig.comp;
    EXPECT_EQ (c.getName(), "Compressor");
    EXPECT_EQ (c.getPluginDescription().uniqueId, 40);
    EXPECT_TRUE (c.hasEditor());
    // The main input and the side-chain, which arrives as channels 2 and 3 of the block.
    EXPECT_EQ (c.getBusCount (true), 2);
    EXPECT_EQ (c.getBus (true, 1)->getName(), "Sidechain");
    ASSERT_EQ (c.getNumParams(), 20);

    struct Case
    {
        int index;
        const char* learnName;
        float value;
        float min, max;
    };
    // Ranges and values are in the parameter's own unit. Two rows share the learn name "Auto", so
    // the index is what tells them apart.
    const Case cases[] = {
        { P::preGainIndex, "Pre", 0.0f, 0.0f, 20.0f },
        { P::thresholdIndex, "Threshold", -15.0f, -60.0f, 0.0f },
        { P::ratioIndex, "Ratio", 0.5f, 0.1f, 1.0f },
        { P::attackIndex, "Attack", 1.0f, 0.01f, 400.0f },
        { P::releaseIndex, "Release", 50.0f, 0.1f, 5000.0f },
        { P::kneeIndex, "Knee", 0.5f, 0.0f, 1.0f },
        { P::lookaheadIndex, "Lookahead", 0.0f, 0.0f, 10.0f },
        { P::postGainIndex, "Post", 0.0f, -80.0f, 24.0f },
        { P::autoMakeupIndex, "Auto", 0.0f, 0.0f, 1.0f },
        { P::sidechainIndex, "Sidechain", 0.0f, 0.0f, 1.0f },
        { P::midSideModeIndex, "Mid Side Mode", 0.0f, 0.0f, 4.0f },
        { P::stereoLinkIndex, "Stereo Link", 0.0f, 0.0f, 100.0f },
        { P::autoReleaseIndex, "Auto", 0.0f, 0.0f, 1.0f },
        { P::usePeakIndex, "Peak", 0.0f, 0.0f, 1.0f },
        { P::softClipIndex, "Soft Clip", 0.0f, 0.0f, 100.0f },
    };
    for (const auto& k : cases)
    {
        // The table stores plain integers, hence the cast back to the index type.
        auto& p = c.param ((P::ParamIndex) k.index);
        EXPECT_EQ (p.getName (100), k.learnName) << k.index;
        EXPECT_NEAR (ParameterSetup::valueOf (p), k.value, 1.0e-3f) << k.learnName;
        EXPECT_NEAR (p.getNormalisableRange().start, k.min, 1.0e-4f) << k.learnName;
        EXPECT_NEAR (p.getNormalisableRange().end, k.max, 1.0e-4f) << k.learnName;
    }

    // New: -15 dB and peak off, although the host's reset gives -12 dB and peak on.
    EXPECT_NEAR (c.param (P::thresholdIndex).getDefaultValue(), 48.0f / 60.0f, 1.0e-5f);
    EXPECT_EQ (c.param (P::usePeakIndex).getDefaultValue(), 1.0f);
    // Values set after the skews: the host sees the positions the audio uses.
    EXPECT_NEAR (c.param (P::releaseIndex).getValue(), 0.5f, 1.0e-3f);
    // 0 dB sits at half the knob's travel although the middle of -80 to 24 would be -28 dB: the
    // range is skewed around it.
    EXPECT_NEAR (c.param (P::postGainIndex).getValue(), 0.5f, 1.0e-3f);

    // These compare pointers: the listed parameter and the member share one value object, so a
    // change through either is seen by both. The equaliser switch shares its object with the
    // detector equaliser in the same way.
    EXPECT_EQ (c.param (P::enabledIndex).getValueObject(), c.enabledParam.getValueObject());
    EXPECT_EQ (c.param (P::mixIndex).getValueObject(), c.mixParam.getValueObject());
    EXPECT_EQ (c.param (P::enableEqIndex).getValueObject(), c.detectorEQ.enabledParam.getValueObject());
    EXPECT_EQ (c.param (P::enableEqIndex).getName (100), "Enable EQ");
    EXPECT_EQ (c.mixParam.getValue(), 1.0f);
    for (int i : { P::softClipIndex, P::saturationIndex, P::tanhSaturationIndex })
        EXPECT_FALSE (c.param ((P::ParamIndex) i).isEnabled()) << i;
    EXPECT_FALSE (c.param (P::sidechainIndex).getValueObject()->icon.isEmpty());
    EXPECT_GT (c.param (P::sidechainIndex).getValueObject()->onIcon.getBounds().getWidth(), 20.0f);
    EXPECT_FALSE (c.detectorEQ.loadDefaultPreset);
}

TEST (CompressorProcessor, ReportsTheLookaheadAsLatencyAtItsOwnRate)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        CompressorRig rig (rate, 256);
        // Another processor of the process prepared at another rate.
        CompressorRig other (48000.0, 64);
        // Host automation reaches no listener: the audio path asks for the new latency.
        rig.set (P::lookaheadIndex, 10.0f);
        // The block has to run first, because it is what notices the new lookahead; the flush then
        // delivers the request that sets the latency.
        rig.processBlock (CompressorRig::silence);
        DeferredNotifier::flushPending();
        // 10 ms is a hundredth of the rate: 441 samples at 44.1 kHz and 960 at 96 kHz. The second
        // rig's 48 kHz must not show up as 480.
        EXPECT_EQ (rig.comp->getLatencySamples(), (int) (rate / 100.0)) << rate;
        // The way back counts too: a latency that could only grow would stay at its old value
        // here.
        rig.set (P::lookaheadIndex, 0.0f);
        rig.processBlock (CompressorRig::silence);
        DeferredNotifier::flushPending();
        EXPECT_EQ (rig.comp->getLatencySamples(), 0);
    }
}

TEST (CompressorProcessor, AnImpulseLeavesAfterTheReportedLatencyBypassedAndBlendedAlike)
{
    for (const auto& rb : everyRateAndBlock())
        for (int variant = 0; variant < 3; ++variant)
        {
            // Variant 0 is the plain effect, 1 is switched off and 2 mixes half of the dry signal
            // in; each has to delay by the same amount.
            CompressorRig rig (rb.rate, rb.block);
            rig.set (P::lookaheadIndex, 10.0f);
            if (variant == 1)
                rig.comp->enabledParam.updateValue (0.0f, false, 0.0);
            if (variant == 2)
                rig.comp->mixParam.updateValue (0.5f, false, 0.0);
            rig.processBlock (CompressorRig::silence);
            DeferredNotifier::flushPending();
            const int latency = rig.comp->getLatencySamples();
            ASSERT_EQ (latency, (int) (rb.rate / 100.0));

            // Past the start fade and, for blocks longer than 7, away from a block's first sample,
            // so an impulse shifted to a block boundary would be noticed.
            const auto at = rig.boundaryAfter (settleSeconds) + 7;
            const auto start = rig.processed;
            const auto impulse = [at] (int, juce::int64 i) { return i == at ? 0.25f : 0.0f; };
            std::vector<float> out;
            // Runs two latencies past the impulse, enough to hold the delayed peak at 48 kHz, 480
            // samples after it, and what follows.
            rig.run (at - start + 2 * latency, impulse, &out);
            const auto peak = std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
            EXPECT_EQ (start + (peak - out.begin()), at + latency) << nameOf (rb) << " variant " << variant;
            // The output at the impulse's own position must be silent: dry signal that skipped the
            // delay would show there.
            EXPECT_NEAR (out[(size_t) (at - start)], 0.0f, 1.0e-6f) << "no undelayed part: " << nameOf (rb) << " variant " << variant;
        }
}

TEST (CompressorProcessor, SettlesOnTheCurveAndAppliesPreAndPostGain)
{
    for (const auto& rb : everyRateAndBlock())
    {
        // A ±0.5 square, T -20, R 0.5, hard knee: 0.5 * 10^(-(20 - 6.02) * 0.5 / 20).
        CompressorRig rig (rb.rate, rb.block);
        rig.set (P::thresholdIndex, -20.0f);
        rig.set (P::ratioIndex, 0.5f);
        rig.comp->param (P::kneeIndex).updateValue (0.0f, false, 0.0);
        const auto sq = [] (int, juce::int64 i) { return square (i, 0.5f); };
        // The measurement starts on a block boundary after the settling time, because the rig
        // processes whole blocks.
        rig.run (rig.boundaryAfter (settleSeconds), sq);
        std::vector<float> out;
        rig.run ((juce::int64) (0.02 * rb.rate), sq, &out);
        for (float x : out)
            ASSERT_NEAR (std::abs (x), 0.2236f, 0.2236f * 0.01f) << nameOf (rb);

        // PreGain +6 dB has glided there 0.2 s later (threshold at 0 dB: no gain change).
        CompressorRig pre (rb.rate, rb.block);
        pre.set (P::thresholdIndex, 0.0f);
        // At -20 dB, and -14 dB once the pre gain is up, the square stays below the default knee's
        // lower edge, 12 dB under the 0 dB threshold, so the gain changes are all that is
        // measured.
        const auto quiet = [] (int, juce::int64 i) { return square (i, 0.1f); };
        pre.run (pre.boundaryAfter (settleSeconds), quiet);
        pre.set (P::preGainIndex, 6.0f);
        pre.run (KnobGlide::lengthFor (rb.rate), quiet);
        // The glide is over by now, so the whole block has to be at 0.1 x 1.995 = 0.1995.
        auto& b = pre.processBlock (quiet);
        for (int i = 0; i < b.getNumSamples(); ++i)
            ASSERT_NEAR (std::abs (b.getSample (0, i)), 0.1f * level (6.0f), 1.0e-4f) << nameOf (rb) << " sample " << i;

        // PostGain -6 dB has settled 0.2 s later.
        pre.set (P::preGainIndex, 0.0f);
        pre.set (P::postGainIndex, -6.0f);
        pre.run ((juce::int64) std::ceil (0.2 * rb.rate), quiet);
        auto& settled = pre.processBlock (quiet);
        EXPECT_NEAR (std::abs (settled.getSample (0, 0)), 0.1f * level (-6.0f), 1.0e-4f) << nameOf (rb);
    }
}

TEST (CompressorProcessor, AutoReleaseReleasesAConstantMagnitudeIn20msAndTheWindowFollowsTheRate)
{
    for (const auto& rb : everyRateAndBlock())
    {
        CompressorRig rig (rb.rate, rb.block);
        rig.comp->param (P::autoReleaseIndex).updateValue (1.0f, false, 0.0);
        // The level drops exactly at a block boundary, so time can be counted from there in whole
        // blocks.
        const auto switchAt = rig.boundaryAfter (settleSeconds);
        const auto sig = [switchAt] (int, juce::int64 i) { return square (i, i < switchAt ? 0.5f : 0.1f); };
        rig.run (switchAt, sig);
        EXPECT_NEAR (rig.comp->envelope[0], 0.5f, 1.0e-3f) << nameOf (rb);
        // The window is a tenth of a millisecond, cut to whole samples: 4 at 44.1 kHz, 9 at 96 kHz
        // and 19 at 192 kHz.
        EXPECT_EQ (rig.comp->detectorRMS[0].getWindow(), (int) (rb.rate / 10000.0)) << nameOf (rb);

        // The RMS window reaches the new level within a few samples; from there the envelope
        // falls with a 20 ms time constant.
        while (rig.processed - switchAt < (juce::int64) (0.03 * rb.rate))
        {
            rig.processBlock (sig);
            // The envelope is read after a block, so its time is the end of that block. With 4096
            // samples at 44.1 kHz the first reading is already 93 ms in and the loop runs once.
            const double t = (double) (rig.processed - switchAt) / rb.rate;
            // The first 2 ms are left out, since the detector's window still holds some of the old
            // level.
            if (t < 0.002)
                continue;
            // A fall from 0.5 to 0.1: after 20 ms, 0.1 + 0.4 / e = 0.247 is left.
            const float expected = 0.1f + 0.4f * (float) std::exp (-t / 0.020);
            ASSERT_NEAR (rig.comp->envelope[0], expected, 0.01f) << nameOf (rb) << " at " << t;
        }
    }
}

TEST (CompressorProcessor, AuditionAndOpenMidSideRowsPassWhatTheySay)
{
    for (const auto& rb : everyRateAndBlock())
    {
        // The channels differ in shape and level, so a sum, a swap or a wrong weight between them
        // shows in the samples.
        const auto stereo = [] (int ch, juce::int64 i) { return ch == 0 ? square (i, 0.4f) : 0.3f * std::sin (0.01f * (float) i); };

        // Audition: the detector signal, 1.5 L - 0.5 R with the link at 0.
        CompressorRig rig (rb.rate, rb.block);
        rig.set (P::thresholdIndex, -40.0f);
        rig.run (rig.boundaryAfter (settleSeconds), stereo);
        // Switched on after settling, and the very next block must already carry the detector
        // signal.
        rig.comp->audition = true;
        auto& b = rig.processBlock (stereo);
        // The counter has moved past the block, so its length is taken off to find the position of
        // the first sample.
        const auto start = rig.processed - b.getNumSamples();
        for (int i = 0; i < b.getNumSamples(); ++i)
            ASSERT_NEAR (b.getSample (0, i), 1.5f * stereo (0, start + i) - 0.5f * stereo (1, start + i), 1.0e-5f) << nameOf (rb);

        // Mid/side with both rows off: the delayed input, however hard the settings compress.
        CompressorRig ms (rb.rate, rb.block);
        ms.set (P::thresholdIndex, -40.0f);
        ms.set (P::ratioIndex, 1.0f);
        ms.set (P::lookaheadIndex, 5.0f);
        // The value 2 turns a row off. With both rows off, a ratio of 1 over a threshold of -40 dB
        // must leave no trace.
        ms.comp->useMidSideMode = true;
        ms.comp->midCompBy = 2;
        ms.comp->sideCompBy = 2;
        ms.run (ms.boundaryAfter (settleSeconds), stereo);
        // Cut to whole samples like the processor's own delay: 5 ms at 44.1 kHz is 220.5 and
        // becomes 220.
        const int delay = (int) (5.0 * rb.rate / 1000.0);
        auto& m = ms.processBlock (stereo);
        const auto mStart = ms.processed - m.getNumSamples();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < m.getNumSamples(); ++i)
                ASSERT_NEAR (m.getSample (ch, i), stereo (ch, mStart + i - delay), 1.0e-5f) << nameOf (rb) << " channel " << ch;
    }
}

TEST (CompressorProcessor, SilenceStaysSilentAndFullScaleNoiseStaysFiniteInEveryMode)
{
    for (const auto& rb : everyRateAndBlock())
        for (int mode = 0; mode < 4; ++mode)
        {
            // A rig per mode, so that no envelope or delay contents of the previous mode are left.
            CompressorRig rig (rb.rate, rb.block);
            rig.comp->compressorMode = mode;
            // With some lookahead the delay line takes part, so leftovers in it would sound during
            // the silence.
            rig.set (P::lookaheadIndex, 3.0f);
            std::vector<float> out;
            rig.run ((juce::int64) (0.05 * rb.rate), CompressorRig::silence, &out);
            // Exactly zero, even in the modes that raise quiet signals by many decibels: a gain
            // times zero has to stay zero.
            for (float x : out)
                ASSERT_EQ (x, 0.0f) << nameOf (rb) << " mode " << mode;

            // Seeded with the mode, so each mode gets its own noise and gets it again on the next
            // run.
            juce::Random rng (mode);
            const auto noise = [&rng] (int, juce::int64) { return rng.nextFloat() * 2.0f - 1.0f; };
            out.clear();
            // Makeup is on for modes 0 and 2 and off for 1 and 3.
            rig.comp->param (P::autoMakeupIndex).updateValue (mode % 2 == 0 ? 1.0f : 0.0f, false, 0.0);
            rig.run ((juce::int64) (0.05 * rb.rate), noise, &out);
            // Silence after loud noise lets the filters and envelopes decay, which is where
            // subnormal numbers would appear.
            rig.run ((juce::int64) (0.05 * rb.rate), CompressorRig::silence, &out);
            // A sample must be exactly 0 or at least the smallest normal float; anything between
            // is subnormal and slow to compute with on many processors.
            for (float x : out)
                ASSERT_TRUE (std::isfinite (x) && (x == 0.0f || std::abs (x) >= FLT_MIN)) << nameOf (rb) << " mode " << mode << ": " << x;
        }
}

TEST (CompressorProcessor, AMonoBlockDetectsOnItsOneChannel)
{
    // The third argument is the channel count. There is no second channel to link with or to read.
    CompressorRig rig (48000.0, 256, 1);
    rig.set (P::thresholdIndex, -20.0f);
    rig.comp->param (P::kneeIndex).updateValue (0.0f, false, 0.0);
    const auto sq = [] (int, juce::int64 i) { return square (i, 0.5f); };
    rig.run (rig.boundaryAfter (settleSeconds), sq);
    auto& b = rig.processBlock (sq);
    // 0.5 is 14 dB over the threshold; half of that, 7 dB, comes off and leaves 0.2236, as for a
    // stereo block. The ratio is at its starting value of 0.5.
    EXPECT_NEAR (std::abs (b.getSample (0, 10)), 0.2236f, 0.003f);
}

TEST (CompressorProcessor, SidechainDetectsFromTheMainPairWhileNothingFeedsIt)
{
    // Slots clear channels 2 and 3; a silent detector would let upward modes add 100 dB.
    CompressorRig rig (48000.0, 256, 4);
    rig.set (P::thresholdIndex, -20.0f);
    rig.comp->param (P::kneeIndex).updateValue (0.0f, false, 0.0);
    rig.comp->param (P::sidechainIndex).updateValue (1.0f, false, 0.0);
    // Channels 2 and 3 exist but hold zeros, which is what the switched-on side-chain finds.
    const auto sq = [] (int ch, juce::int64 i) { return ch < 2 ? square (i, 0.5f) : 0.0f; };
    rig.run (rig.boundaryAfter (settleSeconds), sq);
    auto& b = rig.processBlock (sq);
    // The same 0.2236 as without a side-chain shows that the main pair drove the detector.
    EXPECT_NEAR (std::abs (b.getSample (0, 10)), 0.2236f, 0.003f);
}

TEST (CompressorProcessor, AFedSidechainDrivesTheDetector)
{
    // Main pair quiet (-20 dB), side-chain loud (-6 dB), threshold -20 dB, ratio 0.5, hard knee:
    // with the side-chain as detector the main pair drops by (14 dB x 0.5) = 7 dB; without it,
    // it sits at the threshold and passes.
    struct Case
    {
        float sidechain;
        float expectedDb;
    };
    // The second case leaves the side-chain switch off with the same loud signal on channels 2 and
    // 3, so the difference comes from the switch alone.
    for (const auto& k : { Case { 1.0f, -27.0f }, Case { 0.0f, -20.0f } })
    {
        CompressorRig rig (48000.0, 256, 4);
        rig.set (P::thresholdIndex, -20.0f);
        rig.set (P::ratioIndex, 0.5f);
        rig.comp->param (P::kneeIndex).updateValue (0.0f, false, 0.0);
        rig.comp->param (P::sidechainIndex).updateValue (k.sidechain, false, 0.0);
        const auto fed = [] (int ch, juce::int64 i) { return square (i, ch < 2 ? level (-20.0f) : level (-6.0f)); };
        rig.run (rig.boundaryAfter (settleSeconds), fed);
        auto& b = rig.processBlock (fed);
        // Both main channels must move, since the side-chain's gain applies to the pair.
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR (20.0f * std::log10 (std::abs (b.getSample (c, 10))), k.expectedDb, 0.2f) << "Sidechain " << k.sidechain << ", channel " << c;
    }
}

TEST (CompressorProcessor, ASidechainNoLongerFedHandsTheDetectorBackToTheMainPair)
{
    // A loud main pair (-6 dB) over a threshold of -20 dB at ratio 0.5 with a hard knee, in one
    // run with no prepare: while a quiet side-chain (-30 dB) drives the detector the main pair
    // passes; once channels 2 and 3 are cleared, as a slot clears them when nothing feeds them,
    // the main pair drives it and drops by 7 dB. Silence between a fed side-chain's hits is no
    // such end: the detector stays on it for a while.
    CompressorRig rig (48000.0, 64, 4);
    rig.set (P::thresholdIndex, -20.0f);
    rig.set (P::ratioIndex, 0.5f);
    rig.comp->param (P::kneeIndex).updateValue (0.0f, false, 0.0);
    rig.comp->param (P::sidechainIndex).updateValue (1.0f, false, 0.0);
    const auto fed = [] (int ch, juce::int64 i) { return square (i, ch < 2 ? level (-6.0f) : level (-30.0f)); };
    const auto cleared = [] (int ch, juce::int64 i) { return ch < 2 ? square (i, level (-6.0f)) : 0.0f; };
    // Every call processes one more block, so a check also moves the signal on. Sample 10 lies
    // inside a flat stretch of the square whenever the block starts at least 11 samples before a
    // flip, and its magnitude is the same on both sides of one.
    const auto mainDb = [&rig] (const CompressorRig::Signal& input) {
        auto& b = rig.processBlock (input);
        return 20.0f * std::log10 (std::abs (b.getSample (0, 10)));
    };

    rig.run (rig.boundaryAfter (1.0), fed);
    EXPECT_NEAR (mainDb (fed), -6.0f, 0.2f) << "fed";

    // A quarter of a second is within the time the detector waits for the side-chain to return, so
    // the main pair still passes at -6 dB.
    rig.run (rig.boundaryAfter (0.25), cleared);
    EXPECT_NEAR (mainDb (cleared), -6.0f, 0.2f) << "a moment after the side-chain fell silent";

    // The wait itself plus the settling time: then the main pair is 14 dB over its own threshold,
    // and -6 - 7 = -13 dB comes out.
    rig.run (rig.boundaryAfter (CompressorProcessor::sidechainReleaseSeconds + settleSeconds), cleared);
    EXPECT_NEAR (mainDb (cleared), -13.0f, 0.2f) << "no longer fed";

    // Fed again, it takes the detector back at once.
    rig.run (rig.boundaryAfter (settleSeconds), fed);
    // The quiet side-chain is 10 dB below the threshold, so the reduction is gone again.
    EXPECT_NEAR (mainDb (fed), -6.0f, 0.2f) << "fed again";
}

TEST (CompressorProcessor, APreGainChangeReachesTheOutputWithTheAudioItAppliedTo)
{
    // A 10 ms lookahead delays the main pair by D samples: a new "PreGain" must reach the output
    // D samples after the block it was set in, not at once, and then glide to its level.
    for (const auto& rb : { RateAndBlock { 48000.0, 256 }, RateAndBlock { 44100.0, 64 }, RateAndBlock { 96000.0, 4096 } })
    {
        CompressorRig rig (rb.rate, rb.block);
        // With the threshold at 0 dB the quiet square gets no gain change, so the output shows the
        // pre gain by itself.
        rig.set (P::thresholdIndex, 0.0f);
        rig.set (P::lookaheadIndex, 10.0f);
        const auto quiet = [] (int, juce::int64 i) { return square (i, 0.1f); };
        rig.run (rig.boundaryAfter (settleSeconds), quiet);
        const int latency = juce::jlimit (0, 100000, (int) (rb.rate / 100.0));
        const auto changedAt = rig.processed;
        rig.set (P::preGainIndex, 6.0f);
        std::vector<float> out;
        const int glide = KnobGlide::lengthFor (rb.rate);
        // Long enough for the delay, the glide and two more blocks, so the last sample lies past
        // the end of the glide even at a block of 4096.
        rig.run (latency + glide + 2 * rb.block, quiet, &out);
        // The glide moves by whole blocks: its last block spreads what is left over the block,
        // so it may trail the straight line by up to one block.
        const auto gainAt = [&] (int k) { return 1.0f + (level (6.0f) - 1.0f) * juce::jlimit (0.0f, 1.0f, (float) k / (float) glide); };
        for (size_t i = 0; i < out.size(); ++i)
        {
            // Counts from the moment the changed audio reaches the output; at 0 or below, the
            // samples entered before the change and must still be at 0.1.
            const int k = (int) i - latency;
            const float got = std::abs (out[i]);
            if (k <= 0)
                ASSERT_NEAR (got, 0.1f, 1.0e-6f) << nameOf (rb) << ", " << i << " samples after the change at " << changedAt;
            else
            {
                // The upper bound is the straight line itself, the lower one the same line a block
                // later. For 44.1 kHz and a block of 64 the gain may thus lag by at most 64
                // samples.
                ASSERT_LE (got, 0.1f * gainAt (k) + 1.0e-4f) << nameOf (rb) << ", " << i << " samples after the change at " << changedAt;
                ASSERT_GE (got, 0.1f * gainAt (k - rb.block) - 1.0e-4f) << nameOf (rb) << ", " << i << " samples after the change at " << changedAt;
            }
        }
        EXPECT_NEAR (std::abs (out.back()), 0.1f * level (6.0f), 1.0e-4f) << nameOf (rb);
    }
}

//==============================================================================
TEST (CompressorQueues, AStoppedTransportSendsCurvePairsOnlyAStepHas23AndNoViewNothing)
{
    CompressorRig rig (44100.0, 441);
    rig.set (P::thresholdIndex, -20.0f);
    const auto sq = [] (int, juce::int64 i) { return square (i, 0.5f); };
    struct Case
    {
        bool playing, watched;
        int pairs, history;
    };
    // The three cases separate the conditions: stopped but watched gives curve pairs and no
    // history, playing and watched gives both, and playing with no reader gives nothing.
    for (const auto& c : { Case { false, true, 23, 0 }, Case { true, true, 23, 1 }, Case { true, false, 0, 0 } })
    {
        CompressorRig::setPlaying (c.playing);
        // The reader lives for one round of the loop; its destruction ends the watching, so the
        // last case really has no view.
        std::optional<CompressorProcessor::QueueReader> reader;
        if (c.watched)
            reader.emplace (rig.comp.get());
        // Setting a queue to the size it already has empties it, so the counts below come from the
        // next block alone.
        for (auto* q : { rig.comp->curveInQueue.get(), rig.comp->curveOutQueue.get(), rig.comp->gainHistoryQueue.get(),
                         rig.comp->meterInQueue.get(), rig.comp->meterOutQueue.get() })
            q->setTotalSize (q->getTotalSize());
        rig.processBlock (sq);
        const auto label = ::testing::Message() << "playing " << c.playing << ", watched " << c.watched;
        EXPECT_EQ (rig.comp->curveInQueue->getNumReady(), c.pairs) << label;
        EXPECT_EQ (rig.comp->curveOutQueue->getNumReady(), c.pairs) << label;
        EXPECT_EQ (rig.comp->gainHistoryQueue->getNumReady(), c.history) << label;
        EXPECT_EQ (rig.comp->meterInQueue->getNumReady(), c.history) << label;
        EXPECT_EQ (rig.comp->meterOutQueue->getNumReady(), c.history) << label;
    }
    // The transport is shared by the rigs, so it is put back to playing for the cases that run
    // later.
    CompressorRig::setPlaying (true);
}

TEST (CompressorQueues, AViewNeverChangesTheSound)
{
    // The queues are skipped while nobody reads them: the audio must not notice either way.
    CompressorRig watched, alone;
    // Kept for the whole case: the watched rig counts as watched only while this object exists.
    const CompressorProcessor::QueueReader reader (watched.comp.get());
    for (auto* rig : { &watched, &alone })
    {
        rig->set (P::thresholdIndex, -30.0f);
        rig->set (P::kneeIndex, 0.4f);
    }
    // Two multiplied sines: the slow one swells and fades the level, so the gain moves through the
    // knee instead of resting. Nothing is random, and both rigs get identical input.
    const auto noise = [] (int ch, juce::int64 i) { return 0.5f * std::sin (0.013f * (float) i + (float) ch) * std::sin (0.0007f * (float) i); };
    for (int block = 0; block < 40; ++block)
    {
        const auto& a = watched.processBlock (noise);
        // Compared without a tolerance, so even a change in rounding caused by the extra queue
        // work would fail.
        const auto& b = alone.processBlock (noise);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << block << " sample " << i;
    }
}

TEST (CompressorProcessor, EmbeddedItSoundsAsThroughItsFullBlockFromTheFirstSample)
{
    // An owner runs processEmbedded where it would run processBlock: the same samples, the start
    // fade included, in every mode and path that reads the ring differently.
    struct Case
    {
        const char* name;
        // Changes a rig before it is prepared; it runs once on each of the two rigs, so both start
        // with the same settings.
        std::function<void (CompressorRig&)> setUp;
        int channels;
        bool watched;
    };
    const Case cases[] = {
        { "defaults", [] (CompressorRig&) {}, 2, false },
        { "lookahead, pre-gain, knee, watched", [] (CompressorRig& r) {
             r.set (P::lookaheadIndex, 5.0f);
             r.set (P::preGainIndex, 6.0f);
             r.set (P::thresholdIndex, -30.0f);
             r.set (P::kneeIndex, 0.0f);
         },
          2, true },
        { "upward mid/side with makeup", [] (CompressorRig& r) {
             r.comp->compressorMode = 2;
             r.comp->useMidSideMode = true;
             r.set (P::autoMakeupIndex, 1.0f);
             r.set (P::usePeakIndex, 0.0f);
         },
          2, false },
        { "auto-release, mono", [] (CompressorRig& r) {
             r.set (P::autoReleaseIndex, 1.0f);
             r.set (P::lookaheadIndex, 2.0f);
         },
          1, false },
        { "disabled", [] (CompressorRig& r) {
             r.comp->enabledParam.updateValue (0.0f, false, 0.0);
             r.set (P::lookaheadIndex, 3.0f);
         },
          2, false },
    };
    // The factor ch + 1 gives the second channel another frequency as well as another phase, so
    // mid and side both carry signal.
    const auto programme = [] (int ch, juce::int64 i) {
        return 0.6f * std::sin (0.021f * (float) i + (float) ch) * std::sin (0.0009f * (float) i) + 0.1f * std::sin (0.7f * (float) (i * (ch + 1)));
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CompressorRig full (48000.0, 256, c.channels), embedded (48000.0, 256, c.channels);
        std::optional<P::QueueReader> readers[2];
        for (auto* rig : { &full, &embedded })
        {
            c.setUp (*rig);
            // Prepared again after the settings are made, so both begin from cleared state with
            // the lookahead already known.
            rig->comp->prepareToPlay (48000.0, 256);
            // What an owner does before its first block: its embedded effects start settled.
            LfoDrivenEffect::startAtSettledLevels (*rig->comp);
        }
        if (c.watched)
        {
            readers[0].emplace (full.comp.get());
            readers[1].emplace (embedded.comp.get());
        }
        juce::int64 done = 0;
        int blocks = 0;
        // Uneven lengths, one sample included, move the read and write positions off any block
        // grid. None exceeds the 256 that both were prepared for.
        for (int n : { 256, 37, 256, 1, 100, 256, 256, 19, 256, 256, 256, 256 })
        {
            juce::AudioBuffer<float> a (c.channels, n), b (c.channels, n);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    a.setSample (ch, i, programme (ch, done + i));
            // Both calls work in place, so each needs its own copy of the input.
            b.makeCopyOf (a);
            full.comp->processBlock (a, full.midi);
            {
                // The caller sets the denormal handling around the embedded call. Without the same
                // handling in both runs, tiny values could differ in their last bits.
                const juce::ScopedNoDenormals noDenormals;
                embedded.comp->processEmbedded (b, embedded.midi);
            }
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "block " << blocks << ", channel " << ch << ", sample " << i;
            // The signal continues where this block ended, without a jump at the changing block
            // lengths.
            done += n;
            ++blocks;
        }
    }
}

//==============================================================================
TEST (CompressorScene, ModeRoutingAndSideCompBySurviveTheHostChunk)
{
    CompressorRig rig;
    rig.comp->compressorMode = 3;
    rig.comp->useMidSideMode = true;
    rig.comp->midCompBy = 1;
    rig.comp->sideCompBy = 2;
    const auto chunk = state_testing::chunkOf (*rig.comp);

    CompressorRig fresh;
    // Moved away from the saved 2, so that reading 2 later can only mean the chunk was applied.
    fresh.comp->sideCompBy = 0;
    fresh.comp->setStateInformation (chunk.getData(), (int) chunk.getSize());
    // setStateInformation returns before the state is in place; the fields are read after the
    // wait.
    ASSERT_TRUE (state_testing::waitForApplied (*fresh.comp, 1));
    EXPECT_EQ (fresh.comp->compressorMode.load(), 3);
    EXPECT_TRUE (fresh.comp->useMidSideMode.load());
    EXPECT_EQ (fresh.comp->midCompBy.load(), 1);
    EXPECT_EQ (fresh.comp->sideCompBy.load(), 2);

    // Values from a file are limited before the audio thread sees them.
    juce::ValueTree wild ("state");
    // Each value lies outside its field's limits: 99 comes down to 3, -4 goes up to 0 and 17 comes
    // down to 2.
    wild.setProperty ("compressorMode", 99, nullptr).setProperty ("midCompBy", -4, nullptr).setProperty ("sideCompBy", 17, nullptr);
    fresh.comp->loadScene (wild);
    EXPECT_EQ (fresh.comp->compressorMode.load(), 3);
    EXPECT_EQ (fresh.comp->midCompBy.load(), 0);
    EXPECT_EQ (fresh.comp->sideCompBy.load(), 2);
}

TEST (CompressorProcessor, SetPlayHeadTakesNullAndPassesItOn)
{
    CompressorRig rig;
    testing_helpers::FakePlayHead host;
    rig.comp->setPlayHead (&host);
    EXPECT_EQ (rig.comp->detectorEQ.getPlayHead(), &host);
    // The play head here is destroyed before the rig, so both pointers must be gone by the end of
    // the case; one left in the detector equaliser would dangle.
    rig.comp->setPlayHead (nullptr);
    EXPECT_EQ (rig.comp->getPlayHead(), nullptr);
    EXPECT_EQ (rig.comp->detectorEQ.getPlayHead(), nullptr);
}

//==============================================================================
TEST (CompressorProcessor, InAMasterSlotAnImpulseLeavesAfterItsLatency)
{
    ProductHarness h (48000.0, 256);
    auto* comp = dynamic_cast<CompressorProcessor*> (h.loadEffect (CompressorProcessor::compressorType, 0));
    ASSERT_NE (comp, nullptr);
    // Position 1 is the full 10 ms, 480 samples at 48 kHz. The new latency arrives through the
    // message loop, hence the wait of up to two seconds.
    comp->param (P::lookaheadIndex).updateValue (1.0f, true, 0.0);
    testing_helpers::runMessageLoopUntil ([&] { return comp->getLatencySamples() == 480; }, 2000);
    ASSERT_EQ (comp->getLatencySamples(), 480);

    // A hundred blocks, over half a second, let the slot's fade and the new delay settle before
    // the impulse is sent.
    h.processBlocks (100);
    const auto at = h.samplesProcessed + 100;
    std::vector<float> out;
    // Ten blocks of 256 are 2560 samples, which covers the impulse at 100 and its arrival 480
    // later.
    for (int b = 0; b < 10; ++b)
    {
        auto& o = h.processBlock ([at] (int, juce::int64 i) { return i == at ? 0.25f : 0.0f; });
        for (int i = 0; i < o.getNumSamples(); ++i)
            out.push_back (o.getSample (0, i));
    }
    const auto peak = std::max_element (out.begin(), out.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    // The bracket is the position of the first collected sample. The impulse lies 100 after it, so
    // the peak must be at index 100 + 480 = 580.
    EXPECT_EQ ((juce::int64) (peak - out.begin()), at - (h.samplesProcessed - (juce::int64) out.size()) + 480);
    // Guards the search above: in an all but silent output, the largest sample would say nothing
    // about the delay.
    EXPECT_GT (std::abs (*peak), 0.05f);
}

TEST (CompressorProcessor, SteadyBlocksAllocateAndLockNothingWhileSettingsMove)
{
    ProductHarness h (48000.0, 256);
    auto* comp = dynamic_cast<CompressorProcessor*> (h.loadEffect (CompressorProcessor::compressorType, 0));
    ASSERT_NE (comp, nullptr);
    // As while its editor is open: the queues are fed too.
    const CompressorProcessor::QueueReader reader (comp);
    const auto noise = [] (int, juce::int64 i) { return 0.5f * std::sin (0.03f * (float) i) + 0.1f * std::sin (0.7f * (float) i); };
    std::size_t allocations = 0, frees = 0, locks = 0;
    ProductHarness::onAudioThread ([&] {
        // Fifty blocks before counting starts, so work done once at the beginning isn't held
        // against steady running.
        h.processBlocks (50, noise);
        for (int block = 0; block < 400; ++block)
        {
            // One counter per block, and its scope also covers the setting changes below, so they
            // must not allocate or lock either.
            ScopedAllocationCounter counter;
            // Walks over indices 2 to 19 in steps of one and over seven positions from 0 to 1. As
            // 18 and 7 share no factor, 126 blocks meet every pair, and 400 blocks repeat them.
            comp->param ((P::ParamIndex) (2 + block % 18)).updateValue ((float) (block % 7) / 6.0f, false, 0.0);
            comp->compressorMode = block % 4;
            // Changes every four blocks while the mode changes with each, so the four modes run
            // with and without mid/side.
            comp->useMidSideMode = (block / 4) % 2 == 1;
            // Hops over rates from 20 to 1999, which varies how much goes into the history queue
            // per block.
            comp->historyRate = (float) (20 + (block * 37) % 1980);
            comp->audition = block % 50 == 3;
            h.processBlock (noise);
            allocations += counter.getAllocations();
            frees += counter.getFrees();
            locks += counter.getBlockingLocks();
        }
    });
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_EQ (locks, 0u);
}

TEST (DynamicsScale, TheAudioPathsConversionsMatchTheLibrarysAcrossTheirRange)
{
    // Starts just above -100 dB, where the scale ends: lower levels are all reported as -100, as
    // the list further down checks.
    for (float dB = -99.9f; dB < 40.0f; dB += 0.37f)
    {
        const float x = std::pow (10.0f, dB / 20.0f);
        ASSERT_NEAR (DynamicsScale::fastDecibels (x), DynamicsScale::toDecibels (x), 1.0e-4f) << dB;
        // The argument is a reduction, so the gain is 10^(-dB/20): 20 gives 0.1 and -20 gives 10.
        // The tolerance is relative because the results span several powers of ten.
        ASSERT_NEAR (DynamicsScale::gainOfChange (dB), std::pow (10.0f, -dB / 20.0f), 4.0e-6f * std::pow (10.0f, -dB / 20.0f)) << dB;
    }
    // Zero, a negative value, NaN and levels under the floor, such as 1e-6 at -120 dB, come out as
    // exactly -100 instead of minus infinity or NaN.
    for (float x : { 0.0f, -1.0f, 1.0e-6f, 1.0e-30f, std::numeric_limits<float>::quiet_NaN() })
        EXPECT_EQ (DynamicsScale::fastDecibels (x), -100.0f) << x;
    // A reduction of 100 dB is treated as full silence: exactly 0, where the formula alone would
    // leave 1e-5.
    EXPECT_EQ (DynamicsScale::gainOfChange (100.0f), 0.0f);
    EXPECT_EQ (DynamicsScale::fastExp2 (-200.0f), 0.0f);
    // 2^-125.9 is just above 2^-126, the smallest normal float, so the result must not have been
    // flushed or turned subnormal.
    EXPECT_GE (DynamicsScale::fastExp2 (-125.9f), FLT_MIN);
}

TEST (CompressorGainComputer, EveryRegisterWidthGivesTheSameBitsAsOneLevelAtATime)
{
    // Levels over the whole float line, in an order that puts every kind in every lane.
    std::vector<float> levels { 0.0f, -0.0f, FLT_TRUE_MIN, 1.0e-40f, FLT_MIN, 1.0e-5f, -0.5f,
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN(), FLT_MAX, 10.0f };
    for (float dB = -120.0f; dB <= 20.0f; dB += 0.71f)
        levels.push_back (level (dB));
    juce::Random random (29);
    // A shuffle that swaps each place with one at or below it, from the end down. With its fixed
    // seed the order is the same on every run.
    for (size_t i = levels.size() - 1; i > 0; --i)
        std::swap (levels[i], levels[(size_t) random.nextInt ((int) i + 1)]);

    // Compares the stored bits, because NaN is unequal to itself and 0 equals -0 in a float
    // comparison.
    const auto bitsOf = [] (float x) { std::uint32_t b; std::memcpy (&b, &x, sizeof (b)); return b; };
    // One place more than there are levels, so that there is a slot behind the last gain even for
    // a full-length run.
    std::vector<float> reference (levels.size()), gains (levels.size() + 1);
    for (int width : { 4, 8, 16 })
    {
        if (! P::canRunGainWidth (width))
            continue;
        // -1 and 4 lie just outside the known modes and must also behave alike at every width.
        for (int mode = -1; mode < 5; ++mode)
            for (float knee : { 0.0f, 1.0f / 240.0f, 0.4f })
                for (float threshold : { -100.0f, -27.0f, 0.0f })
                {
                    const auto c = curve (mode, threshold, 0.7f, knee);
                    // The reference takes one level per call at width 4, so no neighbour in a
                    // register can influence it.
                    for (size_t i = 0; i < levels.size(); ++i)
                        P::gainsForLevels (c, levels.data() + i, reference.data() + i, 1, 4);
                    // 67 is 4 x 16 + 3: the lengths cover the empty run, every remainder at each
                    // width, and several full registers with a rest. The starts 0, 1 and 3 also
                    // shift which lane a level lands in.
                    for (int n = 0; n <= 67; ++n)
                        for (int start : { 0, 1, 3 })
                        {
                            // -1 can't be a gain, so a slot that still holds it was not written.
                            std::fill (gains.begin(), gains.end(), -1.0f);
                            P::gainsForLevels (c, levels.data() + start, gains.data(), n, width);
                            for (int i = 0; i < n; ++i)
                                ASSERT_EQ (bitsOf (gains[(size_t) i]), bitsOf (reference[(size_t) (start + i)]))
                                    << "width " << width << " mode " << mode << " knee " << knee << " threshold " << threshold
                                    << " n " << n << " level " << levels[(size_t) (start + i)];
                            // The slot right behind the run must keep its mark, which catches a
                            // last register stored whole instead of in part.
                            ASSERT_EQ (gains[(size_t) n], -1.0f) << "width " << width << " wrote past " << n;
                        }
                }
    }
    // A width the processor can't run leaves the gains as they were.
    for (int width : { 2, 8, 16, 32 })
        if (! P::canRunGainWidth (width))
        {
            gains.assign (gains.size(), -1.0f);
            // Widths this processor supports are skipped; for the others the call has to return
            // without writing or running an instruction the processor lacks.
            P::gainsForLevels (curve (0, -27.0f, 0.7f, 0.0f), levels.data(), gains.data(), 8, width);
            EXPECT_EQ (gains[0], -1.0f) << width;
        }
}

TEST (CompressorGainComputer, TheAudioPathsGainsFollowTheCurveInEveryModeAndKnee)
{
    std::vector<float> levels, gains;
    for (float dB = -110.0f; dB < 12.0f; dB += 0.13f)
        levels.push_back (std::pow (10.0f, dB / 20.0f));
    // Silence has no decibel value, so it is added by hand; the curve treats it as -100 dB.
    levels.push_back (0.0f);
    gains.resize (levels.size());
    for (int mode = -1; mode < 5; ++mode)
        for (float knee : { 0.0f, 1.0f / 240.0f, 0.3f, 1.0f })
        {
            const auto c = curve (mode, -27.0f, 0.7f, knee);
            // No width is passed, so this takes the choice the function makes by itself. The
            // results are compared with the one-level curve.
            P::gainsForLevels (c, levels.data(), gains.data(), (int) levels.size());
            for (size_t i = 0; i < levels.size(); ++i)
            {
                const float G = P::gainChangeFor (c, levels[i]);
                // Turns the change back into a linear gain: 5 dB of reduction is 0.562, and 100 dB
                // or more counts as silence.
                const float expected = G < 100.0f ? std::pow (10.0f, -G / 20.0f) : 0.0f;
                ASSERT_NEAR (gains[i], expected, 1.0e-4f * expected + 1.0e-9f) << "mode " << mode << " knee " << knee << " level " << levels[i];
            }
        }
}
