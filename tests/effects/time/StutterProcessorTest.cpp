/*
 * Tests the stutter effect from its helper functions up to whole runs inside ProductHarness. Most
 * tests use a rig that shares its transport with the effect: they set parameters, run blocks, and
 * then read either the output or the effect's own state, such as the grain start or the bar
 * history. Requests for a grain take hold when a block is processed, so a run comes between asking
 * and checking. The bar length in samples, set by tempo, signature and sample rate, underlies many
 * of the expected numbers.
 */
#include "AllocationCounter.h"
#include "ProductHarness.h"
#include "StutterRig.h"
#include "effects/time/CopyFromCircularBuffer.h"
#include "effects/time/StutterProcessor.h"
#include "parameters/ParameterSetup.h"
#include <gtest/gtest.h>

namespace
{
/** Sets a parameter as a control does and delivers the change to its listeners at once. */
void setValue (MidiParam& p, float value)
{
    effect_testing::setValue (p, value);
    DeferredNotifier::flushPending();
}
using Rig = effect_testing::SharedTransportRig<StutterProcessor>;

// Leaving the signature out produces a position that has a tempo but no time signature, which
// barLengthFor must handle separately.
juce::AudioPlayHead::PositionInfo position (double bpm, int numerator, bool withSignature = true)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    if (withSignature)
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, 4 });
    return info;
}

/** The rig with its transport stopped at the bar start and the dry strip shut. */
struct StoppedRig : Rig
{
    StoppedRig()
    {
        // The transport state is held in two places, the shared host and the rig's own; both are
        // stopped so that neither still reports playing.
        host.playing = false;
        rig->host.playing = false;
        auto& fx = effect();
        // With the dry strip at -80 dB, what burstsOver detects is the stutter's signal and not
        // the constant input.
        setValue (fx.thruNode.volume, -80.0f);
    }

    /** The starts of the bursts of the stutter signal: where it rises above 0.1. */
    std::vector<juce::int64> burstsOver (juce::int64 samples)
    {
        std::vector<juce::int64> starts;
        // Starting as true means a burst already sounding at the first sample is not counted; the
        // signal has to fall first.
        bool above = true;
        const auto end = rig->processed + samples;
        while (rig->processed < end)
        {
            const auto start = rig->processed;
            auto& out = run (Rig::Signal ([] (int, juce::int64) { return 0.5f; }));
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const bool now = std::abs (out.getSample (0, i)) > 0.1f;
                // Just the step from below to above the threshold counts, and its position is kept
                // as an absolute sample index.
                if (now && ! above)
                    starts.push_back (start + i);
                above = now;
            }
        }
        return starts;
    }
};
}   // namespace

