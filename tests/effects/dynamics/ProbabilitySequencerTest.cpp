/*
 * Checks a sixteen-step sequencer in which each step fires with its own chance. The tests set
 * chances through the setter, a scene tree or the stored array, then ask decideStep whether a step
 * fires and read currentStep for the last one that did. Decisions consume numbers from the
 * sequencer's own random generator, so a fixed seed makes a run repeatable and two sequencers stay
 * alike only while they have made equally many draws. The last test covers the separate mapping
 * from a position in quarter notes to a step.
 */
#include "effects/dynamics/ProbabilitySequencer.h"
#include <gtest/gtest.h>

TEST (ProbabilitySequencer, ANewSequenceSavesSixteenStepsAtZeroAndNeverFires)
{
    ProbabilitySequencer s;
    juce::ValueTree scene ("scene");
    s.saveScene (scene);
    ASSERT_EQ (scene.getNumProperties(), 16);
    for (int i = 0; i < 16; ++i)
    {
        // Presence is asserted first because a missing property would also convert to 0.0 and pass
        // the value check below.
        ASSERT_TRUE (scene.hasProperty ("prob" + juce::String (i))) << i;
        EXPECT_EQ ((double) scene["prob" + juce::String (i)], 0.0);
    }
    EXPECT_EQ (s.currentStep.load(), -1);
    // Two hundred decisions ask about each step at least twelve times, so a single non-zero chance
    // would have many openings to show.
    for (int d = 0; d < 200; ++d)
        EXPECT_FALSE (s.decideStep (d % 16));
    EXPECT_EQ (s.currentStep.load(), -1);
}

TEST (ProbabilitySequencer, LoadingReadsOnlyItsOwnStepsAndMissingOnesAsZero)
{
    ProbabilitySequencer s (1);
    // Starting from 0.5 everywhere makes a step that the load skips stand out, since it would keep
    // 0.5 instead of dropping to 0.
    for (int i = 0; i < 16; ++i)
        s.setProbability (i, 0.5f);

    juce::ValueTree scene ("scene");
    scene.setProperty ("prob3", 0.75, nullptr);
    scene.setProperty ("prob15", 1.0, nullptr);
    scene.setProperty ("prob16", 0.9, nullptr);
    scene.setProperty ("other", 7, nullptr);
    s.loadScene (scene);

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (s.getProbability (i), i == 3 ? 0.75f : (i == 15 ? 1.0f : 0.0f)) << i;
    EXPECT_EQ (s.getProbability (16), 0.0f);
    EXPECT_EQ ((int) scene["other"], 7);

    // Saved and loaded, a sequence comes back as it was.
    juce::ValueTree copy ("copy");
    s.saveScene (copy);
    ProbabilitySequencer t (2);
    t.loadScene (copy);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (t.getProbability (i), s.getProbability (i)) << i;
}

TEST (ProbabilitySequencer, OneSeedDrawsAlikeAndEveryDecisionUsesADraw)
{
    ProbabilitySequencer a (123), b (123);
    for (int i = 0; i < 16; ++i)
    {
        a.setProbability (i, 0.5f);
        b.setProbability (i, 0.5f);
    }
    // A negative or out-of-range step never fires but still uses its draw, so the two stay in step.
    const int steps[] = { 0, -3, 5, 16, 7, -1, 15, 2 };
    for (int round = 0; round < 50; ++round)
        for (int step : steps)
        {
            const bool fa = a.decideStep (step);
            ASSERT_EQ (fa, b.decideStep (step)) << round << " " << step;
            if (step < 0 || step >= 16)
            {
                EXPECT_FALSE (fa);
            }
        }
    ProbabilitySequencer negative (9), plain (9);
    EXPECT_FALSE (negative.decideStep (-2));
    plain.random.nextFloat();
    EXPECT_EQ (negative.random.nextFloat(), plain.random.nextFloat()) << "the negative step used one draw";

    // Sequences built in the same millisecond of the clock draw alike.
    bool compared = false;
    // Retries until both constructions fall within one millisecond reading; otherwise x and y
    // could have different seeds. The reading is the 0 to 999 part of the second, and z, seeded
    // with it explicitly, must match as well.
    for (int attempt = 0; attempt < 20 && ! compared; ++attempt)
    {
        const int before = juce::Time::getCurrentTime().getMilliseconds();
        ProbabilitySequencer x, y;
        if (juce::Time::getCurrentTime().getMilliseconds() != before)
            continue;
        compared = true;
        ProbabilitySequencer z ((juce::int64) before);
        for (int i = 0; i < 20; ++i)
        {
            const float v = x.random.nextFloat();
            EXPECT_EQ (v, y.random.nextFloat());
            EXPECT_EQ (v, z.random.nextFloat());
        }
    }
    EXPECT_TRUE (compared);
}

