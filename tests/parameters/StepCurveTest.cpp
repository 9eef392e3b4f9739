/*
 * Checks how a curve of 128 points is shaped from a few step levels, drawn on with strokes and
 * read back at a position in the cycle. The shape tests write raw points and then call rebuild,
 * which fills in the points between step starts; the stroke tests use setStepLevel, which joins up
 * with the previous call until endStroke. Most expected values follow from 16 steps of 8 points.
 */
#include <gtest/gtest.h>

#include "parameters/StepCurve.h"

#include <vector>

namespace
{
StepCurve::Settings sixteenSteps()
{
    StepCurve::Settings s;
    s.steps = 16;
    return s;
}

// Points not listed are zero. rebuild has to follow setPoints, as it turns the levels at the step
// starts into ramps; with 16 steps a useful index is a multiple of 8, so 96 sets step 12.
void setLevels (StepCurve& curve, const StepCurve::Settings& settings, std::initializer_list<std::pair<int, float>> levels)
{
    std::vector<float> points (StepCurve::numPoints, 0.0f);
    for (auto [index, level] : levels)
        points[(size_t) index] = level;
    curve.setPoints (points.data(), (int) points.size());
    curve.rebuild (settings);
}
} // namespace

TEST (StepCurve, StepStartsFallWhereTheGridPutsThem)
{
    // A start is k * 128 / steps rounded down: with 5 steps, step 3 falls at 76.8 and so starts at
    // 76.
    const std::pair<int, std::vector<int>> grids[] = {
        { 5, { 0, 25, 51, 76, 102 } },
        { 6, { 0, 21, 42, 64, 85, 106 } },
        { 7, { 0, 18, 36, 54, 73, 91, 109 } },
        { 16, { 0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120 } },
    };
    // The added 0.001 keeps float rounding of k / steps from landing just below the boundary.
    for (const auto& [steps, starts] : grids)
        for (size_t k = 0; k < starts.size(); ++k)
            EXPECT_EQ (StepCurve::stepStartIndex ((float) k / (float) steps + 0.001f, steps), starts[k]) << steps << " steps, step " << k;
}

TEST (StepCurve, LinearStepsLeadTowardsTheirDestination)
{
    StepCurve curve;
    auto settings = sixteenSteps();
    setLevels (curve, settings, { { 0, 1.0f } });

    // Step 0 falls to the level of step 1, so point 4 is 0.5. Step 15 wraps round and climbs to
    // step 0, so point 124 is 0.5 too.
    const auto points = curve.getPoints();
    for (int p = 1; p < 8; ++p)
        EXPECT_NEAR (points[(size_t) p], 1.0f - (float) p / 8.0f, 1.0e-6f) << p;
    for (int p = 8; p <= 120; ++p)
        EXPECT_FLOAT_EQ (points[(size_t) p], 0.0f) << p;
    for (int p = 121; p < 128; ++p)
        EXPECT_NEAR (points[(size_t) p], (float) (p - 120) / 8.0f, 1.0e-6f) << p;

    // Step 1 now climbs from its own 0 to 1: point 12 is 4 of 8 points along, so 0.5.
    settings.destination = StepCurve::toMaximum;
    curve.rebuild (settings);
    EXPECT_NEAR (curve.getPoints()[9], 0.125f, 1.0e-6f);
    EXPECT_NEAR (curve.getPoints()[12], 0.5f, 1.0e-6f);

    settings.amountPercent = 0.0f;
    curve.rebuild (settings);
    EXPECT_FLOAT_EQ (curve.getPoints()[5], 1.0f);
    EXPECT_FLOAT_EQ (curve.getPoints()[12], 0.0f);
}

TEST (StepCurve, DrawnStrokeFillsTheStepsPassedOver)
{
    const auto settings = sixteenSteps();
    const auto stepPosition = [] (int step) { return (float) step / 16.0f + 0.01f; };

    StepCurve joined;
    joined.setStepLevel (stepPosition (2), 0.2f, true, settings);
    joined.setStepLevel (stepPosition (6), 1.0f, true, settings);
    // Each step passed over takes the level of the stroke at its last point.
    auto points = joined.getPoints();
    // The stroke runs from point 16 to point 48. Step 3 ends at point 31, 15 of 32 points along:
    // 0.2 + 0.8 * 15 / 32 = 0.575.
    EXPECT_NEAR (points[24], 0.2f + 0.8f * 15.0f / 32.0f, 1.0e-6f);
    EXPECT_NEAR (points[32], 0.2f + 0.8f * 23.0f / 32.0f, 1.0e-6f);
    EXPECT_NEAR (points[40], 0.2f + 0.8f * 31.0f / 32.0f, 1.0e-6f);

    StepCurve released;
    released.setStepLevel (stepPosition (2), 0.2f, true, settings);
    released.endStroke();
    released.setStepLevel (stepPosition (6), 1.0f, true, settings);
    EXPECT_FLOAT_EQ (released.getPoints()[32], 0.0f);

    // Across the end of the sequence the short way: 120 -> 127 -> 0 -> 8 fills step 0.
    StepCurve wrapping;
    wrapping.setStepLevel (stepPosition (15), 0.0f, true, settings);
    wrapping.setStepLevel (stepPosition (1), 1.0f, true, settings);
    EXPECT_NEAR (wrapping.getPoints()[0], 15.0f / 16.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ (wrapping.getPoints()[64], 0.0f);

    // Far apart the other way round goes through the end too, never through the middle.
    StepCurve backwards;
    backwards.setStepLevel (stepPosition (1), 1.0f, true, settings);
    backwards.setStepLevel (stepPosition (15), 0.0f, true, settings);
    points = backwards.getPoints();
    // Coming down from point 8, the stroke leaves step 0 at point 0, 8 of 16 points along, hence
    // 0.5 and not 15/16.
    EXPECT_NEAR (points[0], 0.5f, 1.0e-6f);
    EXPECT_FLOAT_EQ (points[64], 0.0f);
}

TEST (StepCurve, AnyPositionReadsInsideTheCurve)
{
    StepCurve curve;
    const auto settings = sixteenSteps();
    setLevels (curve, settings, { { 96, -1.0f }, { 64, 0.5f } });

    EXPECT_FLOAT_EQ (curve.getValue (-0.25), curve.getValue (0.75));
    EXPECT_FLOAT_EQ (curve.getValue (1.5), curve.getValue (0.5));
    EXPECT_FLOAT_EQ (curve.getValue (0.75), -1.0f);
    for (double p : { -3.7, -0.25, 0.999999, 1.0, 1.5, 7.25, std::nan ("") })
    {
        const float v = curve.getValue (p);
        EXPECT_TRUE (std::isfinite (v));
        EXPECT_LE (std::abs (v), 1.0f);
    }

    // Starts outside the curve's range, so a call that returns true without writing is noticed.
    float read = 2.0f;
    EXPECT_TRUE (curve.tryGetValue (0.5, read));
    EXPECT_FLOAT_EQ (read, 0.5f);
}

TEST (StepCurve, StoredPointsBeyondTheCurveAreIgnored)
{
    StepCurve curve;
    std::vector<float> many (300, 0.5f);
    curve.setPoints (many.data(), (int) many.size());
    for (float v : curve.getPoints())
        EXPECT_FLOAT_EQ (v, 0.5f);

    const float few[] = { -1.0f, -1.0f };
    // A short list replaces just the leading points; the rest keep their 0.5.
    curve.setPoints (few, 2);
    EXPECT_FLOAT_EQ (curve.getPoints()[1], -1.0f);
    EXPECT_FLOAT_EQ (curve.getPoints()[2], 0.5f);
}
