// Pins the dynamics effects' output on a fixed programme, so that work on how they compute never
// changes what they sound like: each case runs a second of swelling noise over a bass tone and
// compares the output's energy and a few of its samples with values taken from the plain code.
#include "TestHelpers.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/CurvetteAP.h"
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "framework/MySharedData.h"
#include "parameters/ParameterSetup.h"

#include <gtest/gtest.h>
#include <array>
#include <functional>
#include <memory>

namespace dynamics_output_pin_test
{
constexpr double rate = 48000.0;
constexpr int seconds = 1;
// The positions must rise and stay below 48000, because run walks them once with a single index.
// They land at different places inside a block for the two block sizes: 17001 is offset 105 of the
// 256-sample block starting at 16896, and offset 18 of the 37-sample block starting at 16983.
constexpr int pinnedAt[] = { 1000, 9000, 17001, 24005, 31999, 40123, 47777 };
constexpr int numPinned = (int) std::size (pinnedAt);

// What one run leaves behind: the sum of squares per channel over the whole second, and the output
// at the pinnedAt positions as samples[channel][pin]. The table in pinCases fills it by position,
// so the order of the two members matters.
struct Fingerprint
{
    double energy[2] {};
    float samples[2][numPinned] {};
};

// Takes the value in the parameter's own units and converts it, since updateValue expects the
// normalised form.
void set (InternalPlugin& fx, int index, float value)
{
    auto& p = *fx.getMidiParam (index);
    p.updateValue (p.toNormalised (value), false, 0.0);
}

/** Noise swelling between about -40 and -3 dBFS, twice a second, over a 100 Hz tone. */
float programme (int channel, int i)
{
    // Built once from a fixed seed, so each run hears exactly the same noise; another seed or draw
    // order would invalidate the whole table. It holds 96000 interleaved values, two per sample
    // position, so i must stay below 48000.
    static const std::vector<float> noise = [] {
        juce::Random random (7);
        std::vector<float> v ((size_t) (2 * seconds * (int) rate));
        // nextFloat lies in 0 to 1, with 1 excluded, so this spreads it over -1 to 1.
        for (auto& x : v)
            x = 2.0f * random.nextFloat() - 1.0f;
        return v;
    }();
    const double t = (double) i / rate;
    // The gain moves between 0.01 and 0.61. It peaks at 0.125 s and is lowest at 0.375 s, so one
    // second takes the effects through loud and quiet stretches twice.
    const float swell = 0.01f + 0.6f * (float) (0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * 2.0 * t));
    // The channel number is added as a phase in radians, so the right tone runs one radian ahead
    // of the left. Together with separate noise per channel this keeps left and right different,
    // which the stereo link and mid/side cases need to show anything.
    const float tone = 0.2f * (float) std::sin (juce::MathConstants<double>::twoPi * 100.0 * t + channel);
    return swell * noise[(size_t) (2 * i + channel)] + tone;
}

// Plays the programme through a newly made effect and collects its fingerprint. Nothing in the
// effect itself carries over from an earlier run, so the result depends on the type, the block
// size and what setUp changes.
Fingerprint run (int type, int blockSize, const std::function<void (InternalPlugin&)>& setUp)
{
    // The shared data is held for the whole run, and its play head is given a fixed tempo and a
    // playing state before the effect is created.
    juce::SharedResourcePointer<MySharedData> shared;
    juce::AudioPlayHead::PositionInfo playing;
    playing.setBpm (120.0);
    playing.setIsPlaying (true);
    shared->playHead.setPositionInfo (playing);

    std::unique_ptr<InternalPlugin> fx (InternalPlugin::CreatePluginInstance (type));
    testing_helpers::FakePlayHead host;
    fx->setPlayHead (&host);
    // The settings go in before prepareToPlay, so that preparation already sees them. The expected
    // values were taken in this order.
    setUp (*fx);
    fx->prepareToPlay (rate, blockSize);

    Fingerprint f;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const int total = seconds * (int) rate;
    int next = 0;
    // Neither block size divides 48000, so the last block is shorter: 128 samples when the size is
    // 256, and 11 when it is 37.
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = juce::jmin (blockSize, total - start);
        // Refers to the memory of block without copying it, and is only n samples long, so the
        // effect never processes stale samples beyond the end of a short last block.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                view.setSample (c, i, programme (c, start + i));
        // Works in place: from here on view holds the output, and the input is gone.
        fx->processBlock (view, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                f.energy[c] += (double) view.getSample (c, i) * view.getSample (c, i);
        // A loop and not a single test, so that several positions inside one block would all be
        // picked up. The bound on next comes first because it guards the array access after the
        // last pin.
        while (next < numPinned && pinnedAt[next] < start + n)
        {
            for (int c = 0; c < 2; ++c)
                f.samples[c][next] = view.getSample (c, pinnedAt[next] - start);
            ++next;
        }
    }
    return f;
}

