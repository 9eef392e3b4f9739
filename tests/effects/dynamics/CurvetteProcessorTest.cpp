/*
 * Exercises the Curvette effect through four stages: its parameters and default control points,
 * the gain curve computed from those points, the processed audio, and the state written and read
 * back. Tests set parameters or control points, let the effect rebuild its tables or run blocks,
 * then compare results with worked-out levels. Several also read the effect's own fields, such as
 * curveTable, envelope and the level queues. The playing flag lives in one transport shared by all
 * effects, so a test that changes it has to put it back for the tests that follow.
 */
#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "effects/dynamics/CurvetteTestHelpers.h"
#include "framework/StateTestHelpers.h"
#include "parameters/ParamTestHelpers.h"
#include <gtest/gtest.h>
#include <optional>

using namespace curvette_testing;
using testing_helpers::ProductHarness;

namespace
{
/** The shared transport's playing flag, which the level histories follow. */
void setPlaying (bool playing)
{
    // Each holder of this pointer type gets the same MySharedData object, so the flag set here is
    // the one that other live holders see.
    juce::SharedResourcePointer<MySharedData> shared;
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (120.0);
    info.setIsPlaying (playing);
    shared->playHead.setPositionInfo (info);
}

/** Applies a host chunk to an effect and waits until it is in. */
void applyChunk (C& fx, const juce::MemoryBlock& chunk)
{
    // The count is read before the chunk goes in, so the wait is for this very application and not
    // an earlier one. A failed ASSERT_TRUE returns only from this helper; the calling test goes
    // on.
    const int before = fx.getNumStatesApplied();
    fx.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_TRUE (state_testing::waitForApplied (fx, before + 1));
}

// Writes the tree in JUCE's binary form with nothing around it, so a test can edit a decoded state
// and feed it back through applyChunk.
juce::MemoryBlock chunkOfTree (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    // While writing, the stream may grow the block beyond its content, and flushing trims it to
    // the bytes written. The block is returned while the stream still exists, so this can't be
    // left to the stream's destructor.
    out.flush();
    return block;
}

/** The output level in dB of the blended curve at an input level in dB, as the audio hears it. */
float heardOutput (const C& fx, float inDb, float morph = 0.0f)
{
    // The effect takes a linear level and answers with a gain in dB, so the input level is
    // converted first and the gain added to it. At -20 dB the level is 0.1, and the default
    // curve's gain of about 7.4 dB gives -12.6 dB.
    return inDb + fx.getGainTargetFor (std::pow (10.0f, inDb / 20.0f), morph);
}

struct CurvePoint
{
    float in, out;
};
// The -60, -40 and 0 dB entries are the default control points; the two others lie between them. A
// straight line in dB would give -40 at -50 dB and -11.5 at -20 dB, over 1 dB away from these
// values, so the 0.05 dB tolerance tells the shapes apart.
constexpr CurvePoint drawnDefault[] = { { -60, -60 }, { -50, -38.9f }, { -40, -20.0f }, { -20, -12.6f }, { 0, -3.0f } };

void expectDefaultCurve (const C& fx, const char* when)
{
    // The bank number doubles as the morph position: 0 hears bank A alone and 1 hears bank B
    // alone.
    for (int bank = 0; bank < 2; ++bank)
        for (auto p : drawnDefault)
            EXPECT_NEAR (heardOutput (fx, p.in, (float) bank), p.out, 0.05f) << when << ", bank " << bank << " at " << p.in << " dB";
}

// Empties a queue in reads of up to 256 values, so that a later getNumReady counts only what was
// pushed afterwards.
void drain (LockFreeQueue& q)
{
    float scratch[256];
    while (q.getNumReady() > 0)
        q.readFrom (scratch, 256);
}
}   // namespace

