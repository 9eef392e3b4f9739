/*
 * Tests the envelope generator on its own, with times counted in samples. The stage, the time
 * within it and the level are public atomics that the tests read and also set. getValueAfter()
 * advances the envelope and moves it to the next stage, trigger() and releaseFromCurrentLevel()
 * start the attack and the release, and processInputLevel() does both from a level and a
 * threshold. Leaving a stage early needs the time at which the new curve has the current level,
 * which calculatePhaseTimeFromEnv() searches for.
 */
#include <gtest/gtest.h>

#include "parameters/ADSR_Generator.h"

namespace
{
// Writes the lengths and the level straight into the working fields, past the parameters, and
// fixes the rate at 48 kHz so that ms below holds.
void setUp (ADSR_Generator& env, float a, float d, float s, float r)
{
    env.attackMs = a;
    env.decayMs = d;
    env.sustainLevel = s;
    env.releaseMs = r;
    env.sampleRate = 48000.0f;
}

constexpr int ms = 48; // samples per ms at 48 kHz
} // namespace

TEST (ADSR_Generator, CurvesFollowTheirSlopes)
{
    ADSR_Generator env;
    setUp (env, 100.0f, 100.0f, 0.5f, 100.0f);

    struct Case { float slope; float attackAtQuarter; float releaseAtQuarter; };
    // At 25 of 100 ms x is 0.25: slope 1 gives 0.25^2 = 0.0625 and 0.75^2 = 0.5625, slope 0 gives
    // 0.5 - 0.0625 = 0.4375 and 1 - 0.0625 = 0.9375.
    const Case cases[] = {
        { 0.5f, 0.25f, 0.75f },     // straight lines
        { 1.0f, 0.0625f, 0.5625f }, // attack x^2, release (1 - x)^2
        { 0.0f, 0.4375f, 0.9375f }, // attack 2x - x^2, release 1 - x^2
    };
    for (const auto& c : cases)
    {
        env.attackSlopeParam.setValue (c.slope);
        env.releaseSlopeParam.setValue (c.slope);
        EXPECT_NEAR (env.getEnvelopeAtTime (ADSR_Generator::attack, 25.0f), c.attackAtQuarter, 1.0e-6f);
        EXPECT_NEAR (env.getEnvelopeAtTime (ADSR_Generator::release, 25.0f), c.releaseAtQuarter, 1.0e-6f);
    }

    EXPECT_FLOAT_EQ (env.getEnvelopeAtTime (ADSR_Generator::sustain, 3.0f), 0.5f);
    EXPECT_FLOAT_EQ (env.getEnvelopeAtTime (ADSR_Generator::idle, 3.0f), 0.0f);
    EXPECT_FLOAT_EQ (env.getEnvelopeAtTime (ADSR_Generator::attack, 500.0f), 1.0f);
}

TEST (ADSR_Generator, StagesTakeTheirLengths)
{
    ADSR_Generator env;
    setUp (env, 100.0f, 50.0f, 0.25f, 200.0f);
    env.trigger();

    EXPECT_NEAR (env.getValueAfter (50 * ms), 0.5f, 1.0e-4f);
    EXPECT_EQ (env.phase.load(), ADSR_Generator::attack);
    env.getValueAfter (50 * ms);
    EXPECT_EQ (env.phase.load(), ADSR_Generator::decay);

    // Half way down the decay towards the sustain level.
    EXPECT_NEAR (env.getValueAfter (25 * ms), 0.625f, 1.0e-3f);
    env.getValueAfter (25 * ms);
    // The 50 ms of the decay are used up here; a further advance settles it in the sustain stage.
    env.getValueAfter (ms);
    EXPECT_EQ (env.phase.load(), ADSR_Generator::sustain);
    EXPECT_FLOAT_EQ (env.getValueAfter (1000 * ms), 0.25f);

    // The release curve starts at 1: from 0.25 it continues three quarters of the way along.
    env.releaseFromCurrentLevel();
    // The line from 1 to 0 over 200 ms reaches 0.25 at 150 ms. The search goes in hundredths of
    // the length, 2 ms each, and takes the first one below the level: 152. That leaves 48 ms,
    // spent as 47 and 1.
    EXPECT_FLOAT_EQ (env.phaseTimeMs.load(), 152.0f);
    env.getValueAfter (47 * ms);
    EXPECT_EQ (env.phase.load(), ADSR_Generator::release);
    env.getValueAfter (ms);
    EXPECT_EQ (env.phase.load(), ADSR_Generator::idle);
    EXPECT_FALSE (env.gate.load());
    EXPECT_FLOAT_EQ (env.value.load(), 0.0f);
}