// One row of the table. The rows are filled by position, so a new member has to go at the end or
// be added to each row.
struct PinCase
{
    const char* name;
    int type;
    std::function<void (InternalPlugin&)> setUp;
    /** In blocks of 256 and of 37 samples. */
    std::array<Fingerprint, 2> expected;
};

using C = CompressorProcessor;
using V = CurvetteAP;

// The common starting point of the compressor cases. A case calls it first and then overrides
// single values; calling it afterwards would undo those overrides.
void compressorAtBenchSettings (InternalPlugin& fx)
{
    set (fx, C::thresholdIndex, -20.0f);
    set (fx, C::ratioIndex, 0.75f);
    set (fx, C::attackIndex, 10.0f);
    set (fx, C::releaseIndex, 80.0f);
    set (fx, C::kneeIndex, 0.0f);
    set (fx, C::usePeakIndex, 0.0f);
    set (fx, C::enableEqIndex, 0.0f);
}

// The table is built on the first call and lives until the program ends, so references into it
// stay valid. Each fingerprint reads as the two energies, then the left samples, then the right
// ones. Both block sizes need their own, because the output depends on the block size:
// CompressorUpwardMakeup has a left energy of about 4360 in blocks of 256 and about 5097 in blocks
// of 37.
const std::vector<PinCase>& pinCases()
{
    static const std::vector<PinCase> cases = {
        { "CompressorRms", C::compressorType, compressorAtBenchSettings, { { { { 292.176544, 292.270227 }, { { -0.0052198721f, -0.14416637f, 0.039402392f, 0.067905605f, -0.16799459f, -0.051144067f, 0.03302959f }, { 0.014779693f, 0.043732937f, -0.047174618f, 0.14353552f, -0.096726358f, -0.082826681f, -0.14679384f } } }, { { 292.214339, 292.304119 }, { { -0.0052199415f, -0.14416312f, 0.039402243f, 0.067905597f, -0.16799459f, -0.051144067f, 0.03302959f }, { 0.014779891f, 0.043731965f, -0.04717445f, 0.14353552f, -0.096726358f, -0.082826696f, -0.14679384f } } } } } },
        { "CompressorKneePeakAutoRelease", C::compressorType, [] (InternalPlugin& fx) {
             compressorAtBenchSettings (fx);
             set (fx, C::kneeIndex, 0.5f);
             set (fx, C::usePeakIndex, 1.0f);
             set (fx, C::autoReleaseIndex, 1.0f);
             set (fx, C::enableEqIndex, 1.0f);
             set (fx, C::lookaheadIndex, 5.0f);
         },
          { { { { 207.734191, 206.845252 }, { { -0.012965675f, 0.11724023f, -0.045172896f, -0.052892152f, 0.072987914f, 0.062739849f, 0.015593413f }, { 0.001481768f, 0.045097515f, 0.047157973f, -0.083910063f, 0.053002398f, 0.084477566f, 0.10268766f } } }, { { 207.748242, 206.85913 }, { { -0.012867618f, 0.11723948f, -0.045172896f, -0.052892152f, 0.072987914f, 0.062739849f, 0.015593413f }, { 0.0014716752f, 0.045097262f, 0.047157973f, -0.083910063f, 0.053002391f, 0.084477566f, 0.10268766f } } } } } },
        { "CompressorUpwardMakeup", C::compressorType, [] (InternalPlugin& fx) {
             compressorAtBenchSettings (fx);
             // The mode is a member of the processor and is written directly, not through set.
             // Casting to a reference makes a wrong type throw instead of yielding a null pointer.
             dynamic_cast<C&> (fx).compressorMode = 2;
             set (fx, C::kneeIndex, 0.3f);
             set (fx, C::stereoLinkIndex, 0.0f);
             set (fx, C::autoMakeupIndex, 1.0f);
         },
          { { { { 4359.94512, 4399.445 }, { { -0.0017086526f, -0.8072229f, 0.085066155f, 0.18066035f, -0.69873935f, -0.11515783f, 0.083463311f }, { 0.0049162726f, 0.24492948f, -0.10031585f, 0.38820368f, -0.40371266f, -0.18806686f, -0.36694458f } } }, { { 5096.8993, 5145.88668 }, { { -0.0021511251f, -0.89463115f, 0.08580631f, 0.18139654f, -0.69891351f, -0.11515162f, 0.083431594f }, { 0.006189391f, 0.27145109f, -0.1011887f, 0.38978559f, -0.40381333f, -0.18805671f, -0.36680523f } } } } } },
        { "CompressorPeakMidSide", C::compressorType, [] (InternalPlugin& fx) {
             compressorAtBenchSettings (fx);
             auto& comp = dynamic_cast<C&> (fx);
             comp.compressorMode = 3;
             comp.useMidSideMode = true;
             set (fx, C::kneeIndex, 0.2f);
             set (fx, C::usePeakIndex, 1.0f);
         },
          { { { { 40575.5245, 40668.946 }, { { -0.0051506353f, -1.4954436f, 0.0699123f, 0.86192864f, -3.199053f, -0.50329971f, -0.24565202f }, { 0.014848931f, -0.74486947f, -0.12284984f, 1.0553464f, -2.9111631f, -0.58001351f, -0.67917877f } } }, { { 40586.1985, 40679.4444 }, { { -0.0051507019f, -1.4954685f, 0.06991221f, 0.86192846f, -3.1990528f, -0.50329947f, -0.24565202f }, { 0.01484913f, -0.74489439f, -0.12284993f, 1.0553463f, -2.9111629f, -0.58001328f, -0.67917877f } } } } } },
        { "Limiter", LimiterProcessor::limiterType, [] (InternalPlugin& fx) {
             // The next case lowers the threshold and leaves the attack as created. Its expected
             // samples at 1000, 17001 and 40123 equal those here, while the others are smaller in
             // size, so the two cases part only where the limiter acts.
             set (fx, LimiterProcessor::thresholdIndex, -6.0f);
             set (fx, LimiterProcessor::attackIndex, 2.0f);
         },
          { { { { 2078.17744, 2091.93623 }, { { -0.0052198721f, -0.44687465f, 0.087878451f, 0.16860238f, -0.50404817f, -0.12270689f, 0.080174953f }, { 0.014779693f, 0.13559176f, -0.10488369f, 0.36202013f, -0.2912254f, -0.19942074f, -0.3533518f } } }, { { 2078.5898, 2092.32062 }, { { -0.0052199415f, -0.44687486f, 0.087878451f, 0.16860238f, -0.50404817f, -0.12270689f, 0.080174953f }, { 0.014779891f, 0.13559182f, -0.10488369f, 0.36202013f, -0.2912254f, -0.19942074f, -0.3533518f } } } } } },
        { "LimiterInstant", LimiterProcessor::limiterType, [] (InternalPlugin& fx) { set (fx, LimiterProcessor::thresholdIndex, -9.0f); }, { { { { 1366.6331, 1374.59952 }, { { -0.0052198721f, -0.32588306f, 0.087878451f, 0.14542386f, -0.36531773f, -0.12270689f, 0.073143065f }, { 0.014779693f, 0.098880202f, -0.10488369f, 0.31225163f, -0.2110707f, -0.19942074f, -0.32236046f } } }, { { 1366.78427, 1374.73005 }, { { -0.0052199415f, -0.32588303f, 0.087878451f, 0.14542386f, -0.36531773f, -0.12270689f, 0.073143065f }, { 0.014779891f, 0.098880194f, -0.10488369f, 0.31225163f, -0.2110707f, -0.19942074f, -0.32236046f } } } } } },
        { "Multiband", MBandCompressorProcessor::multibandType, [] (InternalPlugin& fx) {
             auto& m = dynamic_cast<MBandCompressorProcessor&> (fx);
             for (auto band : { MBandCompressorProcessor::lowBand, MBandCompressorProcessor::midBand, MBandCompressorProcessor::highBand })
             {
                 // Each band's compressor is an InternalPlugin with its own parameters, so set can
                 // address it like a standalone effect.
                 auto& comp = m.compressorFor (band);
                 set (comp, C::thresholdIndex, -30.0f);
                 set (comp, C::ratioIndex, 0.6f);
             }
             // Only the middle band gets this lookahead, so the case also covers bands whose
             // settings differ.
             set (m.compressorFor (MBandCompressorProcessor::midBand), C::lookaheadIndex, 3.0f);
         },
          { { { { 198.618647, 199.086723 }, { { -0.077784568f, 0.11652389f, -0.039126068f, 0.042062618f, 0.0019046925f, 0.01962072f, -0.063151121f }, { -0.1603744f, 0.0015140455f, 0.008145351f, -0.0079834424f, 0.089704067f, 0.059307739f, 0.073478356f } } }, { { 201.061989, 202.536203 }, { { -0.077784568f, 0.11652392f, -0.039126068f, 0.042062618f, 0.0019046925f, 0.019620724f, -0.063151121f }, { -0.1603744f, 0.0015140455f, 0.008145351f, -0.0079834424f, 0.089704067f, 0.059307739f, 0.073478356f } } } } } },
        { "Curvette", V::curvetteType, [] (InternalPlugin& fx) {
             set (fx, V::loCrossoverIndex, 200.0f);
             set (fx, V::hiCrossoverIndex, 2000.0f);
         },
          { { { { 1518.17817, 1529.27584 }, { { -0.00076962402f, -0.11329542f, -0.047203977f, -0.073081866f, -0.27434736f, 0.10591929f, 0.32314679f }, { -0.00021937049f, 0.021969873f, 0.069253914f, -0.010750149f, 0.35203993f, 0.15883963f, 0.093767747f } } }, { { 1518.51009, 1529.56774 }, { { -0.00076964172f, -0.11329518f, -0.047203906f, -0.073081866f, -0.27434736f, 0.10591929f, 0.32314679f }, { -0.00021937462f, 0.021969831f, 0.06925381f, -0.010750149f, 0.35203993f, 0.15883963f, 0.093767747f } } } } } },
        { "CurvetteMorphPeak", V::curvetteType, [] (InternalPlugin& fx) {
             set (fx, V::loCrossoverIndex, 300.0f);
             set (fx, V::hiCrossoverIndex, 5000.0f);
             set (fx, V::morphIndex, 40.0f);
             // Morphing is switched on by a method of the processor, apart from the morph amount
             // set just above.
             dynamic_cast<V&> (fx).setMorphEnabled (true);
             set (fx, V::usePeakIndex, 1.0f);
             set (fx, V::autoReleaseIndex, 1.0f);
             set (fx, V::driveIndex, 6.0f);
         },
          { { { { 1494.39401, 1508.79287 }, { { -0.00082615798f, 0.13704783f, 0.084077381f, -0.19201975f, -0.11320017f, 0.12883158f, 0.52946764f }, { 0.00022865599f, 0.06731268f, 0.15667626f, -0.074635319f, -0.13879161f, 0.045682855f, -0.025023695f } } }, { { 1494.48641, 1508.86925 }, { { -0.00082618109f, 0.13703367f, 0.08407452f, -0.19201975f, -0.11320017f, 0.12883158f, 0.52946764f }, { 0.00022859969f, 0.067305729f, 0.15667094f, -0.074635319f, -0.13879161f, 0.045682855f, -0.02502368f } } } } } },
    };
    return cases;
}

