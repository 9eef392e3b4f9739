/*
 * Checks the reverb and the ring modulator through EffectRig, which runs an effect block by block
 * and counts the samples processed. The reverb tests mostly record an impulse response with
 * reverbImpulse and then measure it: where it starts, how its level falls, and how it matches
 * juce::Reverb. The ring modulator tests run known inputs, often through two rigs in step, and
 * compare the outputs. Both effects also have a save and load test, which waits for the loaded
 * state to be applied before reading it.
 */
#include "EffectRig.h"
#include "effects/time/ReverbProcessor.h"
#include "effects/time/RingModProcessor.h"
#include "framework/StateTestHelpers.h"
#include "parameters/ParameterSetup.h"

#include <gtest/gtest.h>

using effect_testing::EffectRig;
using effect_testing::setValue;

namespace reverb_ring_mod_test
{
/** The reverb's impulse response, with the filter off and the given pre-delay. */
std::vector<float> reverbImpulse (double rate, float preDelayMs, int length, float freeze = 0.0f, int freezeAt = -1)
{
    // The rig works in blocks of 256, so the last block may run past the length; the copy loop
    // below drops the surplus.
    EffectRig<ReverbProcessor> rig (rate, 256);
    auto& r = *rig.effect;
    r.filter.enabledParam.updateValue (0.0f, true, 0.0);
    setValue (*r.getControlParameter (ReverbProcessor::preDelayIndex), preDelayMs);
    std::vector<float> out ((size_t) length, 0.0f);
    while (rig.processed < length)
    {
        // Checked once per block, so freezing starts at the first block boundary at or after
        // freezeAt: a request at 22050 takes effect at 22272. A negative freezeAt leaves the
        // parameter untouched.
        if (freezeAt >= 0 && rig.processed >= freezeAt)
            setValue (*r.getControlParameter (ReverbProcessor::freezeIndex), freeze);
        // Taken before the run, which advances the processed count; afterwards it would no longer
        // give the block's first sample.
        const auto start = rig.processed;
        auto& b = rig.run ([] (int, juce::int64 t) { return t == 0 ? 1.0f : 0.0f; });
        for (int i = 0; i < b.getNumSamples() && start + i < length; ++i)
            out[(size_t) (start + i)] = b.getSample (0, i);
    }
    return out;
}

// The range excludes its end and must not be empty, or the division becomes zero by zero.
double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

/** Seconds until the 10 ms RMS envelope has fallen 30 dB below its peak. */
double decayTime (const std::vector<float>& x, double rate)
{
    // 480 samples at 48 kHz and 441 at 44.1 kHz, so the envelope has the same time resolution at
    // each rate.
    const auto window = (size_t) (rate * 0.01);
    double peak = 0.0;
    std::vector<double> env;
    for (size_t i = 0; i + window < x.size(); i += window)
    {
        env.push_back (rms (x, i, i + window));
        peak = std::max (peak, env.back());
    }
    // Searches from the end for the last window above about 0.0316 of the peak, so a dip followed
    // by a rise does not cut the result short. The time returned is that window's end: index 149
    // at 48 kHz gives 150 * 480 / 48000 = 1.5 seconds.
    for (size_t k = env.size(); k-- > 0;)
        if (env[k] > peak * std::pow (10.0, -30.0 / 20.0))
            return (double) (k + 1) * (double) window / rate;
    // Reached when the signal is silent or too short for one window.
    return 0.0;
}

// Returns the size of the vector when nothing exceeds the threshold, so callers should rule that
// value out before using the result as a position.
size_t firstAbove (const std::vector<float>& x, size_t from, float threshold)
{
    for (size_t i = from; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return i;
    return x.size();
}

TEST (Reverb, PreDelayIsWholeSamplesAtTheInstancesRate)
{
    struct Case
    {
        double rate;
        float ms;
        int samples;
    };
    // 10.01 ms at 48 kHz is 480.48 samples and 481 is expected, so a fraction rounds up and not to
    // the nearest sample.
    for (const auto& k : { Case { 48000.0, 50.0f, 2400 }, Case { 48000.0, 10.01f, 481 }, Case { 96000.0, 50.0f, 4800 }, Case { 44100.0, 0.0f, 0 } })
    {
        EffectRig<ReverbProcessor> rig (k.rate);
        setValue (*rig.effect->getControlParameter (ReverbProcessor::preDelayIndex), k.ms);
        EXPECT_EQ (rig.effect->getPreDelaySamples(), k.samples) << k.ms << " ms at " << k.rate;
    }

    const auto immediate = reverbImpulse (48000.0, 0.0f, 12000);
    const auto delayed = reverbImpulse (48000.0, 50.0f, 12000);
    // The wet part is the same, 2400 samples later; nothing of it comes earlier.
    ASSERT_LT (firstAbove (immediate, 1, 1.0e-6f), 2400u);
    // Both searches begin at index 1 because index 0 holds the dry impulse, which is not delayed.
    // The assertion above has already ruled out a search that found nothing.
    EXPECT_EQ (firstAbove (delayed, 1, 1.0e-6f), firstAbove (immediate, 1, 1.0e-6f) + 2400);
    for (size_t t = 1; t + 2400 < delayed.size(); ++t)
        ASSERT_NEAR (delayed[t + 2400], immediate[t], 1.0e-6f) << t;
}

TEST (Reverb, AnImpulseComesBackWholeAndItsReverbAtHalfLevel)
{
    constexpr double rate = 48000.0;
    const auto out = reverbImpulse (rate, 0.0f, 24000);
    // The dry impulse passes at full level, and at sample 0 no reverb has been added to it yet.
    EXPECT_NEAR (out[0], 1.0f, 1.0e-6f);

    juce::Reverb reference;
    reference.setSampleRate (rate);
    juce::Reverb::Parameters p;
    p.roomSize = p.damping = p.width = 0.5f;
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    reference.setParameters (p);
    std::vector<float> left (24000, 0.0f), right (24000, 0.0f);
    left[0] = right[0] = 1.0f;
    // The last piece is shorter: 24000 samples are 93 blocks of 256 and one of 192.
    for (size_t start = 0; start < left.size(); start += 256)
        reference.processStereo (left.data() + start, right.data() + start, (int) std::min<size_t> (256, left.size() - start));

    float worst = 0.0f, loudest = 0.0f;
    // The comparison starts well after index 0, where the effect's output also contains the dry
    // impulse that the wet-only reference lacks.
    for (size_t i = 2000; i < out.size(); ++i)
    {
        worst = std::max (worst, std::abs (out[i] - 0.5f * left[i]));
        loudest = std::max (loudest, std::abs (left[i]));
    }
    // Without this, two silent tails would agree and pass.
    EXPECT_GT (loudest, 0.01f);
    EXPECT_LT (worst, 1.0e-5f);
}

TEST (Reverb, FreezeHoldsTheTail)
{
    constexpr double rate = 44100.0;
    const auto free = reverbImpulse (rate, 0.0f, (int) rate * 4);
    const auto frozen = reverbImpulse (rate, 0.0f, (int) rate * 4, 1.0f, (int) rate / 2);
    const auto at = [rate] (double s) { return (size_t) (s * rate); };
    // Both windows lie after the freeze at half a second. The unfrozen run below shows that the
    // same span would otherwise lose over nine tenths of its level.
    EXPECT_GT (rms (frozen, at (3.5), at (4.0)) / rms (frozen, at (1.0), at (1.5)), 0.9);
    EXPECT_LT (rms (free, at (3.5), at (4.0)) / rms (free, at (1.0), at (1.5)), 0.1);
}

TEST (Reverb, DecaysAsLongAtEveryRate)
{
    const double reference = decayTime (reverbImpulse (48000.0, 0.0f, 48000 * 3), 48000.0);
    // Guards the division below: decayTime gives 0 for a silent response.
    ASSERT_GT (reference, 0.2);
    for (double rate : { 44100.0, 96000.0, 192000.0 })
        EXPECT_NEAR (decayTime (reverbImpulse (rate, 0.0f, (int) rate * 3), rate) / reference, 1.0, 0.1) << rate;
}

TEST (Reverb, KeepsTheFiltersStateBesideItsOwn)
{
    ReverbProcessor saved;
    saved.filter.filterType = 3;
    saved.filter.order = 2;
    juce::ValueTree scene ("Reverb");
    // An unrelated property placed in the tree first shows that saveScene adds to the scene
    // without wiping what is there.
    scene.setProperty ("own", 7, nullptr);
    saved.saveScene (scene);
    EXPECT_EQ ((int) scene.getProperty ("own"), 7);
    ASSERT_TRUE (scene.getChildWithName (saved.filter.getPlugID()).isValid());

    ReverbProcessor loaded;
    loaded.loadScene (scene);
    // The filter's state may not be in place yet when loadScene returns, so reading it at once
    // could see the old values.
    ASSERT_TRUE (state_testing::waitForApplied (loaded.filter, 1));
    EXPECT_EQ (loaded.filter.filterType.load(), 3);
    EXPECT_EQ (loaded.filter.order.load(), 2);
}

//==============================================================================
TEST (RingMod, WithItsStagesOffDoublesTheProductOfInputAndCarrier)
{
    EffectRig<RingModProcessor> rig (48000.0, 256);
    float lowest = 0.0f, highest = 0.0f, worstStereo = 0.0f;
    // With a constant input of 1 the output traces the carrier, so its extremes show the gain
    // directly. The first 4800 samples, a tenth of a second, are left out of the measurement.
    rig.runFor (48000 * 4, EffectRig<RingModProcessor>::constant (1.0f), [&] (juce::int64 t, const juce::AudioBuffer<float>& b, int i) {
        if (t < 4800)
            return;
        lowest = std::min (lowest, b.getSample (0, i));
        highest = std::max (highest, b.getSample (0, i));
        // If the right channel is the left one inverted, the two add up to zero.
        worstStereo = std::max (worstStereo, std::abs (b.getSample (0, i) + b.getSample (1, i)));
    });
    EXPECT_NEAR (highest, 1.0f, 0.02f);
    EXPECT_NEAR (lowest, -1.0f, 0.02f);
    EXPECT_LT (worstStereo, 1.0e-5f) << "the stereo carrier inverts the right channel";
}

TEST (RingMod, AStageSwitchedOnAtMixZeroChangesNothing)
{
    for (int stage : { (int) RingModProcessor::flangerEnableIndex, (int) RingModProcessor::chorusEnableIndex, (int) RingModProcessor::filterEnableIndex })
    {
        EffectRig<RingModProcessor> off, on;
        // Relies on each stage's mix parameter having the index right after its enable parameter;
        // reordering the indices would make this set something else.
        on.effect->getControlParameter (stage + 1)->updateValue (0.0f, true, 0.0);
        on.effect->getControlParameter (stage)->updateValue (1.0f, true, 0.0);
        // The channels are one radian apart, so an output with its channels swapped or merged
        // would not match.
        const auto tone = [] (int c, juce::int64 t) { return 0.4f * std::sin (0.013f * (float) t + (float) c); };
        for (int block = 0; block < 50; ++block)
        {
            auto& a = off.run (tone);
            auto& b = on.run (tone);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < a.getNumSamples(); ++i)
                    ASSERT_NEAR (a.getSample (c, i), b.getSample (c, i), 1.0e-6f) << "stage " << stage;
        }
    }
}

TEST (RingMod, ProcessesAMonoBlockOnItsOnlyChannel)
{
    // The tone ignores the channel, so the stereo rig's left output can stand as the reference for
    // the mono one.
    EffectRig<RingModProcessor> stereo (48000.0, 256, 2), mono (48000.0, 256, 1);
    const auto tone = [] (int, juce::int64 t) { return 0.5f * std::sin (0.01f * (float) t); };
    for (int block = 0; block < 40; ++block)
    {
        auto& a = stereo.run (tone);
        auto& b = mono.run (tone);
        ASSERT_EQ (b.getNumChannels(), 1);
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_NEAR (a.getSample (0, i), b.getSample (0, i), 1.0e-6f);
    }
}

TEST (RingMod, AReloadRestoresCarrierFilterAndBothLfoWaves)
{
    RingModProcessor saved;
    // The carrier and the two stages get three different waves, so a reload that mixed them up
    // would fail.
    saved.lfo.generator->setWaveType (WaveGenerator::Square);
    setValue (*saved.lfo.amplitude, -12.0f);
    saved.filter.filterType = 2;
    saved.filter.order = 4;
    saved.flanger.lfo.generator->setWaveType (WaveGenerator::SawUp);
    saved.chorus.lfo.generator->setWaveType (WaveGenerator::Triangle);
    juce::ValueTree scene ("RingMod");
    saved.saveScene (scene);

    RingModProcessor loaded;
    loaded.loadScene (scene);
    ASSERT_TRUE (state_testing::waitForApplied (loaded.lfo, 1));
    EXPECT_EQ (loaded.lfo.generator->waveType.load(), WaveGenerator::Square);
    EXPECT_NEAR (ParameterSetup::valueOf (*loaded.lfo.amplitude), -12.0f, 0.05f);
    EXPECT_EQ (loaded.filter.filterType.load(), 2);
    EXPECT_EQ (loaded.filter.order.load(), 4);
    EXPECT_EQ (loaded.flanger.lfo.generator->waveType.load(), WaveGenerator::SawUp);
    EXPECT_EQ (loaded.chorus.lfo.generator->waveType.load(), WaveGenerator::Triangle);

    // An older scene kept one shared child: both stages take it.
    juce::ValueTree old ("RingMod");
    // Builds the older layout from the chorus's saved generator, a triangle. The copy is needed
    // because a ValueTree node can have just one parent and this one still belongs to scene.
    old.appendChild (scene.getChildWithName ("chorus").getChildWithName ("WaveGenProcessor").createCopy(), nullptr);
    RingModProcessor fromOld;
    fromOld.loadScene (old);
    EXPECT_EQ (fromOld.flanger.lfo.generator->waveType.load(), WaveGenerator::Triangle);
    EXPECT_EQ (fromOld.chorus.lfo.generator->waveType.load(), WaveGenerator::Triangle);
}
}   // namespace reverb_ring_mod_test