//==============================================================================
TEST (CurvetteModel, FourteenParametersInOrderWithTheirValuesDefaultsAndTheDefaultBanks)
{
    auto fx = fromFactory();
    ASSERT_NE (fx, nullptr);
    EXPECT_EQ (fx->getName(), "Curvette");
    EXPECT_TRUE (fx->hasEditor());
    ASSERT_EQ (fx->getNumParams(), 14);

    // A -1 in value or defaultNormalised means that column is not checked for that row. Value is
    // in the parameter's own units, while the default is normalised to 0..1. The two are
    // independent: UsePeak starts at 0 although its default is 1.
    struct Expect
    {
        const char* id;
        float value, defaultNormalised;
    };
    const Expect table[] = {
        { "intPlugEnabled", 1, -1 },
        { "Mix", -1, -1 },
        { "PreGain", 0, 0.5f },
        { "LoCrossover", 20, 0 },
        { "HiCrossover", 20000, 1 },
        { "Morph", 0, 0 },
        { "Drive", 0, 0.5f },
        { "Attack", 1, 0 },
        { "Release", 10, 0.01f },
        { "Smooth", 1, 0 },
        { "PostGain", 0, 0.769231f },
        { "AutoMakeup", 0, 0 },
        { "AutoRelease", 0, 0 },
        { "UsePeak", 0, 1 },
    };
    // The row number is used as the ParamIndex, so this pins the enum's order as well as the ids.
    for (int i = 0; i < 14; ++i)
    {
        auto& p = fx->param ((C::ParamIndex) i);
        EXPECT_EQ (p.id, table[i].id) << i;
        if (table[i].value >= 0.0f)
        {
            // The tolerance grows with the value: 0.001 for values up to 1, but 20 Hz for the
            // 20000 Hz crossover.
            EXPECT_NEAR (ParameterSetup::valueOf (p), table[i].value, 1.0e-3f * juce::jmax (1.0f, table[i].value)) << table[i].id;
        }
        if (table[i].defaultNormalised >= 0.0f)
        {
            EXPECT_NEAR (p.getDefaultValue(), table[i].defaultNormalised, 1.0e-5f) << table[i].id;
        }
    }
    // Mix has no checks in the table, so its starting value is checked here, in normalised form.
    EXPECT_EQ (fx->param (C::mixIndex).getValue(), 1.0f);
    EXPECT_EQ (fx->param (C::postGainIndex).getName (100), "Post");
    EXPECT_EQ (fx->param (C::usePeakIndex).getName (100), "Peak");
    EXPECT_EQ (fx->param (C::autoMakeupIndex).triggerMode.load(), 1);
    // Release's skew puts 50 ms at mid-travel.
    EXPECT_NEAR (fx->param (C::releaseIndex).toNormalised (50.0f), 0.5f, 1.0e-3f);

    for (int bank = 0; bank < 2; ++bank)
    {
        // Both banks start with the same three points, so morphing a new effect changes nothing.
        auto& nodes = fx->controlNodes[(size_t) bank].nodes;
        ASSERT_EQ (nodes.size(), 3);
        const CurvePoint points[] = { { -60, -60 }, { -40, -20 }, { 0, -3 } };
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR (nodes[i]->inDb(), points[i].in, 1.0e-3f);
            EXPECT_NEAR (nodes[i]->outDb(), points[i].out, 1.0e-3f);
            EXPECT_EQ (nodes[i]->curveType, 1);
            EXPECT_EQ (nodes[i]->curve_y, 0.5f);
            EXPECT_EQ (nodes[i]->inLevel.id, "in_dB");
        }
        // Filled from the start: a table of zeros would ask for 0 dBFS at every input.
        EXPECT_NEAR (fx->curveTable[(size_t) bank].get (0), 60.0f, 1.0e-3f);
        // Entries hold the wanted output level with its sign flipped: 60 stands for -60 dB at the
        // bottom of the scale and 3 for -3 dB at the top. The gain is therefore minus the entry
        // minus the input level.
        EXPECT_NEAR (fx->curveTable[(size_t) bank].get (C::CurveTable::size - 1), 3.0f, 1.0e-3f);
    }
    // A node that belongs to no bank still has to answer, and reads 0 dB on both axes.
    C::ControlNode lone;
    EXPECT_EQ (lone.inDb(), 0.0f);
    EXPECT_EQ (lone.outDb(), 0.0f);
}

TEST (CurvetteModel, AStateWithoutSomeParametersGivesTheirDefaults)
{
    CurvetteRig rig;
    auto tree = state_testing::treeOf (state_testing::chunkOf (rig.fx()));
    // Their defaults differ from what a factory-made effect holds: PreGain starts at 0 dB and
    // UsePeak at 0, yet the expected results are -24 dB and 1. Leaving a missing parameter
    // untouched would therefore be noticed.
    for (auto* id : { "PreGain", "UsePeak", "Release" })
    {
        auto child = tree.getChildWithName (id);
        ASSERT_TRUE (child.isValid()) << id;
        tree.removeChild (child, nullptr);
    }
    CurvetteRig fresh;
    applyChunk (fresh.fx(), chunkOfTree (tree));
    EXPECT_NEAR (fresh.value (C::preGainIndex), -24.0f, 1.0e-3f);
    EXPECT_EQ (fresh.value (C::usePeakIndex), 1.0f);
    EXPECT_NEAR (fresh.value (C::releaseIndex), 50.0f, 0.01f);
}

