#include "engine/RunningRMS.h"

RunningRMS::RunningRMS (int)
    : queue (new LockFreeQueue())
{
    // Sized once for the largest window, so later window changes (a new sample
    // rate, a compressor's time constant) never allocate on the audio thread.
    samples.reserve ((size_t) ringSize);
    squares.reserve ((size_t) ringSize);
    peakQueue.resize ((size_t) ringSize);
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
    if ((int) peakQueue.size() < ring)
        peakQueue.resize ((size_t) ring);

    queue->setTotalSize (ring);
    rms = 0.0;
    peak = 0.0f;
    peakFront = peakCount = 0;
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
        peakFront = peakCount = 0;
        writeIndex = (writeIndex + n - winSize) % ring;
        fold (winSize, true);
    }
    else
    {
        fold (n, false);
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

    // A meter folds every sample its strip plays, on the message thread: the ring's indices
    // wrap by a compare, not a division.
    const auto wrap = [ring] (int i) noexcept { return i >= ring ? i - ring : i; };
    for (int k = 0; k < numToFold; ++k)
    {
        const int i = writeIndex;
        const float x = data[i];
        const double s = juce::jmin (1.0, (double) x * (double) x);

        if (! refilling)
            sumOfSquares -= squared[wrap (i + half)];
        sumOfSquares += s;
        squared[i] = s;

        pushPeakCandidate (i, std::abs (x));
        writeIndex = wrap (i + 1);
    }
}

void RunningRMS::pushPeakCandidate (int position, float magnitude) noexcept
{
    const int capacity = (int) peakQueue.size();
    const float* data = samples.data();
    int* queued = peakQueue.data();
    // Every index here lies below twice the length it wraps at.
    const auto wrap = [] (int i, int length) noexcept { return i >= length ? i - length : i; };

    while (peakCount > 0)
    {
        const int back = queued[wrap (peakFront + peakCount - 1, capacity)];
        if (std::abs (data[back]) >= magnitude)
            break;
        --peakCount;
    }

    queued[wrap (peakFront + peakCount, capacity)] = position;
    ++peakCount;

    // The ring holds two windows, so a candidate's age is unambiguous.
    const int ring = (int) samples.size();
    while (peakCount > 0 && wrap (position - queued[peakFront] + ring, ring) >= winSize)
    {
        peakFront = wrap (peakFront + 1, capacity);
        --peakCount;
    }

    peakIndex = queued[peakFront];
}
