#include "engine/RunningRMS.h"
#include "AllocationCounter.h"
#include <gtest/gtest.h>
#include <atomic>
#include <random>
#include <thread>

namespace
{
/** Pushes as the audio thread does, with the meter read since: a meter nobody reads keeps nothing. */
void push (RunningRMS& meter, const std::vector<float>& samples)
{
    meter.update();
    meter.push (samples.data(), (int) samples.size());
}

double referenceRms (const std::vector<float>& all, int window)
{
    double sum = 0.0;
    for (size_t i = all.size() - (size_t) window; i < all.size(); ++i)
        sum += juce::jmin (1.0, (double) all[i] * all[i]);
    return std::sqrt (sum / window);
}
} // namespace

TEST (RunningRMS, MatchesReferenceOverSlidingWindow)
{
    RunningRMS meter;
    meter.setWinSize (480);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-0.8f, 0.8f);
    std::vector<float> all;

    for (int block = 0; block < 40; ++block)
    {
        std::vector<float> samples (128);
        for (auto& s : samples)
            s = dist (rng) * (block % 5 == 0 ? 0.1f : 1.0f);
        all.insert (all.end(), samples.begin(), samples.end());
        push (meter, samples);
        meter.update();

        if ((int) all.size() >= 480)
        {
            EXPECT_NEAR (meter.getRMS(), referenceRms (all, 480), 1.0e-9) << block;
            float peak = 0.0f;
            for (size_t i = all.size() - 480; i < all.size(); ++i)
                if (std::abs (all[i]) > std::abs (peak))
                    peak = all[i];
            EXPECT_EQ (meter.getPeak(), peak) << block;
        }
    }
}

TEST (RunningRMS, FullScaleAndLouderCountAsOne)
{
    for (float level : { 1.0f, 2.0f, -3.0f })
    {
        RunningRMS meter;
        meter.setWinSize (256);
        push (meter, std::vector<float> (256, level));
        meter.update();
        EXPECT_DOUBLE_EQ (meter.getRMS(), 1.0) << level;
        EXPECT_EQ (meter.getPeak(), level) << "peaks keep their sign";
    }
}

TEST (RunningRMS, SilenceAfterLoudPassageClearsLevelAndPeak)
{
    RunningRMS meter;
    meter.setWinSize (100);
    push (meter, std::vector<float> (100, 0.9f));
    meter.update();
    push (meter, std::vector<float> (60, 0.0f));
    meter.update();
    EXPECT_GT (meter.getRMS(), 0.5);
    EXPECT_EQ (meter.getPeak(), 0.9f);

    push (meter, std::vector<float> (40, 0.0f));
    meter.update();
    EXPECT_EQ (meter.getRMS(), 0.0);
    EXPECT_EQ (meter.getPeak(), 0.0f);
}

TEST (RunningRMS, MoreThanAWindowInOneUpdateUsesOnlyTheNewest)
{
    RunningRMS meter;
    meter.setWinSize (100);
    push (meter, std::vector<float> (100, 1.0f));
    meter.update();

    std::vector<float> burst (150, 1.0f);
    std::fill (burst.begin() + 50, burst.end(), 0.5f);
    push (meter, burst);
    meter.update();
    EXPECT_NEAR (meter.getRMS(), 0.5, 1.0e-12);
    EXPECT_EQ (meter.getPeak(), 0.5f);
}

TEST (RunningRMS, WindowChangeDiscardsPendingAndResets)
{
    RunningRMS meter;
    meter.setWinSize (64);
    push (meter, std::vector<float> (64, 0.5f));
    meter.update();
    meter.setWinSize (64);   // same size: nothing happens
    EXPECT_NEAR (meter.getRMS(), 0.5, 1.0e-12);

    push (meter, std::vector<float> (64, 0.5f));
    meter.setWinSize (RunningRMS::maxPreparedWindow);
    EXPECT_EQ (meter.getRMS(), 0.0);
    meter.update();
    EXPECT_EQ (meter.getRMS(), 0.0);

    // The largest window is measured whole.
    push (meter, std::vector<float> (RunningRMS::maxPreparedWindow - 1, 0.0f));
    push (meter, { 0.25f });
    meter.update();
    EXPECT_NEAR (meter.getRMS(), 0.25 / std::sqrt ((double) RunningRMS::maxPreparedWindow), 1.0e-12);
    EXPECT_EQ (meter.getPeak(), 0.25f);
}

