/*
 * Checks an LFO used as a modulation source: its rate, its phase against the host's song position,
 * its output level and its stored state. A test sets parameters, places the shared transport at a
 * position in quarter notes and runs one block, whose return value is the modulation output. The
 * waveform comes from a table the generator renders in the background, so tests that read the
 * output wait for a fresh table first. Parameter changes that arrive through listeners need the
 * message loop to run before the generator shows them.
 */
#include <gtest/gtest.h>

#include "ModulatorTestHelpers.h"
#include "WaveGeneratorWait.h"
#include "parameters/WaveGenAutomator.h"

using namespace modulator_testing;

namespace
{
using Ptr = juce::ReferenceCountedObjectPtr<WaveGenAutomator>;

// One cycle lasts one bar. The start phase goes straight to the generator in radians, 90 degrees
// being pi / 2, so no message loop is needed. Without the wait a block could still read the table
// of another wave. The check is an EXPECT because ASSERT can't be used in a function that returns
// a value.
Ptr makeBarSyncedSine (double phaseDegrees)
{
    Ptr lfo = new WaveGenAutomator();
    lfo->sync.setValue (1.0f);
    lfo->frequency.getValueObject()->setBeatQuant (BeatQuantizations::straight);
    lfo->frequency.setParamValue (1.0f);
    lfo->generator->phaseAngleTarget = (float) (phaseDegrees / 180.0 * juce::MathConstants<double>::pi);
    lfo->generator->setWaveType (WaveGenerator::Sine);
    EXPECT_TRUE (wave_testing::waitForFreshTable (*lfo->generator));
    return lfo;
}
} // namespace