TEST (ADSR_Generator, ReleaseFromMidAttackContinuesFromTheLevel)
{
    ADSR_Generator env;
    setUp (env, 100.0f, 100.0f, 0.5f, 100.0f);
    env.trigger();
    EXPECT_NEAR (env.getValueAfter (30 * ms), 0.3f, 1.0e-4f);

    env.releaseFromCurrentLevel();
    EXPECT_FLOAT_EQ (env.phaseTimeMs.load(), 71.0f); // first hundredth below 0.3
    const float next = env.getValueAfter (ms);
    EXPECT_LT (next, 0.3f);
    EXPECT_GT (next, 0.27f);

    // 71 ms plus the 1 ms above plus 28 make the full 100.
    env.getValueAfter (28 * ms);
    EXPECT_EQ (env.phase.load(), ADSR_Generator::idle);
}

TEST (ADSR_Generator, PhaseSearchCoversItsEdges)
{
    ADSR_Generator env;
    setUp (env, 100.0f, 100.0f, 0.5f, 100.0f);

    struct Case { ADSR_Generator::EnvPhase phase; float level; float expectedMs; };
    // The search takes the first hundredth past the level: 25 ms gives exactly 0.25, so the result
    // is 26. An attack from 0 starts at 0; where no step gets past the level, the full length
    // comes back; sustain has nothing to search and gives 0.
    const Case cases[] = {
        { ADSR_Generator::attack, 0.25f, 26.0f }, // retrigger during a release
        { ADSR_Generator::attack, 0.0f, 0.0f },
        { ADSR_Generator::attack, 1.0f, 100.0f },
        { ADSR_Generator::release, 0.0f, 100.0f },
        { ADSR_Generator::release, 1.0f, 1.0f },
        { ADSR_Generator::sustain, 0.7f, 0.0f },
    };
    for (const auto& c : cases)
    {
        env.phase = c.phase;
        env.value = c.level;
        EXPECT_FLOAT_EQ (env.calculatePhaseTimeFromEnv(), c.expectedMs) << "phase " << (int) c.phase << " level " << c.level;
    }

    // An attack entered at exactly 1 moves on at the next advance; a release at 0 ends there.
    env.phase = ADSR_Generator::attack;
    env.value = 1.0f;
    env.phaseTimeMs = env.calculatePhaseTimeFromEnv();
    env.getValueAfter (1);
    EXPECT_EQ (env.phase.load(), ADSR_Generator::decay);

    env.phase = ADSR_Generator::release;
    env.value = 0.0f;
    env.phaseTimeMs = env.calculatePhaseTimeFromEnv();
    env.getValueAfter (1);
    EXPECT_EQ (env.phase.load(), ADSR_Generator::idle);
}

TEST (ADSR_Generator, WithoutDecayTheAttackEndsInSilenceWithTheGateOpen)
{
    ADSR_Generator env;
    setUp (env, 10.0f, 100.0f, 0.5f, 100.0f);
    env.decaySustainEnabled = false;

    // Two blocks of 5 ms make up the 10 ms attack. With no decay to go to, the level drops to 0
    // and the stage to idle, but the gate stays open while the input is still above the threshold.
    EXPECT_GT (env.processInputLevel (0.9f, 5 * ms), 0.0f);
    EXPECT_FLOAT_EQ (env.processInputLevel (0.9f, 5 * ms), 0.0f);
    EXPECT_EQ (env.phase.load(), ADSR_Generator::idle);
    EXPECT_TRUE (env.gate.load());

    // Still above the threshold: the next block triggers again.
    EXPECT_GT (env.processInputLevel (0.9f, ms), 0.0f);
    EXPECT_EQ (env.phase.load(), ADSR_Generator::attack);
}

