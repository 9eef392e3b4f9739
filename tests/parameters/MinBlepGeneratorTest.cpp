/*
 * Checks the residual table that MinBlepGenerator shares between instances and the list of steps
 * waiting to be rendered. Generators built on eight threads at once must each expose in stepTable
 * the same samples that the static getResidual returns. The later tests check that table's length
 * and decay, then how addBlep fills pending and which rate it stores.
 */
#include <gtest/gtest.h>

#include "parameters/minBlepGenerator.h"

#include <thread>
#include <vector>

TEST (MinBlepGenerator, ConcurrentFirstConstructionsShareOneResidual)
{
    // The residual is built on first construction; generators appear on several threads at once.
    constexpr int numThreads = 8;
    std::vector<std::vector<float>> copies (numThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&copies, t] {
            MinBlepGenerator generator;
            const auto* data = generator.stepTable.getReadPointer (0);
            // Each thread writes to its own preallocated element, so the outer vector needs no
            // lock. The samples are copied because the generator dies with the lambda.
            copies[(size_t) t].assign (data, data + generator.stepTable.getNumSamples());
        });
    for (auto& thread : threads)
        thread.join();

    const auto& residual = MinBlepGenerator::getResidual();
    ASSERT_EQ (residual.size(), (size_t) MinBlepGenerator::residualLength);
    for (const auto& copy : copies)
        EXPECT_EQ (copy, residual);
}

TEST (MinBlepGenerator, ResidualFallsFromOneToNearZero)
{
    MinBlepGenerator generator;
    const auto& residual = MinBlepGenerator::getResidual();

    ASSERT_EQ (residual.size(), 161u);
    EXPECT_NEAR (residual.front(), 1.0f, 1.0e-4f);
    EXPECT_LT (std::abs (residual.back()), 0.01f);

    // Minimum phase puts the whole transition early: the tail has settled near 0.
    float tail = 0.0f;
    for (size_t i = 120; i < residual.size(); ++i)
        tail = std::max (tail, std::abs (residual[i]));
    EXPECT_LT (tail, 0.05f);

    for (float v : residual)
        EXPECT_TRUE (std::isfinite (v));

    MinBlepGenerator second;
    // Comparing addresses shows that building a second generator neither rebuilt nor moved the
    // table.
    EXPECT_EQ (&MinBlepGenerator::getResidual(), &residual);
    EXPECT_EQ (second.stepTable.getNumSamples(), 161);
    EXPECT_EQ (second.stepTable.getNumChannels(), 1);
}

TEST (MinBlepGenerator, PendingListHoldsElevenStepsWithTheGeneratorsRate)
{
    MinBlepGenerator generator;
    for (int i = 0; i < 10; ++i)
        generator.addBlep ({ (float) -i, 123.0f, 1.0f });
    ASSERT_EQ (generator.pending.size(), 10);

    generator.addBlep ({ -10.0f, 0.0f, 2.0f });
    EXPECT_EQ (generator.pending.size(), 11);

    // Eleven entries are the limit, so this twelfth step is dropped and does not push out an older
    // one: index 10 still has magnitude 2.
    generator.addBlep ({ -11.0f, 0.0f, 3.0f });
    EXPECT_EQ (generator.pending.size(), 11);

    // The rate field is always overSampling * bandwidth, whatever the caller passed.
    EXPECT_FLOAT_EQ (generator.pending[0].rate, 4.0f);
    EXPECT_FLOAT_EQ (generator.pending[10].magnitude, 2.0f);
}
