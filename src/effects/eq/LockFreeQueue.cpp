/*
 * Moves blocks of floats through a fixed ring: the AbstractFifo keeps the positions and hands out
 * up to two index ranges, the second for the part that wraps, while the vector holds the values.
 * Each side copies first and reports its count afterwards.
 */
#include "effects/eq/LockFreeQueue.h"

LockFreeQueue::LockFreeQueue()
    : samples ((size_t) defaultCapacity, 0.0f)
{
}

void LockFreeQueue::writeTo (const float* source, int numSamples) noexcept
{
    const int capacity = fifo.getTotalSize();
    const int count = numSamples < capacity ? numSamples : capacity - 1;
    // One slot stays free: at capacity 1000 with 990 unread, a write of 20 stores its first 9
    // values and drops the other 11.
    const int toStore = juce::jmin (fifo.getFreeSpace(), count);
    if (toStore <= 0)
        return;

    int start1, size1, start2, size2;
    fifo.prepareToWrite (toStore, start1, size1, start2, size2);
    std::copy (source, source + size1, samples.data() + start1);
    std::copy (source + size1, source + size1 + size2, samples.data() + start2);
    // Only now may the reader see the values, so this has to follow both copies.
    fifo.finishedWrite (size1 + size2);
}

void LockFreeQueue::readFrom (float* destination, int maxSamples) noexcept
{
    const int n = juce::jmin (fifo.getNumReady(), maxSamples);
    if (n <= 0)
        return;

    int start1, size1, start2, size2;
    fifo.prepareToRead (n, start1, size1, start2, size2);
    std::copy (samples.data() + start1, samples.data() + start1 + size1, destination);
    std::copy (samples.data() + start2, samples.data() + start2 + size2, destination + size1);
    // Gives the slots back to the writer, which could overwrite them if this came before the
    // copies.
    fifo.finishedRead (size1 + size2);
}

int LockFreeQueue::readToArray (float* ring, int ringSize, int startIndex) noexcept
{
    if (startIndex < 0 || startIndex >= ringSize)
        return 0;

    // The writer may add more while the oldest surplus is skipped, so look again.
    for (int ready = fifo.getNumReady(); ready > ringSize; ready = fifo.getNumReady())
        fifo.finishedRead (ready - ringSize);

    const int n = juce::jmin (ringSize, fifo.getNumReady());
    // With a ring of 8, start 6 and 5 values, two go to 6 and 7 and three to 0 to 2. An exact fit
    // leaves nothing for the second read, which then returns at once.
    if (startIndex + n >= ringSize)
    {
        const int firstPart = ringSize - startIndex;
        readFrom (ring + startIndex, firstPart);
        readFrom (ring, n - firstPart);
    }
    else
    {
        readFrom (ring + startIndex, n);
    }
    return n;
}

void LockFreeQueue::setTotalSize (int newCapacity)
{
    // A capacity of 1 could hold nothing, as one slot stays free.
    newCapacity = juce::jmax (2, newCapacity);
    if ((int) samples.size() < newCapacity)
        samples.resize ((size_t) newCapacity);

    std::fill (samples.begin(), samples.end(), 0.0f);
    fifo.setTotalSize (newCapacity);   // also resets both positions
}
