#include "engine/RunningRMS.h"

RunningRMS::RunningRMS (int)
    : queue (new LockFreeQueue())
{
    // Sized once for the largest window, so later window changes (a new sample
    // rate, a compressor's time constant) never allocate on the audio thread.
    samples.reserve ((size_t) ringSize);
    squares.reserve ((size_t) ringSize);
    queue->setTotalSize (ringSize);
    setWinSize (1024);
}

bool RunningRMS::setWinSize (int newWinSize)
{
    newWinSize = juce::jmax (1, newWinSize);
    if (newWinSize == winSize)
        return true;

    // The audio thread sets the window when the rate changes: it must not wait for a meter.
    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked())
        return false;

    writeIndex = (writeIndex % 2 == 0) ? 0 : newWinSize;
    winSize = newWinSize;
    sumOfSquares = 0.0;

    const int ring = 2 * winSize;
    samples.assign ((size_t) ring, 0.0f);
    squares.assign ((size_t) ring, 0.0);

    queue->setTotalSize (ring);
    rms = 0.0;
    peak = 0.0f;
    peakIndex = -1;
    return true;
}

void RunningRMS::push (const float* block, int numSamples) noexcept
{
    if (reads.open (numSamples, ringSize))
        queue->writeTo (block, numSamples);
}

void RunningRMS::update()
{
    reads.markRead();
    const juce::ScopedLock sl (lock);
    const int ring = (int) samples.size();
    const int n = queue->readToArray (samples.data(), ring, writeIndex);
    if (n == 0)
        return;

    if (n > winSize)
    {
        // The older window is gone entirely: rebuild from the newest samples alone.
        sumOfSquares = 0.0;
        rms = 0.0;
        peakIndex = -1;
        writeIndex = (writeIndex + n - winSize) % ring;
        fold (winSize, true);
        findPeak (winSize);
    }
    else
    {
        fold (n, false);
        findPeak (n);
    }

    sumOfSquares = juce::jlimit (0.0, (double) winSize, sumOfSquares);
    rms = std::sqrt (sumOfSquares / winSize);
    // Read by meters without the lock, like the RMS: the window's ring may be resized under them.
    peak = juce::isPositiveAndBelow (peakIndex, ring) ? samples[(size_t) peakIndex] : 0.0f;
}

void RunningRMS::fold (int numToFold, bool refilling) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const int ring = (int) samples.size();
    const int half = ring / 2;
    const float* data = samples.data();
    double* squared = squares.data();

    // A meter folds every sample its strip plays, on the message thread: the ring is walked in
    // runs that do not wrap, so the loop over a run has no index arithmetic but the step.
    while (numToFold > 0)
    {
        const int start = writeIndex;
        const int run = juce::jmin (numToFold, ring - start);
        const int leaving = start + half < ring ? start + half : start + half - ring;
        const int leavingRun = juce::jmin (run, ring - leaving);
        double sum = 0.0;
        for (int k = 0; k < run; ++k)
        {
            const double x = (double) data[start + k];
            const double s = juce::jmin (1.0, x * x);
            squared[start + k] = s;
            sum += s;
        }
        if (! refilling)
        {
            // The squares that leave the window lie half the ring ahead, in at most two runs.
            for (int k = 0; k < leavingRun; ++k)
                sum -= squared[leaving + k];
            for (int k = leavingRun; k < run; ++k)
                sum -= squared[k - leavingRun];
        }
        sumOfSquares += sum;
        writeIndex = start + run == ring ? 0 : start + run;
        numToFold -= run;
    }
}

int RunningRMS::loudestOf (int start, int count) const noexcept
{
    const int ring = (int) samples.size();
    const float* data = samples.data();
    int loudest = -1;
    float most = -1.0f;
    while (count > 0)
    {
        const int run = juce::jmin (count, ring - start);
        for (int i = start; i < start + run; ++i)
            if (std::abs (data[i]) > most)
            {
                most = std::abs (data[i]);
                loudest = i;
            }
        count -= run;
        start = 0;
    }
    return loudest;
}

void RunningRMS::findPeak (int numNew) noexcept
{
    // The peak is found again only from the newest samples, unless the old one has left the
    // window: then the whole window is searched, at most once a window's worth of samples.
    const int ring = (int) samples.size();
    const int newest = loudestOf ((writeIndex - numNew + ring) % ring, numNew);
    const bool oldInWindow = juce::isPositiveAndBelow (peakIndex, ring)
                             && (writeIndex - 1 - peakIndex + 2 * ring) % ring < winSize;
    if (oldInWindow)
    {
        // The older of two equal magnitudes stays the peak.
        if (std::abs (samples[(size_t) newest]) > std::abs (samples[(size_t) peakIndex]))
            peakIndex = newest;
        return;
    }
    peakIndex = loudestOf ((writeIndex - winSize + ring) % ring, winSize);
}
