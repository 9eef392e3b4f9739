/*
 * Turns a flat sample position into a chunk and an offset, splitting copies wherever they cross a
 * chunk boundary. The chunk count ties the methods together: reserve raises it, write and read
 * stop at it, release zeroes it.
 */
#include "engine/RecordBuffer.h"

#include <new>

bool RecordBuffer::reserve (int numSamples)
{
    const int wanted = (juce::jmax (0, numSamples) + chunkSamples - 1) / chunkSamples;
    int have = numChunks.load();
    if (wanted > maxChunks)
        return false;

    // Chunks added before a failure stay, so a later call carries on from them.
    while (have < wanted)
    {
        std::unique_ptr<float[]> chunk (new (std::nothrow) float[2 * (size_t) chunkSamples]());
        if (chunk == nullptr)
            return false;
        chunks[(size_t) have] = std::move (chunk);
        // Pairs with the acquire in getCapacity: whoever sees the new count also sees the pointer
        // stored above.
        numChunks.store (++have, std::memory_order_release);
    }
    return true;
}

float* RecordBuffer::chunkFor (int channel, int index) const noexcept
{
    return chunks[(size_t) (index / chunkSamples)].get() + (size_t) channel * chunkSamples + (size_t) (index % chunkSamples);
}

void RecordBuffer::write (const juce::AudioBuffer<float>& source, int sourceStart, int position, int n) noexcept
{
    const int capacity = getCapacity();
    const int channels = juce::jmin (2, source.getNumChannels());
    if (position < 0 || n <= 0 || channels == 0)
        return;

    // Past the capacity the difference is negative, so nothing fits and all n count as dropped.
    const int fits = juce::jlimit (0, n, capacity - position);
    if (fits < n)
        dropped += n - fits;

    for (int done = 0; done < fits;)
    {
        const int at = position + done;
        // From position 65530, 20 samples split into runs of 6 and 14.
        const int run = juce::jmin (fits - done, chunkSamples - at % chunkSamples);
        // A mono source fills both channels.
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::copy (chunkFor (c, at), source.getReadPointer (juce::jmin (c, channels - 1), sourceStart + done), run);
        done += run;
    }
}

void RecordBuffer::read (int channel, int start, int n, float* dest) const noexcept
{
    const int capacity = getCapacity();
    for (int done = 0; done < n;)
    {
        const int at = start + done;
        // Positions before 0 read as silence too.
        if (at < 0 || at >= capacity)
        {
            dest[done++] = 0.0f;
            continue;
        }
        const int run = juce::jmin (n - done, chunkSamples - at % chunkSamples);
        juce::FloatVectorOperations::copy (dest + done, chunkFor (channel, at), run);
        done += run;
    }
}

void RecordBuffer::release()
{
    const int have = numChunks.exchange (0);
    for (int i = 0; i < have; ++i)
        chunks[(size_t) i].reset();
    dropped = 0;
}
