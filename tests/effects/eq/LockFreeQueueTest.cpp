/*
 * Pushes counting sequences through a queue of floats, so that a lost, repeated or swapped value
 * shows up as a wrong number. The single-threaded tests cover the wrap, overflow, reading into a
 * ring and resizing; the last one runs a writer and a reader at the same time. One slot stays
 * unused, so a queue of total size n holds n - 1 values: 999 of 1000 by default.
 */
#include "effects/eq/LockFreeQueue.h"
#include <gtest/gtest.h>
#include <numeric>
#include <thread>

namespace
{
std::vector<float> ramp (int n, float start = 1.0f)
{
    std::vector<float> v ((size_t) n);
    std::iota (v.begin(), v.end(), start);
    return v;
}
}   // namespace

TEST (LockFreeQueue, ReadsBackInOrderAcrossTheWrap)
{
    LockFreeQueue q;
    const auto values = ramp (10);
    q.writeTo (values.data(), 10);

    float out[10] {};
    q.readFrom (out, 4);
    EXPECT_EQ (q.getNumReady(), 6);
    // Asks for 10 with 6 unread: the values 5 to 10 land in out[0] to out[5].
    q.readFrom (out, 10);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (out[i], 5.0f + (float) i);

    // Push the positions near the end so the next write is split in two.
    std::vector<float> scratch (1000);
    const auto filler = ramp (985);
    q.writeTo (filler.data(), 985);
    q.readFrom (scratch.data(), 985);
    const auto wrapped = ramp (20, 100.0f);
    // Both positions stand at 10 + 985 = 995 of 1000, so 5 values go to the end of the storage and
    // 15 to its start.
    q.writeTo (wrapped.data(), 20);
    q.readFrom (scratch.data(), 20);
    EXPECT_TRUE (std::equal (wrapped.begin(), wrapped.end(), scratch.begin()));
}

TEST (LockFreeQueue, FullQueueDropsNewValuesNotUnreadOnes)
{
    LockFreeQueue q;
    const auto values = ramp (2000);
    q.writeTo (values.data(), 2000);   // more than the capacity: only 999 fit
    EXPECT_EQ (q.getNumReady(), 999);

    q.writeTo (values.data(), 1);
    EXPECT_EQ (q.getNumReady(), 999);

    float first = 0;
    q.readFrom (&first, 1);
    EXPECT_EQ (first, 1.0f);
}

TEST (LockFreeQueue, ReadToArrayKeepsNewestAndWrapsTheRing)
{
    {
        LockFreeQueue q;
        const auto values = ramp (300);
        q.writeTo (values.data(), 300);
        std::vector<float> ring (100, -1.0f);
        EXPECT_EQ (q.readToArray (ring.data(), 100, 0), 100);
        EXPECT_EQ (ring.front(), 201.0f);
        EXPECT_EQ (ring.back(), 300.0f);
    }
    {
        LockFreeQueue q;
        const auto values = ramp (25);
        q.writeTo (values.data(), 25);
        std::vector<float> ring (100, -1.0f);
        // From index 90, 10 values fill the ring to its end and the other 15 continue at 0 to 14;
        // ring[15] keeps its -1.
        EXPECT_EQ (q.readToArray (ring.data(), 100, 90), 25);
        EXPECT_EQ (ring[90], 1.0f);
        EXPECT_EQ (ring[99], 10.0f);
        EXPECT_EQ (ring[0], 11.0f);
        EXPECT_EQ (ring[14], 25.0f);
        EXPECT_EQ (ring[15], -1.0f);
        EXPECT_EQ (q.readToArray (ring.data(), 100, -1), 0);
    }
}

TEST (LockFreeQueue, SetTotalSizeEmptiesAndResizes)
{
    LockFreeQueue q;
    const auto values = ramp (5000);
    q.writeTo (values.data(), 500);
    q.setTotalSize (4096);
    EXPECT_EQ (q.getNumReady(), 0);
    q.writeTo (values.data(), 5000);
    EXPECT_EQ (q.getNumReady(), 4095);
}

TEST (LockFreeQueue, OneWriterOneReaderLoseNothingInOrder)
{
    LockFreeQueue q;
    constexpr int total = 200000;
    std::thread writer ([&q] {
        float block[64];
        for (int next = 0; next < total;)
        {
            // writeTo drops what does not fit, so the writer waits until a whole block has room:
            // with 999 usable slots it goes on once at most 935 are unread.
            if (q.getTotalSize() - 1 - q.getNumReady() < 64)
            {
                std::this_thread::yield();
                continue;
            }
            for (int i = 0; i < 64; ++i)
                block[i] = (float) (next + i);
            q.writeTo (block, 64);
            next += 64;
        }
    });

    int expected = 0;
    bool inOrder = true;
    float buffer[256];
    while (expected < total - total % 64)
    {
        // Limited by the ready count, so the first n entries of buffer are fresh; on an empty
        // queue n is 0 and the loop polls again.
        const int n = juce::jmin (256, q.getNumReady());
        q.readFrom (buffer, n);
        for (int i = 0; i < n; ++i)
            inOrder = inOrder && buffer[i] == (float) expected++;
    }
    writer.join();
    EXPECT_TRUE (inOrder);
}
