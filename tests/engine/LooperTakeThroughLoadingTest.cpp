// A take keeps the clock's time through blocks in which its player does not play (its clip or
// its state loading): a block it missed would pull all it recorded afterwards a block early
// against the bars.
#include "LooperRig.h"
#include "PlayerRig.h"
#include <gtest/gtest.h>

using namespace looper_testing;

namespace
{
/** Noise by host sample: each recorded sample says when it was played. */
float noiseAt (int, juce::int64 t) { return 0.5f * testing_helpers::noise (t); }
}   // namespace

TEST (LooperTakeThroughLoading, EveryBarOfTheTakeLiesWhereItWasPlayed)
{
    for (const int block : { 64, 256, 1024 })
    {
        Looper l (48000.0, block);
        const auto first = l.h.samplesProcessed;
        l.press (VarnockProcessor::recNewLoopParam);
        ASSERT_EQ (l.looper.players.size(), 2);
        auto& player = l.player (1);
        l.run (bar + bar / 3, noiseAt);

        // Three blocks in the second bar in which the player's clip counts as loading.
        player.clip->isLoading = true;
        l.run (3 * block, noiseAt);
        player.clip->isLoading = false;
        l.run (bar - bar / 3, noiseAt);

        l.press (VarnockProcessor::recNewLoopParam);
        l.run (bar / 2, noiseAt);
        l.settle();
        for (int i = 0; i < 40 && player.recordBuffer.getCapacity() > 0; ++i)
        {
            l.run (bar / 8);
            l.settle();
        }

        ASSERT_EQ (player.getClipLength(), 2 * bar) << block;
        const auto& loop = player.clip->buffer;
        for (auto t = first + bar / 8; t < first + 2 * bar - bar / 8; ++t)
            ASSERT_EQ (loop.getSample (0, (int) (t % (2 * bar))), noiseAt (0, t)) << "blocks of " << block << ", played at " << t - first;
    }
}