// The parameter is an index into pinCases.
class DynamicsOutputPin : public ::testing::TestWithParam<int>
{
};

TEST_P (DynamicsOutputPin, OutputMatchesThePlainComputation)
{
    // Must come before run creates any effect and outlive it, since it starts and shuts down
    // JUCE's message system.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto& pin = pinCases()[(size_t) GetParam()];
    const int blockSizes[] = { 256, 37 };
    for (int b = 0; b < 2; ++b)
    {
        SCOPED_TRACE (juce::String (pin.name) + " in blocks of " + juce::String (blockSizes[b]));
        const auto got = run (pin.type, blockSizes[b], pin.setUp);
        const auto& want = pin.expected[(size_t) b];
        for (int c = 0; c < 2; ++c)
        {
            // Energy is compared relatively, as it ranges from about 199 to 40679 across the
            // cases: 292.18 allows an error of about 0.003. The samples get an absolute limit of
            // 0.00002, about -94 dB, because a relative one would be needlessly strict for values
            // near zero.
            EXPECT_NEAR (got.energy[c], want.energy[c], 1.0e-5 * want.energy[c]) << "channel " << c;
            for (int k = 0; k < numPinned; ++k)
                EXPECT_NEAR (got.samples[c][k], want.samples[c][k], 2.0e-5f) << "channel " << c << ", sample " << pinnedAt[k];
        }
    }
}

// Range leaves out its end, so 0 to 8 covers the nine cases; a case added to the table runs only
// if the end is raised too. The case names become test names, so they must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P (Effects, DynamicsOutputPin, ::testing::Range (0, 9),
                          [] (const auto& test) { return juce::String (pinCases()[(size_t) test.param].name).toStdString(); });
}   // namespace dynamics_output_pin_test
