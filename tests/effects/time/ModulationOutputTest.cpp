/*
 * Runs a fixed test signal through each modulation effect for one second and compares the result
 * with stored numbers. A case builds a new effect in a rig, applies its settings, waits for the
 * LFO tables and then collects a fingerprint: the energy of each channel and a few single samples.
 * The order matters, because a table still made from older settings would change the output. The
 * input is generated once and shared by the cases, so differences come from the effects alone.
 */
#include "../../parameters/WaveGeneratorWait.h"
#include "EffectRig.h"
#include "effects/time/ChorusProcessor.h"
#include "effects/time/FlangerProcessor.h"
#include "effects/time/ReverbProcessor.h"
#include "effects/time/RingModProcessor.h"
#include "effects/time/TremoloProcessor.h"
#include "effects/time/VibratoProcessor.h"

#include <gtest/gtest.h>

using effect_testing::EffectRig;

// The modulation effects' outputs pinned to values they gave before their block paths were
// tuned for speed: a faster path must still sound the same.
namespace modulation_output_test
{
constexpr double rate = 48000.0;
constexpr int length = 48000;
// Positions in samples from the start, all below length; 47999 is the last sample measured.
constexpr int probes[] = { 700, 5003, 12345, 20011, 33333, 47999 };

// The energy sums up the whole second, so it reacts to a change between the probes, while the
// probes catch changes of sign or timing that leave the energy alike.
struct Fingerprint
{
    std::array<double, 2> energy {};
    std::array<std::array<float, std::size (probes)>, 2> samples {};
};

/** A sine under noise, the same on every run. */
const std::vector<float>& testSignal (int channel)
{
    // Built on first use and kept. The left channel takes its noise from the generator before the
    // right, so swapping the loops would change the signal and break the pinned values. The sine
    // runs at 0.0288 x 48000 / 2 pi, about 220 Hz, on the left and twice that on the right. The
    // 4096 extra samples cover a rig that reads beyond length.
    static const auto signals = [] {
        std::array<std::vector<float>, 2> s;
        juce::Random random (1234);
        for (int c = 0; c < 2; ++c)
            for (int t = 0; t < length + 4096; ++t)
                s[(size_t) c].push_back (0.3f * std::sin ((float) t * 0.0288f * (float) (c + 1)) + 0.2f * (random.nextFloat() * 2.0f - 1.0f));
        return s;
    }();
    return signals[(size_t) channel];
}

/** Every wave generator of the effect with a table made from its current settings. */
void waitForTables (InternalPlugin& effect)
{
    // A pointer cast gives null for an effect of another kind, so effects without these generators
    // simply leave the list empty.
    std::vector<WaveGenerator*> generators;
    if (auto* lfoEffect = dynamic_cast<LfoDrivenEffect*> (&effect))
        generators.push_back (lfoEffect->lfo.generator.get());
    if (auto* ring = dynamic_cast<RingModProcessor*> (&effect))
        for (auto* g : { ring->flanger.lfo.generator.get(), ring->chorus.lfo.generator.get() })
            generators.push_back (g);
    // A failed ASSERT leaves only this function, which is why it returns void. The caller still
    // runs the effect, but the test is marked as failed.
    for (auto* g : generators)
        ASSERT_TRUE (wave_testing::waitForFreshTable (*g));
}

template <typename Effect>
Fingerprint fingerprint (const std::function<void (Effect&)>& setUp)
{
    // A fresh rig for each call means no delay line or LFO phase is left over from another case.
    EffectRig<Effect> rig (rate, 256);
    if (setUp)
        setUp (*rig.effect);
    // This has to follow setUp, since a new wave type or rate calls for a new table.
    waitForTables (*rig.effect);
    Fingerprint f;
    rig.runFor (
        length, [] (int c, juce::int64 t) { return testSignal (c)[(size_t) t]; },
        [&f] (juce::int64 t, const juce::AudioBuffer<float>& b, int i) {
            // One second is 187.5 blocks of 256, so whole blocks run to 48128; the 128 samples
            // past the end must not enter the energy.
            if (t >= length)
                return;
            for (int c = 0; c < 2; ++c)
            {
                const float v = b.getSample (c, i);
                // The cast makes both the product and the sum double, so 48000 small terms add up
                // without float rounding.
                f.energy[(size_t) c] += (double) v * v;
                for (size_t k = 0; k < std::size (probes); ++k)
                    if (t == probes[k])
                        f.samples[(size_t) c][k] = v;
            }
        });
    return f;
}

void switchRingStagesOn (RingModProcessor& ring)
{
    // The three stages are switched on through their parameters, before the first block is
    // processed.
    for (int index : { (int) RingModProcessor::flangerEnableIndex, (int) RingModProcessor::chorusEnableIndex, (int) RingModProcessor::filterEnableIndex })
        ring.getControlParameter (index)->updateValue (1.0f, true, 0.0);
}

struct Case
{
    // The name appears in failure messages to tell apart cases that use the same effect.
    const char* name;
    // Holds a function, not a result: the table is initialised before main, and the effects are
    // built only once the test calls it.
    std::function<Fingerprint()> run;
    Fingerprint expected;
};

// clang-format off
const Case cases[] = {
    { "chorus", [] { return fingerprint<ChorusProcessor> ({}); },
      { { 2625.4045, 2894.27686 }, { { { 0.0784112737f, -0.132373363f, -0.186079621f, -0.637026906f, -0.295569628f, 0.227378428f }, { 0.223203346f, -0.0616228394f, 0.319312274f, -0.0511750206f, -0.338997275f, -0.097095944f } } } } },
    { "chorus, square LFO", [] { return fingerprint<ChorusProcessor> ([] (ChorusProcessor& e) { e.lfo.generator->setWaveType (WaveGenerator::Square); }); },
      { { 2766.1845, 2728.20419 }, { { { -0.0721975565f, -0.347891271f, 0.0582076199f, -0.535305381f, 0.0656278133f, -0.144511461f }, { 0.370470643f, -0.119876698f, 0.0635745823f, 0.167300865f, -0.547442079f, -0.147302777f } } } } },
    { "flanger", [] { return fingerprint<FlangerProcessor> ({}); },
      { { 1409.43798, 1573.23874 }, { { { 0.0545534194f, -0.179266438f, -0.18330197f, -0.226647407f, -0.00296118855f, -0.202933401f }, { 0.136396438f, -0.123984106f, 0.00911237299f, 0.165661722f, -0.288961798f, 0.00636736304f } } } } },
    { "flanger, fast triangle", [] { return fingerprint<FlangerProcessor> ([] (FlangerProcessor& e) {
          // Raising the rate and feedback to 0.9 of their range leaves the probe at 700 the same
          // as in the plain flanger case; the two differ from 5003 on.
          e.lfo.generator->setWaveType (WaveGenerator::Triangle);
          e.getControlParameter (FlangerProcessor::freqIndex)->updateValue (0.9f, true, 0.0);
          e.getControlParameter (FlangerProcessor::feedbackIndex)->updateValue (0.9f, true, 0.0); }); },
      { { 1521.91614, 2383.68275 }, { { { 0.0545534194f, -0.00220610201f, -0.242629156f, -0.179997653f, -0.0159969032f, 0.0842412263f }, { 0.136396438f, -0.284263492f, 0.225389898f, 0.25547865f, -0.31820327f, -0.361694098f } } } } },
    { "reverb", [] { return fingerprint<ReverbProcessor> ({}); },
      { { 2982.45626, 2640.0341 }, { { { 0.109106839f, -0.245603517f, -0.217242181f, -0.338953793f, -0.136114791f, -0.124911375f }, { 0.272792876f, -0.12067467f, 0.146729037f, 0.167991936f, -0.21192053f, -0.163496852f } } } } },
    { "ring modulator", [] { return fingerprint<RingModProcessor> ({}); },
      { { 1419.29736, 1414.72126 }, { { { 0.000730119005f, -0.102838881f, -0.0550819188f, -0.465949982f, -0.202212915f, -0.000276211038f }, { -0.00182547001f, 0.0550584942f, -0.233245701f, 0.0198925678f, 0.26448825f, -0.000406621053f } } } } },
    { "ring modulator, all stages", [] { return fingerprint<RingModProcessor> (switchRingStagesOn); },
      { { 527.619803, 240.682459 }, { { { 0.000182444361f, -0.0516627319f, -0.0549825653f, -0.128987372f, -0.142201394f, -0.0013865009f }, { -0.000201175251f, -0.0075176768f, -0.036586605f, -0.00446582027f, -0.0431646779f, -0.00563467247f } } } } },
    { "tremolo", [] { return fingerprint<TremoloProcessor> ({}); },
      { { 2573.10680, 2576.76274 }, { { { 0.104970954f, -0.313163847f, -0.0736280307f, -0.445483923f, -0.226597324f, 0.06040214f }, { 0.262452185f, -0.16766353f, 0.311779678f, -0.0190188214f, -0.296382278f, -0.0889203474f } } } } },
    { "vibrato", [] { return fingerprint<VibratoProcessor> ({}); },
      { { 2560.16128, 2562.06663 }, { { { 0.081419684f, -0.431877583f, -0.332023054f, -0.0728957355f, -0.424134999f, 0.220706284f }, { 0.179891407f, -0.301703632f, 0.195374608f, 0.231142387f, -0.253043294f, 0.238210008f } } } } },
};
// clang-format on

TEST (ModulationOutput, EachEffectGivesItsPinnedOutput)
{
    for (const auto& k : cases)
    {
        const auto got = k.run();
        for (int c = 0; c < 2; ++c)
        {
            // The energy tolerance is relative, because the totals range from about 240 to 2900:
            // 2625.4 may be off by 0.026. The probes use a fixed 2.0e-5, as a relative limit would
            // be far too tight for samples close to zero, such as the ring modulator's -0.000276.
            EXPECT_NEAR (got.energy[(size_t) c], k.expected.energy[(size_t) c], 1.0e-5 * k.expected.energy[(size_t) c]) << k.name << ", channel " << c;
            for (size_t i = 0; i < std::size (probes); ++i)
                EXPECT_NEAR (got.samples[(size_t) c][i], k.expected.samples[(size_t) c][i], 2.0e-5f)
                    << k.name << ", channel " << c << " at " << probes[i];
        }
    }
}
}   // namespace modulation_output_test