TEST (Stutter, BarLengthsFollowTheSignatureAndNeverDivideByZero)
{
    struct Case
    {
        juce::AudioPlayHead::PositionInfo info;
        double rate;
        int expected;
    };
    // At 120 bpm and 48 kHz a beat is 24000 samples, so four beats make 96000. A missing signature
    // and a rate of zero both expect the fixed length 44100, while a tempo of zero or NaN still
    // uses the signature and the rate.
    const Case cases[] = {
        { position (120.0, 4), 48000.0, 96000 },
        { position (120.0, 4, false), 48000.0, 44100 },
        { position (120.0, 1), 48000.0, 48000 },     // two beats at least
        { position (120.0, 25), 48000.0, 480000 },   // twenty at most
        { position (0.0, 4), 48000.0, 96000 },       // no tempo counts as 120 bpm
        { position (std::nan (""), 4), 48000.0, 96000 },
        { position (120.0, 4), 0.0, 44100 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StutterProcessor::barLengthFor (c.info, c.rate), c.expected) << c.info.getBpm().orFallback (-1.0);
}

TEST (Stutter, ParametersStartQuantisedWithTheirHostDefaults)
{
    StutterProcessor fx;
    EXPECT_EQ (fx.getName(), "Stutter");
    EXPECT_EQ (fx.getNumParams(), 10);
    for (int i : { StutterProcessor::lengthIndex, StutterProcessor::windowIndex })
    {
        // The normalised default 31/127 must convert to 0.125, an eighth of a bar.
        EXPECT_NEAR (fx.params[i]->getDefaultValue(), 31.0f / 127.0f, 1e-5f);
        EXPECT_NEAR (ParameterSetup::valueOf (*fx.params[i]), 0.125f, 1e-5f);
        EXPECT_EQ (fx.params[i]->getValueObject()->qType.load(), (int) beatQuantized);
    }
    EXPECT_NEAR (fx.params[StutterProcessor::freqIndex]->getDefaultValue(), 0.5f, 1e-6f);
    EXPECT_NEAR (fx.params[StutterProcessor::moveIndex]->getDefaultValue(), 0.5f, 1e-6f);
    // The middle of the normalised range means no shift: 0 semitones.
    EXPECT_EQ (ParameterSetup::valueOf (*fx.params[StutterProcessor::freqIndex]), 0.0f);
    EXPECT_EQ (fx.params[StutterProcessor::freqIndex]->getValueObject()->qType.load(), (int) pitchQuantized);

    // One conversion for both kinds of "Grain Freq".
    auto& freq = *fx.params[StutterProcessor::freqIndex];
    // In semitones 12 is an octave, so the ratio is 2^(12/12) = 2.
    setValue (freq, 12.0f);
    EXPECT_NEAR (StutterProcessor::ratioForFreq (freq), 2.0f, 1e-5f);
    freq.getValueObject()->setPitchQuant (MusicalScales::noScale);
    // With no scale the value reads as a percentage of the original speed, so 150 becomes 1.5.
    setValue (freq, 150.0f);
    EXPECT_NEAR (StutterProcessor::ratioForFreq (freq), 1.5f, 1e-5f);
}

TEST (Stutter, AStoppedTransportRepeatsTheCapturedGrainOncePerGrainLength)
{
    // Grains of 1/8 bar (12000 samples). The stopped transport writes each block over the same
    // 256 samples, which end just past the grain's region, so the grain is cut from the bar itself.
    struct Case
    {
        float semitones, position;   // "Grain Position" in %
        double ppq, period;          // where the transport stands; output samples between repeats
    };
    // A beat is 24000 samples. In the first case the grain covers 24000 to 36000 of the bar, and
    // 1.49375 beats puts the block at 35850, so it ends 106 samples past the grain. An octave up,
    // 12000 outputs read 24000 bar samples, 36000 to 60000, and the block at 59850 again ends 106
    // past.
    for (const auto& c : { Case { 0.0f, 25.0f, 1.49375, 12001.0 }, Case { 12.0f, 37.5f, 2.49375, 12000.5 } })
    {
        StoppedRig r;
        r.rig->host.ppqPosition = c.ppq;
        auto& fx = r.effect();
        setValue (*fx.params[StutterProcessor::freqIndex], c.semitones);
        // The bursts found here are discarded. The call runs blocks at the stopped position, so
        // the bar already holds signal there before the grain position is set.
        r.burstsOver (2048);
        setValue (*fx.params[StutterProcessor::positionIndex], c.position);
        // Long enough for about twelve repeats, of which at least eight must be found.
        const auto starts = r.burstsOver (12 * 12001);

        ASSERT_GE (starts.size(), 8u) << c.semitones;
        // Starting at 2 leaves the first gap unchecked, since the change of position may still
        // affect it.
        for (size_t k = 2; k < starts.size(); ++k)
            EXPECT_NEAR ((double) (starts[k] - starts[k - 1]), c.period, 1.0) << c.semitones << " repeat " << k;
    }
}

TEST (Stutter, GrainsSnapToTheWindowGridAndPastFourFifthsToTheNextWindow)
{
    Rig r;
    auto& fx = r.effect();
    r.run (Rig::silence);
    struct Case
    {
        int position, expectedStart;
    };
    // Windows of 12000 samples in a bar of 96000.
    for (const auto& c : { Case { 9600, 0 }, Case { 10200, 12000 }, Case { 30000, 24000 }, Case { 95000, 0 } })
    {
        // Each case first moves the grain to 48000, so an expected value left over from the case
        // before cannot pass.
        fx.requestGrainAt (48000);
        r.run (Rig::silence);
        ASSERT_EQ (fx.grainStart.load(), 48000);
        fx.requestGrainAt (c.position);
        r.run (Rig::silence);
        EXPECT_EQ (fx.grainStart.load(), c.expectedStart) << c.position;
    }
}

TEST (Stutter, LevelMatchingAndTheEngageSwitch)
{
    const auto tone = [] (int, juce::int64 i) { return 0.5f * std::sin (0.03f * (float) i); };

    // A silent grain against a sounding input asks for the most gain; two silences for none.
    for (bool withInput : { true, false })
    {
        Rig r;
        auto& fx = r.effect();
        fx.setDynamics (true);
        for (int b = 0; b < 4; ++b)
            r.run (withInput ? Rig::Signal (tone) : Rig::Signal (Rig::silence));
        EXPECT_FLOAT_EQ (fx.levelTarget.load(), withInput ? 8.0f : 1.0f);
    }

    // Released, the output is the dry strip's alone: the input at 0 dB once its ramp is done.
    Rig r;
    auto& fx = r.effect();
    // The stutter runs for a long stretch first, so the release below starts from an effect
    // already at work.
    for (int b = 0; b < 400; ++b)
        r.run (tone);
    setValue (*fx.params[StutterProcessor::enabledIndex], 0.0f);
    for (int b = 0; b < 40; ++b)
        r.run (tone);
    const auto start = r.rig->processed;
    auto& out = r.run (tone);
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_NEAR (out.getSample (0, i), tone (0, start + i), 1e-4f) << i;
}

TEST (Stutter, CopyFromCircularBufferWrapsAndRampsAcrossTheSplit)
{
    juce::AudioBuffer<float> source (1, 8), dest (1, 4);
    for (int i = 0; i < 8; ++i)
        source.setSample (0, i, (float) (i + 1));
    // Each source sample holds its index plus one. Four samples from index 6 of a ring of 8 are
    // therefore 7 and 8, then 1 and 2 after the wrap.
    CopyFromCircularBuffer (&dest, &source, 6, 1.0f, 1.0f);
    EXPECT_EQ (dest.getSample (0, 0), 7.0f);
    EXPECT_EQ (dest.getSample (0, 1), 8.0f);
    EXPECT_EQ (dest.getSample (0, 2), 1.0f);
    EXPECT_EQ (dest.getSample (0, 3), 2.0f);

    dest.clear();
    // 8 is one past the last index and -1 is one before the first, so both ends of the valid range
    // are tested.
    CopyFromCircularBuffer (&dest, &source, 8, 1.0f, 1.0f);
    CopyFromCircularBuffer (&dest, &source, -1, 1.0f, 1.0f);
    EXPECT_TRUE (dest.getMagnitude (0, 4) == 0.0f) << "a position outside the source copies nothing";

    // The gain climbs from 0 to 1 in steps of a quarter over the four samples. At index 2 it is
    // 0.5, so the source value 3 becomes 1.5.
    CopyFromCircularBuffer (&dest, &source, 0, 0.0f, 1.0f);
    EXPECT_NEAR (dest.getSample (0, 2), 3.0f * 0.5f, 1e-6f);
}

// Blocks longer than half a bar are run in pieces; every piece must land in the bar where the
// host's transport puts its samples. The input is the host's own bar position, so each bar
// index must end up holding its own position.
TEST (Stutter, EveryPieceOfALongBlockIsWrittenWhereTheHostsBarPutsIt)
{
    struct Case
    {
        double rate;
        int block;
        double bpm;
        int numerator, barSamples;
    };
    // In the first case a beat is 48000 * 60 / 960 = 3000 samples and the bar 6000, so a block of
    // 4096 is longer than half a bar and even spans parts of two bars in some positions. The last
    // case has blocks far below half a bar and covers the unsplit path.
    for (const auto& c : { Case { 48000.0, 4096, 960.0, 2, 6000 }, Case { 48000.0, 4096, 1152.0, 3, 7500 },
                           Case { 44100.0, 4096, 1050.0, 2, 5040 }, Case { 48000.0, 1000, 120.0, 4, 96000 } })
    {
        const auto name = std::to_string (c.bpm) + " bpm " + std::to_string (c.numerator) + "/4, blocks of " + std::to_string (c.block);
        Rig r (c.rate, c.block);
        auto& host = r.rig->host;
        host.bpm = c.bpm;
        host.numerator = c.numerator;
        r.shareTransport (host);
        r.effect().prepareToPlay (c.rate, c.block);   // the bar's buffers at this tempo, at once
        ASSERT_EQ (r.effect().barLength.load(), c.barSamples) << name;

        // Turns a sample index into beats, wraps them at the bar and scales to 0..1. In the first
        // case sample 7500 is 2.5 beats, which wraps to 0.5 and gives 0.25, the value expected at
        // index 1500 of 6000.
        const auto hostBarPosition = [&c] (int, juce::int64 i) {
            return (float) (std::fmod ((double) i * c.bpm / 60.0 / c.rate, (double) c.numerator) / c.numerator);
        };
        // Running at least three bars' worth of samples means each index has been written again
        // after the first pass.
        while (r.rig->processed < 3 * c.barSamples)
            r.run (hostBarPosition);

        const auto bars = r.effect().getBarsForView();
        ASSERT_NE (bars, nullptr);
        const auto& history = bars->buffers[StutterProcessor::barHistoryBuffer];
        ASSERT_EQ (bars->barLength, c.barSamples);
        int wrong = 0;
        // The tolerance is a quarter of the step between neighbouring samples, so a piece written
        // even one sample off is counted as wrong.
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < c.barSamples; ++k)
                if (std::abs (history.getSample (ch, k) - (float) k / (float) c.barSamples) > 0.25f / (float) c.barSamples)
                    ++wrong;
        EXPECT_EQ (wrong, 0) << name << ": of " << 2 * c.barSamples << " samples";
    }
}

