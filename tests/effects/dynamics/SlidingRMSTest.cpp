#include "effects/dynamics/SlidingRMS.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>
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
TEST (SlidingRMS, EveryRegisterWidthGivesTheSameBitsAsFour)
{
    // Windows 1..32 over blocks of every length to 67, each width against four lanes, with a
    // history carried from block to block so that the window's old samples count too.
    const auto bitsOf = [] (float x) { std::uint32_t b; std::memcpy (&b, &x, sizeof (b)); return b; };
    for (int width : { 8, 16 })
    {
        if (! SlidingRMS::canRunWidth (width))
            continue;
        for (int window : { 1, 2, 4, 5, 19, 32 })
            for (const bool peaks : { false, true })
            {
                SlidingRMS four, wide;
                for (auto* s : { &four, &wide })
                {
                    s->prepare (window, 67);
                    s->setWindow (window);
                }
                int at = 0;
                for (int n = 0; n <= 67; ++n)
                {
                    std::vector<float> x ((size_t) n), want ((size_t) n + 1, -1.0f), got ((size_t) n + 1, -1.0f);
                    for (int i = 0; i < n; ++i)
                        x[(size_t) i] = sampleAt (at + i);
                    four.pushBlock (x.data(), want.data(), n, peaks, 4);
                    wide.pushBlock (x.data(), got.data(), n, peaks, width);
                    for (int i = 0; i <= n; ++i)
                        ASSERT_EQ (bitsOf (got[(size_t) i]), bitsOf (want[(size_t) i]))
                            << "width " << width << " window " << window << " peaks " << peaks << " n " << n << " sample " << i;
                    at += n;
                }
            }
    }
    for (int width : { 2, 8, 16, 32 })
        if (! SlidingRMS::canRunWidth (width))
        {
            SlidingRMS s;
            s.prepare (4, 16);
            s.setWindow (4);
            std::vector<float> x (16, 0.5f), got (16, -1.0f);
            s.pushBlock (x.data(), got.data(), 16, false, width);
            EXPECT_EQ (got[0], -1.0f) << width;
        }
}
}   // namespace