TEST (ADSR_Generator, InputLevelOpensAndClosesTheGate)
{
    ADSR_Generator env;
    setUp (env, 10.0f, 10.0f, 0.5f, 10.0f);
    env.triggerLevel = 0.5f;

    // Exactly at the threshold: neither trigger nor release.
    env.processInputLevel (0.5f, ms);
    EXPECT_EQ (env.phase.load(), ADSR_Generator::idle);

    env.processInputLevel (0.6f, ms);
    EXPECT_EQ (env.phase.load(), ADSR_Generator::attack);
    EXPECT_FLOAT_EQ (env.inputLevel.load(), 0.6f);

    // Exactly the threshold keeps an open gate open, and 31 ms in all outlast an attack and a
    // decay of 10 ms each.
    env.processInputLevel (0.5f, 30 * ms);
    env.processInputLevel (0.5f, ms); // decay settles on the sustain level at the advance after
    EXPECT_EQ (env.phase.load(), ADSR_Generator::sustain);

    env.processInputLevel (0.1f, ms);
    EXPECT_EQ (env.phase.load(), ADSR_Generator::release);
    env.processInputLevel (0.1f, 20 * ms);
    EXPECT_EQ (env.phase.load(), ADSR_Generator::idle);
    EXPECT_FALSE (env.gate.load());
}

TEST (ADSR_Generator, LengthsInMsAndMeasures)
{
    const auto transport = [] (double bpm, int numerator)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, 4 });
        return info;
    };

    struct Case { const char* units; float value; double bpm; int numerator; float expected; };
    // One beat lasts 60000 / bpm ms and a measure has numerator beats: 0.25 * 3 * 500 = 375. A
    // length of 0 is raised to 0.1, and 8 * 4 * 1000 = 32000 is cut to 10000.
    const Case cases[] = {
        { "ms", 250.0f, 120.0, 4, 250.0f },
        { "ms", 0.0f, 120.0, 4, 0.1f },
        { "meas", 1.0f, 120.0, 4, 2000.0f },
        { "meas", 0.25f, 120.0, 3, 375.0f },
        { "meas", 8.0f, 60.0, 4, 10000.0f }, // 32 s, clamped
        { "meas", 1.0f, 0.0, 0, 2000.0f },   // no tempo, no metre: 120 bpm in 4/4
        { "sec", 3.0f, 120.0, 4, 777.0f },   // unknown units keep the previous length
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (ADSR_Generator::deriveLengthMs (c.units, c.value, transport (c.bpm, c.numerator), 777.0f), c.expected)
            << c.units << " " << c.value;

    // Decibels become a factor of 10^(dB / 20), so -80 gives 0.0001 and must not be rounded to
    // silence; -120 does give exactly 0.
    EXPECT_NEAR (ADSR_Generator::deriveSustainLevel ("dB", -80.0f), 0.0001f, 1.0e-9f);
    EXPECT_NEAR (ADSR_Generator::deriveSustainLevel ("dB", -6.0f), 0.501f, 1.0e-3f);
    EXPECT_FLOAT_EQ (ADSR_Generator::deriveSustainLevel ("dB", -120.0f), 0.0f);
    EXPECT_FLOAT_EQ (ADSR_Generator::deriveSustainLevel ("%", 50.0f), 0.5f);
    EXPECT_FLOAT_EQ (ADSR_Generator::deriveSustainLevel ("", 3.0f), 1.0f);
}

TEST (ADSR_Generator, AnOwnersPreparationTakesWholeRatesOfOneHertzOrMore)
{
    ADSR_Generator envelope;
    struct Case
    {
        double given;
        float kept;
    };
    // The cases share one envelope, so their order matters: 0.5 and 0.0 come while the rate is
    // 48000 and leave it there. Fractions are cut off, not rounded: 48000.7 becomes 48000.
    for (const auto& c : { Case { 48000.7, 48000.0f }, Case { 0.5, 48000.0f }, Case { 0.0, 48000.0f }, Case { 1.0, 1.0f }, Case { 96000.0, 96000.0f } })
    {
        envelope.prepareForRate (c.given);
        EXPECT_EQ (envelope.sampleRate.load(), c.kept) << c.given;
    }
}
