#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "../ProductHarness.h"
#include "PlayerRig.h"
#include <gtest/gtest.h>

using testing_helpers::ProductHarness;

namespace
{
constexpr int maxBlock = 4096;
constexpr double bpm = 120.0;

/** A product under a host whose block size is drawn at random for every call. */
struct RandomBlockHost
{
    RandomBlockHost (double rate, int numerator, int denominator, int seed)
        : h (rate, maxBlock), random (seed)
    {
        h.host.bpm = bpm;
        h.host.numerator = numerator;
        h.host.denominator = denominator;
        bar = (int) std::floor (rate * 60.0 / bpm * numerator * 4.0 / denominator);
    }

    VarnockProcessor& looper() { return dynamic_cast<VarnockProcessor&> (h.get()); }

    /** A press of a looper command between two blocks, as a host's automation gives it. */
    void press (int index)
    {
        auto& p = *looper().getParameters()[index];
        p.setValueNotifyingHost (1.0f);
        p.setValueNotifyingHost (0.0f);
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i)
        {
            DeferredNotifier::flushPending();
            for (int p = 0; p < looper().players.size(); ++p)
                looper().players[p]->recordHelper->waitForThreadToExit (5000);
            testing_helpers::runPostedMessages();
        }
    }

    /** Runs blocks of random sizes until `samples` more have passed, the last one cut short so
        the run ends exactly there; keeps channel 0 of the output when asked. */
    void run (juce::int64 samples, const ProductHarness::Signal& input, std::vector<float>* out = nullptr)
    {
        const auto end = h.samplesProcessed + samples;
        while (h.samplesProcessed < end)
        {
            const int n = (int) juce::jmin ((juce::int64) random.nextInt ({ 1, maxBlock + 1 }), end - h.samplesProcessed);
            auto& block = h.processBlockOfSize (n, input);
            if (out != nullptr)
                out->insert (out->end(), block.getReadPointer (0), block.getReadPointer (0) + n);
        }
    }

    ProductHarness h;
    juce::Random random;
    int bar = 0;
};

/** The input: noise by host sample, so each recorded sample says when it was played. */
float played (int, juce::int64 t) { return 0.5f * testing_helpers::noise (t); }
}   // namespace

// A take asked for two bars is two bars at any block size, and its loop replays every sample
// at the place in the bars where it was played: the host's bars, or with "Sync to DAW" off the
// product's own clock.
TEST (LooperTakeBars, TakesAreWholeBarsAndLandOnTheBarsAtAnyBlockSize)
{
    struct Signature
    {
        int numerator, denominator;
    };
    int seed = 54;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (auto sig : { Signature { 3, 4 }, Signature { 4, 4 }, Signature { 7, 8 } })
            for (bool syncToHost : { true, false })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (sig.numerator) + "/" + juce::String (sig.denominator)
                              + (syncToHost ? ", synced" : ", own clock") + ", seed " + juce::String (seed));
                RandomBlockHost host (rate, sig.numerator, sig.denominator, seed++);
                const int bar = host.bar;
                const int lead = bar / 16;

                // The first block takes the host's tempo and signature; without sync the
                // product's clock runs on by itself from where that block ended, so its bars
                // stay the host's.
                host.run (1, played);
                if (! syncToHost)
                {
                    auto& sync = *host.looper().getParameters()[VarnockProcessor::masterSyncParam];
                    sync.setValueNotifyingHost (0.0f);
                    host.settle();
                }

                host.run (host.random.nextInt (bar), played);
                host.press (VarnockProcessor::recNewLoopParam);
                ASSERT_EQ (host.looper().players.size(), 2);
                auto& player = *host.looper().players[1];
                ASSERT_TRUE (player.isRecording.load());
                const auto takeStart = host.h.samplesProcessed;

                // Asked to end somewhere after a bar and a sixteenth: the take closes a
                // sixteenth past its second bar.
                const int askedAt = bar + lead + 1 + host.random.nextInt (bar - 2);
                host.run (askedAt, played);
                host.press (VarnockProcessor::recNewLoopParam);
                ASSERT_EQ (host.looper().players.size(), 2) << "a press during a take adds no loop";
                host.run (2 * bar + lead - askedAt + maxBlock, played);
                host.settle();
                ASSERT_FALSE (player.isRecording.load());
                ASSERT_EQ (player.getClipLength(), 2 * bar) << "exactly two bars";
                EXPECT_EQ (player.recordStartOffset.load(), (int) (takeStart % bar));

                // The loop plays from the next block on; away from the seam, where take and
                // overhang overlap, every sample is the one played two bars (or four) earlier.
                // (A player made by the press fades its input strip in over its first tenth
                // of a second, which the take's start keeps: that stretch is left out too.)
                const int seam = juce::jmax (lead, (int) (0.15 * rate)) + 2;
                std::vector<float> out;
                const auto from = host.h.samplesProcessed;
                host.run (5 * bar, ProductHarness::silence, &out);
                const int N = 2 * bar;
                int compared = 0, worstAt = -1;
                float worst = 0.0f;
                for (size_t i = (size_t) maxBlock; i < out.size(); ++i)
                {
                    const auto t = from + (juce::int64) i;
                    const auto intoLoop = (t - takeStart) % N;
                    if (intoLoop < seam)
                        continue;
                    const float expected = played (0, takeStart + intoLoop);
                    const float error = std::abs (out[i] - expected);
                    if (error > worst)
                    {
                        worst = error;
                        worstAt = (int) i;
                    }
                    ++compared;
                }
                EXPECT_GT (compared, 4 * bar);
                EXPECT_LT (worst, 1.0e-3f) << "at output sample " << worstAt << " of the loop, "
                                            << (from + worstAt - takeStart) % N << " into it";
            }
}