// The peak is searched lazily: from the newest samples while the old peak is in the window, over
// the whole window once it has left. Whatever the sizes of the blocks, it must be the window's
// oldest sample of largest magnitude, and the level the window's exact RMS.
TEST (RunningRMS, MatchesReferenceWhateverTheBlockSizes)
{
    constexpr int window = 480;
    RunningRMS meter;
    meter.setWinSize (window);
    std::mt19937 rng (11);
    std::uniform_int_distribution<int> sizes (0, 6);
    const int blockSizes[] = { 1, 7, 128, window - 1, window, window + 1, 2 * window - 1 };   // the queue holds two windows less one
    std::vector<float> all;
    for (int block = 0; block < 300; ++block)
    {
        const int n = blockSizes[sizes (rng)];
        std::vector<float> samples ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            // Falling bursts, so the peak leaves the window often; repeated values make ties.
            const int t = (int) all.size() + i;
            const float envelope = 1.0f - (float) (t % 997) / 997.0f;
            samples[(size_t) i] = std::round (8.0f * envelope * std::sin (0.37f * (float) t)) / 8.0f;
        }
        all.insert (all.end(), samples.begin(), samples.end());
        push (meter, samples);
        meter.update();
        if ((int) all.size() < window)
            continue;
        ASSERT_NEAR (meter.getRMS(), referenceRms (all, window), 1.0e-9) << block;
        float peak = 0.0f;
        for (size_t i = all.size() - window; i < all.size(); ++i)
            if (std::abs (all[i]) > std::abs (peak))
                peak = all[i];
        ASSERT_EQ (meter.getPeak(), peak) << block << " after a block of " << n;
    }
}

// The audio thread pushes blocks of every size while a meter reads as fast as it can: the writer
// neither allocates nor takes a lock, and the reader sees only windows the stream had. The
// stream holds 0.5 and -0.25 in turns of four windows, so a reading whose peak is -0.25 is a
// window of -0.25 alone, and a reading can never be louder than 0.5.
TEST (RunningRMS, AWriterThatNeverWaitsBesideAReaderThatReadsAllTheTime)
{
    constexpr int window = 4800;
    RunningRMS meter;
    meter.setWinSize (window);
    meter.update();
    const auto sampleAt = [] (juce::int64 t) { return (t / (4 * window)) % 2 == 0 ? 0.5f : -0.25f; };
    const int sizes[] = { 1, 31, 32, 33, 256, 1000, 4096 };
    constexpr int blocks = 4000;

    std::atomic<bool> done { false };
    // What the writer had pushed when the reader last began a read. A meter nobody reads for
    // a ring's worth of samples stops being fed, by design: a host's meters read every frame, so
    // the writer here never runs more than half a ring ahead, however the threads are scheduled.
    std::atomic<juce::int64> pushed { 0 }, seenByReader { 0 };
    std::size_t heapOrLocks = 0;
    std::thread audio ([&] {
        std::vector<float> block (4096);
        ScopedAllocationCounter counter;
        juce::int64 written = 0;
        for (int b = 0; b < blocks; ++b)
        {
            const int n = sizes[b % 7];
            while (written - seenByReader.load() > 32768)
                std::this_thread::yield();
            for (int i = 0; i < n; ++i)
                block[(size_t) i] = sampleAt (written + i);
            meter.push (block.data(), n);
            written += n;
            pushed = written;
        }
        heapOrLocks = counter.getCount();
        done = true;
    });

    int reads = 0, louder = 0, mixedQuiet = 0, strangePeaks = 0;
    while (! done.load())
    {
        seenByReader = pushed.load();
        meter.update();
        const double rms = meter.getRMS();
        const float peak = meter.getPeak();
        louder += rms > 0.5 + 1.0e-9 ? 1 : 0;
        strangePeaks += (peak == 0.0f || peak == 0.5f || peak == -0.25f) ? 0 : 1;
        mixedQuiet += (peak == -0.25f && std::abs (rms - 0.25) > 1.0e-9) ? 1 : 0;
        ++reads;
    }
    audio.join();
    EXPECT_EQ (heapOrLocks, 0u);
    EXPECT_GT (reads, 0);
    EXPECT_EQ (louder, 0);
    EXPECT_EQ (strangePeaks, 0);
    EXPECT_EQ (mixedQuiet, 0);

    // Once the writer is done, the level is the last window's exactly.
    juce::int64 total = 0;
    for (int b = 0; b < blocks; ++b)
        total += sizes[b % 7];
    std::vector<float> last;
    for (juce::int64 t = total - window; t < total; ++t)
        last.push_back (sampleAt (t));
    meter.update();
    EXPECT_NEAR (meter.getRMS(), referenceRms (last, window), 1.0e-9);
    float peak = 0.0f;
    for (float x : last)
        if (std::abs (x) > std::abs (peak))
            peak = x;
    EXPECT_EQ (meter.getPeak(), peak);
}
