#include "engine/UnitSteps.h"
#include <gtest/gtest.h>

#include <random>

namespace unit_steps_test
{
void expectSameWalk (double lower, double upper, int room, double start)
{
    double expectedP = start, p = start;
    int expectedNum = 0, num = -1;
    const bool expectedLeaves = walkUnitStepsOneByOne (lower, upper, room, expectedP, expectedNum);
    const bool leaves = walkUnitSteps (lower, upper, room, p, num);
    EXPECT_EQ (leaves, expectedLeaves) << start << " in [" << lower << ", " << upper << ") room " << room;
    EXPECT_EQ (num, expectedNum) << start << " room " << room;
    EXPECT_EQ (p, expectedP) << start << " room " << room;   // to the bit
}

// A loop player at unit rate finds where its block leaves the loop without walking it; the
// position must come out to the bit as the walk would leave it, wherever rounding could differ.
TEST (UnitSteps, EndsWhereTheStepByStepWalkEnds)
{
    const double full = 1.0 + std::ldexp (1.0, -52);   // a mantissa rounding can cut
    struct Case { double lower, upper; int room; double start; };
    const Case cases[] = {
        { 0.0, 96000.0, 256, 1000.25 },               // inside: no leave
        { 0.0, 96000.0, 256, 95900.5 },               // leaves part way
        { 0.0, 96000.0, 256, 95999.0 },               // the first step lands on the end
        { 0.0, 96000.0, 256, 95743.0 },               // the last step lands on the end
        { 0.0, 96000.0, 256, 95742.0 },               // ends one short of it
        { 0.0, 4096.0, 256, 2047.0 * full },          // crosses a binade below the end
        { 0.0, 2100.0, 256, 2000.0 + 1.0 / 3.0 },     // crosses a binade and leaves beyond it
        { 0.0, 96000.0, 256, 0.3 },                   // below 1: steps round
        { 0.0, 96000.0, 256, full },
        { 5000.0, 9000.0, 256, 10.5 },                // before the loop: the first step leaves
        { 5000.0, 9000.0, 256, 4999.5 },              // one step into the loop
        { 0.0, 96000.0, 1, 95998.75 },
        { 0.0, 96000.0, 0, 100.0 },
        { 0.0, 1.0e9, 4096, std::ldexp (1.0, 30) - 10.0 / 3.0 },
    };
    for (const auto& c : cases)
        expectSameWalk (c.lower, c.upper, c.room, c.start);

    std::mt19937 random (7);
    std::uniform_real_distribution<double> position (0.0, 200000.0);
    std::uniform_int_distribution<int> room (1, 2048);
    for (int i = 0; i < 5000; ++i)
    {
        const double a = position (random), b = position (random);
        expectSameWalk (std::min (a, b), std::max (a, b), room (random), position (random));
    }
}
}   // namespace unit_steps_test