TEST (CurvetteModel, ACrossoverMovedOntoTheOtherIsPushedBack)
{
    CurvetteRig rig;
    auto& lo = rig.fx().param (C::loCrossoverIndex);
    auto& hi = rig.fx().param (C::hiCrossoverIndex);
    // Records what the effect announces to its host, which lets the test wait for an announcement
    // instead of guessing a delay.
    param_test::HostRecorder heard;
    rig.fx().addListener (&heard);
    const auto near = [] (float value, float target) { return std::abs (value - target) < 1.0e-4f; };

    // The parameter moved last gives way, ending 0.01 of normalised travel from the other. Lo
    // moved onto hi at 0.6 goes back to 0.59; later, hi moved to 0.2 below lo at 0.3 ends at 0.31.
    hi.updateValue (0.6f, true, 0.0);
    lo.updateValue (0.6f, true, 0.0);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return near (lo.getValue(), 0.59f); }));
    EXPECT_NEAR (lo.getValue(), 0.59f, 1.0e-4f);
    lo.updateValue (0.3f, true, 0.0);
    // The push-back runs when the change is announced; the next move must come after it.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { auto last = heard.last ('v'); return last && last->value == lo.getValue(); }));
    hi.updateValue (0.2f, true, 0.0);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return near (hi.getValue(), 0.31f); }));
    EXPECT_NEAR (hi.getValue(), 0.31f, 1.0e-4f);
    // The recorder is destroyed before the rig, being declared after it, so it must be
    // unregistered while it still exists.
    rig.fx().removeListener (&heard);
}

TEST (CurvetteModel, MeasuresConvertToMillisecondsByTheTransport)
{
    juce::AudioPlayHead::PositionInfo info;
    // At 60 BPM a beat lasts one second, so a 3/4 measure is 3000 ms and half of it 1500 ms.
    info.setBpm (60.0);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 3, 4 });
    CurvetteRig rig;
    auto& attack = rig.fx().param (C::attackIndex);
    attack.getValueObject()->value = 0.5f;
    // Without a quantised type the value is already in milliseconds and comes back unchanged.
    EXPECT_EQ (C::timeInMs (attack, info), 0.5f);
    attack.getValueObject()->qType = (int) beatQuantized;
    EXPECT_NEAR (C::timeInMs (attack, info), 1500.0f, 1.0e-3f);
    // An empty position has neither tempo nor time signature. Half a measure is then 1000 ms, the
    // same as 4/4 at 120 BPM.
    EXPECT_NEAR (C::timeInMs (attack, {}), 1000.0f, 1.0e-3f);
}

//==============================================================================
TEST (CurvetteCurve, TheDrawnDefaultIsWhatIsHeardNewAndAfterAStateRoundTrip)
{
    CurvetteRig rig;
    expectDefaultCurve (rig.fx(), "new");

    CurvetteRig restored;
    // Bank A is first made flat at -30 dB, so the default curve can only reappear if the chunk
    // replaces its points.
    setBank (restored.fx(), 0, { { -30, -30 } });
    applyChunk (restored.fx(), state_testing::chunkOf (rig.fx()));
    expectDefaultCurve (restored.fx(), "restored");
    EXPECT_NEAR (restored.fx().getValueAt (0.0f, 0), 0.0f, 1.0e-5f);
}

TEST (CurvetteCurve, SegmentsBlendsAndOddBanks)
{
    CurvetteRig rig;
    auto& fx = rig.fx();

    // Equal tables asking -10 (A) and -30 dB (B): half way, -20 dB in gives 0 dB of gain.
    for (int i = 0; i < C::CurveTable::size; ++i)
    {
        fx.curveTable[0].set (i, 10.0f);
        fx.curveTable[1].set (i, 30.0f);
    }
    EXPECT_NEAR (fx.gainFor (-20.0f, 0.5f), 0.0f, 1.0e-4f);
    // Silence is held at the floor: the curve's first entry plus 60 dB.
    EXPECT_NEAR (fx.getGainTargetFor (0.0f, 0.0f), -10.0f + 60.0f, 1.0e-4f);

    struct Case
    {
        float bend;
        int type;
        float t, expected;
    };
    // Each case gives bend, type, position and expected value on a segment from 0 to 1. With type
    // 1 a bend of 0.5 is straight, 0 sags to 0.25 at the middle and 1 rises to 0.75; a bend of 5
    // acts like 1. Type 0 stays straight despite its bend of 0.2, and the unknown type 7 gives the
    // end value.
    for (auto c : { Case { 0.5f, 1, 0.3f, 0.3f }, Case { 0.0f, 1, 0.5f, 0.25f }, Case { 1.0f, 1, 0.5f, 0.75f }, Case { 0.2f, 0, 0.4f, 0.4f },
                    Case { 0.5f, 7, 0.4f, 1.0f }, Case { 5.0f, 1, 0.5f, 0.75f } })
        EXPECT_NEAR (C::segmentValue (0.0f, 1.0f, c.t, c.type, c.bend), c.expected, 1.0e-6f) << c.bend << " " << c.type;

    // One point: flat at its output everywhere.
    setBank (fx, 0, { { -30, -12 } });
    for (float in : { -60.0f, -30.0f, 0.0f })
        EXPECT_NEAR (fx.evaluateBank (0, in), -12.0f, 1.0e-3f);
    // Points sharing a level and unsorted points give finite curves.
    setBank (fx, 1, { { -20, -20 }, { -20, -40 }, { -50, -20 }, { -50, -20 } });
    // Points at one input level make a segment of zero width, where a position taken as a fraction
    // of that width would be 0/0. One such entry in the table would carry NaN into the gain.
    for (int i = 0; i < C::CurveTable::size; ++i)
        ASSERT_TRUE (std::isfinite (fx.curveTable[1].get (i))) << i;
    // An emptied bank keeps its table.
    const float before = fx.curveTable[1].get (500);
    {
        // The bank's lock is held while its nodes change, and released before refreshTable is
        // called.
        const juce::ScopedLock sl (fx.controlNodes[1].lock);
        fx.controlNodes[1].nodes.clear();
    }
    // With no points there is no curve to compute, so the refresh has to leave the old entries as
    // they are; the comparison is exact.
    fx.refreshTable (1);
    EXPECT_EQ (fx.curveTable[1].get (500), before);
}

