// A loop made with "Add New Loop" holds one silent bar to stack onto; a take on it is recorded
// whole, as on a new loop, and stacking onto its silence keeps the bar.
#include "LooperRig.h"
#include "PlayerRig.h"
#include <gtest/gtest.h>

using namespace looper_testing;

namespace
{
/** Noise by host sample: each recorded sample says when it was played. */
float playedAt (int, juce::int64 t) { return 0.5f * testing_helpers::noise (t); }
}   // namespace

TEST (LooperAddedLoop, ATakeHoldsEveryBarAndStackingKeepsTheBar)
{
    struct Case
    {
        int command;   // the window's switch for the selected loop
        int bars;      // bars played between its two presses
        int length;    // the loop's length afterwards
    };
    for (const auto& c : { Case { VarnockProcessor::recCurrentLoopParam, 2, 2 * bar }, Case { VarnockProcessor::recCurrentLoopParam, 3, 3 * bar },
                           Case { VarnockProcessor::stackCurrentLoopParam, 2, bar } })
    {
        Looper l;
        l.recordTones (1);
        l.press (VarnockProcessor::addNewLoopParam);
        l.settle();
        ASSERT_EQ (l.looper.players.size(), 3);
        auto& added = l.player (2);
        ASSERT_EQ (added.getClipLength(), bar);

        // The switch as the window flips it, on the message thread between two blocks.
        auto* selected = l.looper.getMidiParam (c.command);
        ASSERT_NE (selected, nullptr);
        selected->updateValue (1.0f, true, 0.0);
        l.settle();
        const auto first = l.h.samplesProcessed;
        l.run (c.bars * bar, playedAt);
        selected->updateValue (0.0f, true, 0.0);
        l.settle();
        l.run (bar / 2, playedAt);
        l.settle();
        for (int i = 0; i < 40 && added.recordBuffer.getCapacity() > 0; ++i)
        {
            l.run (bar / 8);
            l.settle();
        }

        ASSERT_EQ (added.getClipLength(), c.length) << c.command << ", " << c.bars << " bars";
        const auto& loop = added.clip->buffer;
        if (c.command == VarnockProcessor::recCurrentLoopParam)
        {
            // Every bar of the take, away from its faded ends, holds what was playedAt at its place.
            for (auto t = first + bar / 8; t < first + c.bars * bar - bar / 8; ++t)
                ASSERT_EQ (loop.getSample (0, (int) (t % c.length)), playedAt (0, t)) << c.bars << " bars, playedAt at " << t - first;
        }
        else
        {
            EXPECT_GT (loop.getMagnitude (0, 0, bar), 0.4f) << "what was stacked onto the bar";
        }
    }
}
