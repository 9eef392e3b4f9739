#include "effects/dynamics/SlidingRMS.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
/** A repeatable signal with a few samples over full scale, so the clipped squares count too. */
float sampleAt (int i) { return 1.3f * std::sin (0.37f * (float) i) * std::sin (0.011f * (float) i + 0.5f); }

TEST (SlidingRMS, BlocksGiveWhatSampleBySampleGivesAndLeaveTheSameWindow)
{
    // Short windows are summed per block; long ones, and blocks over the prepared size, go sample
    // by sample. Blocks shorter than the window keep part of the old window.
    struct Case
    {
        int window, maxBlock;
        std::vector<int> blocks;
    };
    const std::vector<Case> cases = { { 1, 64, { 64, 1, 7 } }, { 4, 256, { 256, 3, 1, 256, 2 } }, { 19, 64, { 5, 64, 18, 1, 64 } }, { 32, 64, { 64, 31, 33 } }, { 40, 64, { 64, 3 } }, { 4, 8, { 8, 9, 64 } } };
    for (const auto& c : cases)
        for (const bool peaks : { false, true })
        {
            SlidingRMS byBlock, bySample;
            byBlock.prepare (c.window, c.maxBlock);
            bySample.prepare (c.window);
            byBlock.setWindow (c.window);
            bySample.setWindow (c.window);
            int at = 0;
            for (int round = 0; round < 3; ++round)
                for (const int n : c.blocks)
                {
                    std::vector<float> x ((size_t) n), got ((size_t) n);
                    for (int i = 0; i < n; ++i)
                        x[(size_t) i] = sampleAt (at + i);
                    byBlock.pushBlock (x.data(), got.data(), n, peaks);
                    for (int i = 0; i < n; ++i)
                    {
                        bySample.push (x[(size_t) i]);
                        const float want = peaks ? std::abs (bySample.getPeak()) : bySample.getRMS();
                        ASSERT_NEAR (got[(size_t) i], want, 1.0e-6f * (1.0f + want))
                            << "window " << c.window << ", peaks " << peaks << ", sample " << at + i;
                    }
                    at += n;
                    // What is left behind is the same window either way.
                    ASSERT_NEAR (byBlock.getRMS(), bySample.getRMS(), 1.0e-6f) << "window " << c.window << " after sample " << at;
                    ASSERT_EQ (byBlock.getPeak(), bySample.getPeak()) << "window " << c.window << " after sample " << at;
                }
        }
}
}   // namespace