TEST (CurvetteCurve, BlockGainsAreTheCurvesAtEveryLevelAndMorph)
{
    CurvetteRig rig;
    auto& fx = rig.fx();
    setBank (fx, 1, { { -60, -50 }, { -30, -30 }, { -10, -25 }, { 0, -20 } });
    // Below, across and above the scale, unlucky values, and more than one run of a block.
    std::vector<float> levels { 0.0f, 1.0e-40f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.001f, 4.0f };
    for (float dB = -90.0f; dB <= 12.0f; dB += 0.37f)
        levels.push_back (std::pow (10.0f, dB / 20.0f));
    std::vector<float> gains (levels.size());
    // The two ends use one bank each and 0.3 needs both, which differ here because bank B was
    // given its own points.
    for (float m : { 0.0f, 0.3f, 1.0f })
    {
        fx.curveGains (levels.data(), gains.data(), (int) levels.size(), m);
        for (size_t i = 0; i < levels.size(); ++i)
        {
            // curveGains writes linear factors whereas getGainTargetFor answers in dB, hence the
            // conversion: 20 dB becomes a factor of 10.
            const float expected = std::pow (10.0f, fx.getGainTargetFor (levels[i], m) / 20.0f);
            // The tolerance is relative, as the gains span a wide range. A NaN on either side
            // fails the comparison, so even the NaN level must produce a real gain in both paths.
            ASSERT_NEAR (gains[i], expected, 1.0e-4f * expected) << "morph " << m << ", level " << levels[i];
        }
    }
}

//==============================================================================
namespace
{
struct AudioCase
{
    double rate;
    int block;
};
// Pairs low and high rates with the shortest and longest blocks. At 192000 Hz with blocks of 1,
// the 19-sample detector window spans many blocks, so its state has to carry over from one to the
// next.
const AudioCase audioCases[] = { { 44100, 1 }, { 44100, 4096 }, { 48000, 333 }, { 96000, 64 }, { 192000, 4096 }, { 192000, 1 } };

// Runs the input unmeasured for the settle time, then returns the linear RMS of the left channel
// over the following samples. The sum is a double so that long runs keep their precision, and if
// no sample was visited the divisor of 1 makes the result 0.
float rmsOf (CurvetteRig& rig, juce::int64 settle, juce::int64 samples, const CurvetteRig::Signal& input)
{
    rig.runFor (settle, input);
    double sum = 0.0;
    juce::int64 count = 0;
    rig.runFor (samples, input, [&] (juce::int64, const juce::AudioBuffer<float>& b, int i) {
        sum += (double) b.getSample (0, i) * b.getSample (0, i);
        ++count;
    });
    return (float) std::sqrt (sum / (double) juce::jmax ((juce::int64) 1, count));
}
}   // namespace

TEST (CurvetteAudio, BandsWindowsAndStepsAcrossRatesAndBlocks)
{
    for (auto c : audioCases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, blocks of " << c.block);
        for (bool only : { true, false })
        {
            CurvetteRig rig (c.rate, c.block);
            rig.set (C::loCrossoverIndex, 500.0f);
            rig.set (C::hiCrossoverIndex, 2000.0f);
            rig.fx().bandOnly = only;
            // 100 Hz lies below the 500 Hz lower crossover, so it is outside the processed band.
            // Band-only output must remove it; otherwise it passes at its own level, a -20 dB peak
            // being -23.01 dB RMS for a sine. The 0.05 s measured hold five whole cycles.
            const auto in = tone (100.0f, -20.0f, c.rate);
            const float level = dB (rmsOf (rig, (juce::int64) (0.15 * c.rate), (juce::int64) (0.05 * c.rate), in));
            if (only)
                EXPECT_LT (level, -80.0f);
            else
                EXPECT_NEAR (level, -23.01f, 0.3f);
            // The window is the rate divided by 10000, rounded down: 4 samples at 44100 Hz and 19
            // at 192000 Hz.
            EXPECT_EQ (rig.fx().levelDetector[0].getWindow(), (int) (c.rate / 10000.0));
        }
    }
    EXPECT_EQ (C::detectorWindowFor (44100.0), 4);
    EXPECT_EQ (C::detectorWindowFor (96000.0), 9);
    // One history entry per 147 samples at 44100 Hz makes 300 entries a second for a rate of 600.
    EXPECT_EQ (C::historyStepFor (44100.0, 600.0f), 147);
}