TEST (Stutter, NothingAllocatesWhileGrainsTempoAndPitchMove)
{
    testing_helpers::ProductHarness h (48000.0, 256);
    auto* fx = dynamic_cast<StutterProcessor*> (h.loadEffect (StutterProcessor::typeCode, 0));
    ASSERT_NE (fx, nullptr);
    const auto noise = [] (int, juce::int64 i) { return 0.3f * std::sin (0.7f * (float) (i % 977)); };
    h.runBars (1.0, noise);

    for (double bpm : { 120.0, 90.0, 140.0 })
    {
        h.host.bpm = bpm;
        // The new bar's buffers come from the message thread.
        for (int b = 0; b < 8; ++b)
        {
            // Each round lets a block see the new tempo and then gives the message thread 5 ms to
            // deliver, all before counting starts.
            h.processBlock (noise);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        std::size_t count = 0;
        testing_helpers::ProductHarness::onAudioThread ([&] {
            // The value objects are looked up before the counter exists and written directly in
            // the loop, without going through updateValue.
            auto* length = fx->params[StutterProcessor::lengthIndex]->getValueObject();
            auto* freq = fx->params[StutterProcessor::freqIndex]->getValueObject();
            ScopedAllocationCounter counter;
            for (int b = 0; b < 300; ++b)
            {
                // Length cycles every 17 blocks and pitch every 23. These share no factor, so no
                // pair of values repeats within the 300 blocks.
                length->value = 0.05f + 0.4f * (float) (b % 17) / 17.0f;
                freq->value = -24.0f + 48.0f * (float) (b % 23) / 23.0f;
                // Every fiftieth block also asks for a grain at a scattered position: block 50
                // gives 395950 % 90000 = 35950.
                if (b % 50 == 0)
                    fx->requestGrainAt ((b * 7919) % 90000);
                h.processBlock (noise);
            }
            count = counter.getCount();
        });
        EXPECT_EQ (count, 0u) << bpm << " bpm";
    }
}

TEST (Stutter, OutputStaysFiniteAtEveryRateAndBlockSize)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int block : { 1, 64, 4096 })
        {
            Rig r (rate, block);
            auto& fx = r.effect();
            // 24 semitones up is four times the original speed.
            setValue (*fx.params[StutterProcessor::freqIndex], 24.0f);
            setValue (*fx.params[StutterProcessor::moveIndex], 1.0f);
            juce::Random random (7);
            const auto noise = [&random] (int, juce::int64) { return random.nextFloat() * 2.0f - 1.0f; };
            // About half a second of audio, with a floor of four blocks. At 48 kHz that is 24000
            // blocks of one sample but just 5 of 4096.
            const int blocks = juce::jmax (4, (int) (rate / 2 / block));
            bool finite = true;
            for (int b = 0; b < blocks && finite; ++b)
            {
                // Each third block is silent, so grains are cut from a bar that mixes noise and
                // gaps.
                auto& out = r.run (b % 3 == 2 ? Rig::Signal (Rig::silence) : Rig::Signal (noise));
                if (b == blocks / 2)
                    fx.requestGrainAt (1000);
                for (int c = 0; c < out.getNumChannels(); ++c)
                    for (int i = 0; i < out.getNumSamples(); ++i)
                        finite = finite && std::isfinite (out.getSample (c, i)) && std::abs (out.getSample (c, i)) < 100.0f;
            }
            EXPECT_TRUE (finite) << rate << " Hz, block " << block;
        }
}