TEST (WaveGenAutomator, RateInBarsFollowsTheTempo)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (120.0);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });

    struct Case { float value; bool synced; float hz; };
    // At 120 bpm in 4/4 a bar lasts 2 s, so one bar per cycle is 0.5 Hz and a quarter of a bar is
    // 2 Hz. Without sync the value is the rate in Hz itself.
    const Case cases[] = {
        { 1.0f, true, 0.5f },
        { 0.25f, true, 2.0f },
        { 0.001f, true, 0.00390625f }, // never slower than 1/256 Hz, never a division by zero
        { 3.0f, false, 3.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (WaveGenAutomator::rateInHz (c.value, c.synced, info), c.hz) << c.value;

    juce::AudioPlayHead::PositionInfo bare;
    EXPECT_FLOAT_EQ (WaveGenAutomator::rateInHz (1.0f, true, bare), 0.5f) << "no tempo, no metre: 120 bpm in 4/4";
}

TEST (WaveGenAutomator, PhaseIsLockedToTheSongPosition)
{
    SharedTransport transport;
    ASSERT_EQ (AutoMod::valueOf (makeBarSyncedSine (0.0)->frequency), 1.0f);

    // Two runs from different host positions read the same value when they pass the same bar.
    const auto valueAtBarFour = [&transport] (double startPpq)
    {
        auto lfo = makeBarSyncedSine (90.0);
        transport.setPosition (startPpq);
        while (transport.host.ppqPosition < 16.0)
        {
            runBlock (*lfo);
            transport.advance();
        }
        // The loop may overshoot by part of a block, by a different amount for each start
        // position. Setting 16 exactly makes both runs read the same point of the song.
        transport.setPosition (16.0);
        return runBlock (*lfo);
    };
    const float fromStart = valueAtBarFour (0.0);
    const float fromElsewhere = valueAtBarFour (5.37);
    EXPECT_NEAR (fromStart, fromElsewhere, 1.0e-6f);
    EXPECT_NEAR (fromStart, 0.25f, 1.0e-3f) << "sine at 90 degrees, Amp 50 %: 1 x 0.5 x 0.5";

    // Half way through a one-bar cycle the phase is pi.
    auto lfo = makeBarSyncedSine (0.0);
    // Position 8 is two whole bars, so the angle is back at 0; position 10 is half a bar further.
    transport.setPosition (8.0);
    EXPECT_NEAR (runBlock (*lfo), 0.0f, 1.0e-3f);
    EXPECT_NEAR (lfo->generator->currentAngle.load(), 0.0f, 1.0e-4f);
    transport.setPosition (10.0);
    runBlock (*lfo);
    EXPECT_NEAR (lfo->generator->currentAngle.load(), juce::MathConstants<float>::pi, 1.0e-4f);
}

TEST (WaveGenAutomator, OutputIsWavePlusOffsetTimesHalfTheVolume)
{
    SharedTransport transport;
    Ptr lfo = new WaveGenAutomator();
    lfo->sync.setValue (1.0f);
    lfo->frequency.getValueObject()->setBeatQuant (BeatQuantizations::straight);
    lfo->frequency.setParamValue (1.0f);
    lfo->generator->setWaveType (WaveGenerator::Square);
    ASSERT_TRUE (wave_testing::waitForFreshTable (*lfo->generator));

    struct Case { bool bipolar; float amp; double ppq; float expected; };
    // With one cycle per bar, positions 1 and 3 are the middles of the square's high and low
    // halves, well away from its jumps. In the unipolar rows the offset of 1 lifts the wave to
    // 0..2 and the volume is halved, so full amplitude spans 0 to 0.5.
    const Case cases[] = {
        { true, 100.0f, 1.0, 0.5f },   // +1 x 0.5 x 1
        { true, 100.0f, 3.0, -0.5f },
        { true, 50.0f, 1.0, 0.25f },
        { false, 100.0f, 1.0, 0.5f },  // (1 + 1) x 0.5 x 0.5
        { false, 100.0f, 3.0, 0.0f },
    };
    for (const auto& c : cases)
    {
        lfo->range.setValue (c.bipolar ? 1.0f : 0.0f);
        lfo->amplitude.setParamValue (c.amp);
        transport.setPosition (c.ppq);
        const float out = runBlock (*lfo);
        const float v = lfo->generator->getValueAt (lfo->generator->currentAngle.load());
        // The first check ties the output to the generator's own state, the second to fixed
        // numbers. An offset or volume that is wrong but used consistently would pass the first
        // and fail the second.
        EXPECT_NEAR (out, (v + lfo->generator->offset.load()) * 0.5f * lfo->generator->volume.load(), 1.0e-6f);
        EXPECT_NEAR (out, c.expected, 1.0e-4f) << "bipolar " << c.bipolar << " amp " << c.amp << " ppq " << c.ppq;
    }
}

TEST (WaveGenAutomator, SceneRoundTripsWithTheGeneratorsKeys)
{
    SharedTransport transport;
    Ptr source = new WaveGenAutomator();
    // The seven values all differ from one another, so two keys swapped between saving and loading
    // would show.
    source->frequency.setParamValue (3.0f);
    source->amplitude.setParamValue (80.0f);
    source->offset.setParamValue (0.4f);
    source->phase.setParamValue (45.0f);
    source->skew.setParamValue (-30.0f);
    source->sync.setValue (1.0f);
    source->range.setValue (0.0f);
    source->generator->waveType = WaveGenerator::Triangle;
    // Deliberately not the 45 degrees of the phase parameter, which would be about 0.785: the
    // check after loading then shows that the angle has a stored value of its own.
    source->generator->phaseAngleTarget = 0.5f;

    juce::ValueTree scene ("mod0");
    source->saveScene (scene);
    EXPECT_EQ ((int) scene["waveType"], WaveGenerator::Triangle);

    Ptr loaded = new WaveGenAutomator();
    loaded->loadScene (scene);
    for (auto [a, b] : { std::pair { &source->frequency, &loaded->frequency }, { &source->amplitude, &loaded->amplitude },
                         { &source->offset, &loaded->offset }, { &source->phase, &loaded->phase },
                         { &source->skew, &loaded->skew }, { &source->sync, &loaded->sync },
                         { &source->range, &loaded->range } })
        EXPECT_FLOAT_EQ (AutoMod::valueOf (*b), AutoMod::valueOf (*a)) << a->name;
    EXPECT_EQ (loaded->generator->waveType.load(), WaveGenerator::Triangle);
    EXPECT_FLOAT_EQ (loaded->generator->phaseAngleTarget.load(), 0.5f);
    EXPECT_FALSE (loaded->generator->blepEnabled.load());

    // The plug-in's layout: the generator's keys in a "WaveGenProcessor" child.
    juce::ValueTree nested ("mod1");
    juce::ValueTree child ("WaveGenProcessor");
    child.setProperty ("waveType", (int) WaveGenerator::SawUp, nullptr);
    nested.appendChild (child, nullptr);
    // The same object held Triangle until now, so SawUp can only have come from the child.
    loaded->loadScene (nested);
    EXPECT_EQ (loaded->generator->waveType.load(), WaveGenerator::SawUp);
}

TEST (WaveGenAutomator, ParameterChangesReachTheGenerator)
{
    SharedTransport transport;
    Ptr lfo = new WaveGenAutomator();
    ASSERT_TRUE (testing_helpers::runPostedMessages()); // the listeners are registered on the message thread

    lfo->phase.setParamValue (90.0f);
    lfo->skew.setParamValue (-50.0f);
    lfo->amplitude.setParamValue (30.0f);
    // The changes arrive later through the message loop, so the condition is polled. It also pins
    // the units: degrees become radians, and percentages become fractions, -50 giving -0.5.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&lfo] {
        return std::abs (lfo->generator->phaseAngleTarget.load() - juce::MathConstants<float>::halfPi) < 1.0e-5f
               && lfo->generator->skew.load() == -0.5f
               && std::abs (lfo->generator->volume.load() - 0.3f) < 1.0e-6f;
    }));
    // runBlock has not been called here, so the sample rate must reach the generator without it.
    EXPECT_FLOAT_EQ (lfo->generator->sampleRate.load(), (float) sampleRate);
}