TEST (CurvetteAudio, LoAboveHiMovesToHiAtTheNextBlock)
{
    CurvetteRig rig;
    auto& fx = rig.fx();
    // Writing the value objects directly goes round updateValue, so the crossed pair is still
    // there when the block starts. In this case lo is the one that yields, landing on hi's 1000
    // Hz, and hi stays exactly where it was.
    fx.param (C::hiCrossoverIndex).getValueObject()->value = 1000.0f;
    fx.param (C::loCrossoverIndex).getValueObject()->value = 5000.0f;
    rig.run (CurvetteRig::silence);
    EXPECT_NEAR (rig.value (C::loCrossoverIndex), 1000.0f, 1.0f);
    // The frequency the audio uses and the parameter's value must agree after the correction.
    EXPECT_NEAR (fx.loCrossoverHz, rig.value (C::loCrossoverIndex), 1.0e-3f);
    EXPECT_EQ (fx.hiCrossoverHz, 1000.0f);
}

TEST (CurvetteAudio, NoNaNInfOrDenormalOnSilenceOrFullScaleNoiseAndDisabledIsUntouched)
{
    for (auto c : audioCases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, blocks of " << c.block);
        CurvetteRig rig (c.rate, c.block);
        rig.set (C::driveIndex, 48.0f);
        rig.set (C::autoReleaseIndex, 1.0f);
        rig.set (C::autoMakeupIndex, 1.0f);
        // Zero smoothing and attack, with high drive, let the gain move as abruptly as these
        // settings allow.
        rig.set (C::smoothIndex, 0.0f);
        rig.set (C::attackIndex, 0.0f);
        // The fixed seed gives each run the same noise.
        juce::Random random (7);
        const auto noise = [&random] (int, juce::int64) { return random.nextFloat() * 2.0f - 1.0f; };
        bool finite = true, denormal = false;
        const auto check = [&] (juce::int64, const juce::AudioBuffer<float>& b, int i) {
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = b.getSample (ch, i);
                finite = finite && std::isfinite (x);
                denormal = denormal || (x != 0.0f && std::abs (x) < std::numeric_limits<float>::min());
            }
        };
        rig.runFor ((juce::int64) (0.1 * c.rate), noise, check);
        // Silence comes after the noise so that filters and envelopes decay from a high level, the
        // stage in which tails can sink into the denormal range.
        rig.runFor ((juce::int64) (0.5 * c.rate), CurvetteRig::silence, check);
        EXPECT_TRUE (finite);
        EXPECT_FALSE (denormal);
        // The inner state is checked too, since a bad envelope or gain need not show in the output
        // of a silent block.
        EXPECT_TRUE (std::isfinite (rig.fx().envelope[0]) && std::isfinite (rig.fx().smoothedGain[0]));

        rig.set (C::enabledIndex, 0.0f);
        const auto in = tone (300.0f, -6.0f, c.rate);
        bool untouched = true;
        rig.runFor (2 * c.block, in, [&] (juce::int64 at, const juce::AudioBuffer<float>& b, int i) {
            // The input is compared bit for bit by asking the generator again for the same
            // position. That works for a tone, whereas the random noise above would return a new
            // value.
            untouched = untouched && b.getSample (0, i) == in (0, at) && b.getSample (1, i) == in (1, at);
        });
        EXPECT_TRUE (untouched);
    }
}

TEST (CurvetteAudio, AutoReleaseIsTwentyMillisecondsForASteadySignal)
{
    // Minus one sample period in seconds. Equal first arguments give exp(50k), a time constant of
    // 1/50 s or 20 ms; halving the second gives exp(25k), which is 40 ms.
    const double k = -1.0 / 44100.0;
    EXPECT_NEAR (C::autoReleaseCoefficient (0.3f, 0.3f, k), std::exp (-50.0 / 44100.0), 1.0e-9);
    EXPECT_NEAR (C::autoReleaseCoefficient (0.3f, 0.3f / std::sqrt (4.0f), k), std::exp (-25.0 / 44100.0), 1.0e-9);

    // Heard: a long "Release" no longer holds the envelope up after the signal stops.
    float held[2];
    for (int autoOn = 0; autoOn < 2; ++autoOn)
    {
        CurvetteRig rig (44100.0, 64);
        rig.set (C::releaseIndex, 5000.0f);
        rig.set (C::autoReleaseIndex, (float) autoOn);
        rig.runFor (22050, tone (50.0f, -6.0f, 44100.0));
        const float start = rig.fx().envelope[0];
        // In these 0.1 s a 5000 ms time constant loses about 2 percent and a 20 ms one over 99
        // percent, so the limits of 0.9 and 0.05 leave ample room on both sides.
        rig.runFor (44100 / 10, CurvetteRig::silence);
        held[autoOn] = rig.fx().envelope[0] / start;
    }
    EXPECT_GT (held[0], 0.9f);
    EXPECT_LT (held[1], 0.05f);
}