TEST (ProbabilitySequencer, AStepFiresAsOftenAsItsChance)
{
    struct Case
    {
        float probability;
        double lo, hi;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& c : { Case { 0.25f, 0.22, 0.28 }, Case { 1.0f, 1.0, 1.0 }, Case { 0.0f, 0.0, 0.0 },
                           Case { 1.5f, 1.0, 1.0 }, Case { -0.5f, 0.0, 0.0 }, Case { nan, 0.0, 0.0 } })
    {
        // With the seed fixed the count is repeatable. At 0.25, 2000 decisions should fire about
        // 500 times with a deviation near 19, so the bounds of 440 and 560 leave about three
        // deviations each way.
        ProbabilitySequencer s (42);
        // Stored as a scene would store it, outside 0..1 included: decided as stored.
        s.probabilities[4].store (c.probability);
        int fired = 0;
        for (int d = 0; d < 2000; ++d)
            fired += s.decideStep (4) ? 1 : 0;
        EXPECT_GE (fired / 2000.0, c.lo) << c.probability;
        EXPECT_LE (fired / 2000.0, c.hi) << c.probability;
        // currentStep moves only when a step fires, so chances that never fire leave it at -1.
        EXPECT_EQ (s.currentStep.load(), fired > 0 ? 4 : -1);
    }
}

TEST (ProbabilitySequencer, ViewsStoreChancesWithinZeroToOne)
{
    ProbabilitySequencer s (1);
    s.setProbability (0, 2.0f);
    s.setProbability (1, -1.0f);
    s.setProbability (2, std::numeric_limits<float>::quiet_NaN());
    s.setProbability (16, 0.5f);
    s.setProbability (-1, 0.5f);
    EXPECT_EQ (s.getProbability (0), 1.0f);
    EXPECT_EQ (s.getProbability (1), 0.0f);
    EXPECT_EQ (s.getProbability (2), 0.0f);
}

TEST (ProbabilitySequencer, StepsAreSixteenthsOfAFourQuarterCycle)
{
    struct Case
    {
        double quarters;
        int step;
    };
    // Positions wrap every four quarters and truncate towards zero: 5.3 leaves 1.3, times four is
    // 5.2, step 5. Just before zero, -0.2 gives -0.8 and so step 0, while -0.3 gives -1.2 and so
    // -1, a step that decideStep never fires.
    for (const auto& c : { Case { 0.0, 0 }, Case { 0.2499, 0 }, Case { 0.25, 1 }, Case { 3.99, 15 }, Case { 4.0, 0 },
                           Case { 5.3, 5 }, Case { -0.2, 0 }, Case { -0.3, -1 }, Case { -4.1, 0 }, Case { 1.0e9 + 0.5, 2 },
                           Case { std::numeric_limits<double>::quiet_NaN(), 0 }, Case { std::numeric_limits<double>::infinity(), 0 } })
        EXPECT_EQ (ProbabilitySequencer::stepAt (c.quarters), c.step) << c.quarters;
}
