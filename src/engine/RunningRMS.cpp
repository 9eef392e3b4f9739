#include "engine/RunningRMS.h"

namespace
{
constexpr juce::int64 chunkMask (juce::int64 chunk, int numChunks) noexcept { return chunk & (numChunks - 1); }
}

RunningRMS::RunningRMS (int)
    : ring (std::make_unique<Ring>())
{
    setWinSize (1024);
}

bool RunningRMS::setWinSize (int newWinSize)
{
    newWinSize = juce::jlimit (1, maxWindow, newWinSize);
    if (newWinSize == winSize.load (std::memory_order_relaxed))
        return true;

    // The audio thread sets the window when the rate changes: it must not wait for a meter.
    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked())
        return false;

    winSize.store (newWinSize, std::memory_order_relaxed);
    validFrom.store (written.load (std::memory_order_acquire), std::memory_order_release);
    rms = 0.0;
    peak = 0.0f;
    return true;
}

void RunningRMS::push (const float* block, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (! reads.open (numSamples, ringSize))
    {
        // Nobody reads: keep nothing, and let a returning reader start from silence rather
        // than from what played before it went.
        if (feeding)
            validFrom.store (position, std::memory_order_release);
        feeding = false;
        return;
    }
    if (! feeding)
    {
        validFrom.store (position, std::memory_order_release);
        runSum = 0.0;
        runPeak = 0.0f;
        feeding = true;
    }

    // A reader that saw the announcement after reading a slot knows the slot may be new.
    const juce::int64 end = position + numSamples;
    begun.store (end, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    auto& r = *ring;
    int i = 0;
    while (i < numSamples)
    {
        const int offset = (int) (position & (chunkLength - 1));
        const int run = juce::jmin (numSamples - i, chunkLength - offset);
        const int slot = (int) (position & (ringSize - 1));
        const float* in = block + i;
        // Four sums, so the additions do not wait on each other; the peak is searched only in
        // the runs that hold a louder sample.
        double sums[4] = {};
        float most = 0.0f;
        for (int k = 0; k < run; ++k)
        {
            const float x = in[k];
            r.samples[(size_t) (slot + k)].store (x, std::memory_order_relaxed);
            sums[k & 3] += juce::jmin (1.0, (double) x * (double) x);
            most = juce::jmax (most, std::abs (x));
        }
        float loudest = runPeak;
        if (most > std::abs (runPeak))
            for (int k = 0; k < run; ++k)
                if (std::abs (in[k]) == most)
                {
                    loudest = in[k];
                    break;
                }
        const double sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
        runSum += sum;
        runPeak = loudest;
        position += run;
        i += run;
        if (offset + run == chunkLength)
        {
            const auto c = (size_t) chunkMask (position / chunkLength - 1, numChunks);
            r.chunkSums[c].store (runSum, std::memory_order_relaxed);
            r.chunkPeaks[c].store (runPeak, std::memory_order_relaxed);
            runSum = 0.0;
            runPeak = 0.0f;
        }
    }
    written.store (end, std::memory_order_release);
}

void RunningRMS::measure (juce::int64 from, juce::int64 to, double& sum, float& peakSample) const noexcept
{
    const auto& r = *ring;
    float most = -1.0f;
    const auto take = [&] (float value) {
        if (std::abs (value) > most)
        {
            most = std::abs (value);
            peakSample = value;
        }
    };
    const auto scan = [&] (juce::int64 a, juce::int64 b) {
        for (juce::int64 p = a; p < b; ++p)
        {
            const float x = r.samples[(size_t) (p & (ringSize - 1))].load (std::memory_order_relaxed);
            sum += juce::jmin (1.0, (double) x * (double) x);
            take (x);
        }
    };

    sum = 0.0;
    peakSample = 0.0f;
    // Whole runs in the middle come from the writer's figures; only the ends are sample by sample.
    const juce::int64 firstWhole = juce::jmin (to, (from + chunkLength - 1) / chunkLength * chunkLength);
    const juce::int64 lastWhole = juce::jmax (firstWhole, to / chunkLength * chunkLength);
    scan (from, firstWhole);
    for (juce::int64 c = firstWhole / chunkLength; c < lastWhole / chunkLength; ++c)
    {
        const auto slot = (size_t) chunkMask (c, numChunks);
        sum += r.chunkSums[slot].load (std::memory_order_relaxed);
        take (r.chunkPeaks[slot].load (std::memory_order_relaxed));
    }
    scan (lastWhole, to);
}

void RunningRMS::update()
{
    reads.markRead();
    const juce::ScopedLock sl (lock);
    const int window = winSize.load (std::memory_order_relaxed);

    // A reader held up for longer than the ring's slack would read samples the writer has
    // replaced: it reads again, and after a few tries keeps the level it had.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        const juce::int64 to = written.load (std::memory_order_acquire);
        const juce::int64 from = juce::jlimit (to - window, to, validFrom.load (std::memory_order_acquire));
        if (to == lastRead.load (std::memory_order_relaxed) && from == lastFrom)
            return;

        double sum = 0.0;
        float loudest = 0.0f;
        measure (from, to, sum, loudest);
        std::atomic_thread_fence (std::memory_order_acquire);
        if (begun.load (std::memory_order_relaxed) - ringSize > from)
            continue;

        lastRead.store (to, std::memory_order_relaxed);
        lastFrom = from;
        rms = std::sqrt (juce::jlimit (0.0, (double) window, sum) / window);
        peak = loudest;
        return;
    }
}

int RunningRMS::getNumPending() const noexcept
{
    return (int) (written.load (std::memory_order_acquire) - lastRead.load (std::memory_order_relaxed));
}