TEST (CurvetteAudio, AutoMakeupMovesTowardsTheRootOfInOverOutOver200ms)
{
    const auto in = tone (440.0f, -20.0f, 48000.0);
    // This rig never turns makeup on and so supplies the compressed level from which the expected
    // result is computed.
    CurvetteRig plain (48000.0, 256);
    setBank (plain.fx(), 0, { { -60, -60 }, { 0, -30 } });
    const float outDb = dB (rmsOf (plain, 48000, 9600, in));

    CurvetteRig rig (48000.0, 256);
    setBank (rig.fx(), 0, { { -60, -60 }, { 0, -30 } });
    // One second without makeup lets the compressor settle, so any later rise comes from the
    // makeup alone.
    rig.runFor (48000, in);
    rig.set (C::autoMakeupIndex, 1.0f);
    // Measures from 50 to 100 ms after switching on, when the makeup is under way but unfinished.
    // The late measurement starts 1.5 s further on.
    const float early = dB (rmsOf (rig, 2400, 2400, in));
    const float late = dB (rmsOf (rig, 72000, 9600, in));
    const float inDb = -20.0f - 3.01f;
    EXPECT_LT (outDb, inDb - 3.0f);
    // Half the difference in dB is made up, gradually.
    EXPECT_NEAR (late, 0.5f * (inDb + outDb), 0.3f);
    EXPECT_GT (early, outDb + 0.5f);
    EXPECT_LT (early, late - 0.5f);
}

TEST (CurvetteAudio, WatchedHistoriesAdvanceTogetherOnlyWhilePlayingTheOperatingPointAlwaysUnwatchedNothing)
{
    struct Case
    {
        bool playing, watched;
        int history;
        bool points;
    };
    // Half a second at 44100 Hz is 22050 samples, and 22050 / 147 gives the 150 entries. A
    // 512-sample block holds about 3.5 steps, which the tolerance of 4 covers.
    for (auto c : { Case { true, true, 150, true }, Case { false, true, 0, true }, Case { true, false, 0, false } })
    {
        const auto label = ::testing::Message() << "playing " << c.playing << ", watched " << c.watched;
        CurvetteRig rig (44100.0, 512);
        setPlaying (c.playing);
        auto& fx = rig.fx();
        // A QueueReader's existence is what marks the effect as watched, so it is created only in
        // the watched cases. Declared after the rig, it is also gone before the rig is.
        std::optional<C::QueueReader> reader;
        if (c.watched)
            reader.emplace (&fx);
        rig.run (tone (200.0f, -12.0f, 44100.0));
        // Drops what the first block pushed, so that the counts below cover the timed run alone.
        for (auto* q : { fx.rmsInQueue.get(), fx.rmsOutQueue.get(), fx.gainQueue.get(), fx.envelopeQueue.get(), fx.outEnvelopeQueue.get() })
            drain (*q);
        rig.runFor (44100 / 2, tone (200.0f, -12.0f, 44100.0));
        for (auto* q : { fx.rmsInQueue.get(), fx.rmsOutQueue.get(), fx.gainQueue.get() })
            EXPECT_NEAR (q->getNumReady(), c.history, 4) << label;
        // The histories must match exactly, not just within the tolerance, because entry n of one
        // belongs to entry n of the other.
        EXPECT_EQ (fx.rmsInQueue->getNumReady(), fx.gainQueue->getNumReady()) << label;
        if (c.points)
            EXPECT_GT (fx.envelopeQueue->getNumReady(), 100) << label;
        else
            EXPECT_EQ (fx.envelopeQueue->getNumReady(), 0) << label;
        EXPECT_EQ (fx.envelopeQueue->getNumReady(), fx.outEnvelopeQueue->getNumReady()) << label;
    }
    // The transport is shared and outlasts this test's cases, the last of which need not be the
    // state other tests expect.
    setPlaying (true);
}

TEST (CurvetteAudio, AViewNeverChangesTheSound)
{
    // The queues are fed only while a view reads them: the audio must not notice either way.
    struct Case
    {
        const char* name;
        std::function<void (CurvetteRig&)> setUp;
    };
    const Case cases[] = {
        { "RMS", [] (CurvetteRig&) {} },
        { "peak, auto release, morph", [] (CurvetteRig& r) {
             r.set (C::usePeakIndex, 1.0f);
             r.set (C::autoReleaseIndex, 1.0f);
             r.fx().setMorphEnabled (true);
             r.set (C::morphIndex, 40.0f);
         } },
        { "auto makeup, band only, mono", [] (CurvetteRig& r) {
             r.set (C::autoMakeupIndex, 1.0f);
             r.fx().bandOnly = true;
         } },
    };
    setPlaying (true);
    for (const auto& c : cases)
    {
        // The channel count is taken from the word "mono" in the case's name, so renaming a case
        // can change what it tests.
        const int channels = juce::String (c.name).contains ("mono") ? 1 : 2;
        CurvetteRig watched (48000.0, 256), alone (48000.0, 256);
        const C::QueueReader reader (&watched.fx());
        for (auto* rig : { &watched, &alone })
        {
            rig->block.setSize (channels, 256);
            rig->set (C::loCrossoverIndex, 200.0f);
            rig->set (C::hiCrossoverIndex, 2000.0f);
            c.setUp (*rig);
        }
        // Depends only on channel and position, so both rigs receive identical input. The slow
        // second sine keeps the level moving, which makes the gain work throughout.
        const auto noise = [] (int ch, juce::int64 i) { return 0.5f * std::sin (0.013f * (float) i + (float) ch) * std::sin (0.0007f * (float) i); };
        for (int block = 0; block < 60; ++block)
        {
            const auto& a = watched.run (noise);
            const auto& b = alone.run (noise);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < a.getNumSamples(); ++i)
                    ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << c.name << ", block " << block << " sample " << i;
        }
        // Shows that the watched rig really was feeding its queues; otherwise two unwatched rigs
        // would have been compared.
        EXPECT_GT (watched.fx().envelopeQueue->getNumReady(), 0) << c.name;
    }
}

//==============================================================================
TEST (CurvetteScene, ANewEffectWritesItsKeysInOrder)
{
    auto fx = fromFactory();
    juce::ValueTree scene ("state");
    fx->saveScene (scene);
    const char* keys[] = { "midCompBy", "sideCompBy", "useMidSideMode", "bandOnly", "numCntlPoints", "numCntlPointsB", "useLimiter", "limThreshold", "limAtt", "limRel" };
    ASSERT_EQ (scene.getNumProperties(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (scene.getPropertyName (i).toString(), keys[i]);
    EXPECT_EQ ((int) scene["sideCompBy"], 2);
    EXPECT_EQ ((int) scene["numCntlPoints"], 3);
    // Bank A's nodes come first, then bank B's with a B in the name. The banks start alike, which
    // is why i % 3 picks the levels below.
    const char* children[] = { "cntl0", "cntl1", "cntl2", "cntlB0", "cntlB1", "cntlB2" };
    ASSERT_EQ (scene.getNumChildren(), 6);
    const float levels[][2] = { { -60, -60 }, { -40, -20 }, { 0, -3 } };
    for (int i = 0; i < 6; ++i)
    {
        auto child = scene.getChild (i);
        EXPECT_EQ (child.getType().toString(), children[i]);
        EXPECT_EQ (child.getChild (0).getType().toString(), "in_dB");
        EXPECT_EQ (child.getChild (1).getType().toString(), "out_dB");
        EXPECT_NEAR ((float) child.getChild (0)["value"], levels[i % 3][0], 1.0e-3f);
        EXPECT_NEAR ((float) child.getChild (1)["value"], levels[i % 3][1], 1.0e-3f);
        const char* props[] = { "active", "curve_x", "curve_y", "curveType" };
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (child.getPropertyName (k).toString(), props[k]);
    }
}

TEST (CurvetteScene, CountsWithoutChildrenAndHugeCountsAreBounded)
{
    CurvetteRig rig;
    auto& fx = rig.fx();
    juce::ValueTree scene ("state");
    // The scene promises two points but has no children for them, so both are created at -60 dB in
    // and out.
    scene.setProperty ("numCntlPoints", 2, nullptr);
    fx.loadScene (scene);
    ASSERT_EQ (fx.controlNodes[0].nodes.size(), 2);
    for (auto* n : fx.controlNodes[0].nodes)
    {
        EXPECT_NEAR (n->inDb(), -60.0f, 1.0e-3f);
        EXPECT_NEAR (n->outDb(), -60.0f, 1.0e-3f);
    }
    // Loading also adds the missing children to the tree it was given.
    EXPECT_TRUE (scene.getChildWithName ("cntl1").getChildWithName ("in_dB").isValid());
    EXPECT_EQ (fx.controlNodes[1].nodes.size(), 3);
    // An absent key reads as 0 here, not as the 2 that a new effect writes.
    EXPECT_EQ (fx.sideCompBy, 0);

    juce::ValueTree huge ("state");
    huge.setProperty ("numCntlPointsB", 10000000, nullptr);
    // Gives a single node out-of-range fields, 9 for the type and 7 for the bend, inside a bank
    // whose count is far beyond the limit.
    huge.getOrCreateChildWithName ("cntlB0", nullptr).setProperty ("curveType", 9, nullptr).setProperty ("curve_y", 7.0, nullptr);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    fx.loadScene (huge);
    EXPECT_EQ (fx.controlNodes[1].nodes.size(), C::maxPointsPerBank);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 20000.0 * testing_helpers::slowdown);
    // Out-of-range fields read as their nearest valid values.
    int bent = 0;
    for (auto* n : fx.controlNodes[1].nodes)
    {
        EXPECT_EQ (n->curveType, 1);
        bent += n->curve_y == 1.0f ? 1 : 0;
    }
    // Only cntlB0 carried a bend, clamped from 7 to 1. Finding exactly one such node shows that it
    // did not spread to the nodes created without children.
    EXPECT_EQ (bent, 1);
}

TEST (CurvetteScene, MorphAndBankFollowTheRestoredStateWithoutAnEditor)
{
    CurvetteRig rig;
    setBank (rig.fx(), 1, { { -60, -30 }, { 0, -30 } });
    rig.fx().setPresetProperty ("morphEnabled", false);
    rig.fx().selectBankB (true);
    rig.fx().bandOnly = true;
    const auto chunk = state_testing::chunkOf (rig.fx());

    CurvetteRig restored;
    // Morph must be enabled beforehand, or the disabled state after the chunk would prove nothing.
    EXPECT_TRUE (restored.fx().param (C::morphIndex).isEnabled());
    applyChunk (restored.fx(), chunk);
    EXPECT_FALSE (restored.fx().param (C::morphIndex).isEnabled());
    EXPECT_TRUE (restored.fx().bankBSelected.load());
    EXPECT_TRUE (restored.fx().bandOnly.load());
    // Both saved points of bank B have an output of -30 dB, so any input level reads -30.
    EXPECT_NEAR (restored.fx().evaluateBank (1, -10.0f), -30.0f, 1.0e-3f);
}

//==============================================================================
TEST (CurvetteAudio, NoAllocationOrLockWhileCrossoversSweepAndPointsMove)
{
    ProductHarness h (48000.0, 256);
    auto* fx = dynamic_cast<C*> (h.loadEffect (C::curvetteType, 0));
    ASSERT_NE (fx, nullptr);
    // As while its editor is open: the queues are fed too.
    const C::QueueReader reader (fx);
    const auto noise = [] (int, juce::int64 i) { return 0.5f * std::sin (0.03f * (float) i) + 0.1f * std::sin (0.7f * (float) i); };
    std::size_t allocations = 0, frees = 0, locks = 0;
    ProductHarness::onAudioThread ([&] {
        // Fifty uncounted blocks come first, so one-time setup does not show in the totals.
        h.processBlocks (50, noise);
        for (int block = 0; block < 300; ++block)
        {
            // The editor's side, off the counted span: a point moves and its table is rewritten.
            fx->controlNodes[0].nodes[1]->setOutDb (-40.0f + (float) (block % 30));
            fx->refreshTable (0);
            // Counts from here to the end of the iteration. A new counter for each block keeps the
            // point edit above out of the totals.
            ScopedAllocationCounter counter;
            // Lo sweeps 0 to 0.39 and hi 0.5 to 0.94, so the two move in every block without ever
            // meeting.
            fx->param (C::loCrossoverIndex).updateValue ((float) (block % 40) / 100.0f, false, 0.0);
            fx->param (C::hiCrossoverIndex).updateValue (0.5f + (float) (block % 23) / 50.0f, false, 0.0);
            // Indices 5 to 13 run from Morph to UsePeak, with values from 0 to 1 in sixths. As 9
            // and 7 share no factor, 63 blocks bring each parameter to each value.
            fx->param ((C::ParamIndex) (5 + block % 9)).updateValue ((float) (block % 7) / 6.0f, false, 0.0);
            // Moves the rate between 20 and 1999, so the history step changes while the queues are
            // being fed.
            fx->historyRate = (float) (20 + (block * 37) % 1980);
            fx->bandOnly = block % 50 == 3;
            h.processBlock (noise);
            allocations += counter.getAllocations();
            frees += counter.getFrees();
            locks += counter.getBlockingLocks();
        }
    });
    // Checked after the audio-thread work has ended, so the assertions themselves add nothing to
    // the counts.
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_EQ (locks, 0u);
}

TEST (CurvetteAudio, SetPlayHeadTakesNullAndPassesItToTheAnalyser)
{
    CurvetteRig rig;
    testing_helpers::FakePlayHead other;
    rig.fx().setPlayHead (&other);
    EXPECT_EQ (rig.fx().getPlayHead(), &other);
    EXPECT_EQ (rig.fx().fft.getPlayHead(), &other);

    // The host's play head may be gone after its block: nothing of it may be kept.
    rig.fx().setPlayHead (nullptr);
    EXPECT_EQ (rig.fx().getPlayHead(), nullptr);
    EXPECT_EQ (rig.fx().fft.getPlayHead(), nullptr);

    // Blocks without a play head still play.
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    for (int b = 0; b < 20; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                block.setSample (c, i, 0.5f * (float) std::sin (0.05 * (b * 256 + i)));
        rig.fx().processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (block.getSample (c, i)));
    }
    // Finite samples alone could be all zeros, so the last block must also contain sound.
    EXPECT_GT (block.getMagnitude (0, 256), 0.0f);
}
