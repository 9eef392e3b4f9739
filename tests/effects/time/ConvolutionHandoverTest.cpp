#include "AllocationCounter.h"
#include "ImpulseFiles.h"
#include "TestHelpers.h"
#include "effects/time/ConvolutionHandover.h"
#include <gtest/gtest.h>
#include <thread>

namespace
{
/** A response of two taps, 1 at 0 and 0.5 at `last`: its trimmed length is last + 1. */
juce::File twoTaps (int last)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("handover").getChildFile ("taps" + juce::String (last) + ".wav");
    juce::AudioBuffer<float> b (1, last + 64);
    b.clear();
    b.setSample (0, 0, 1.0f);
    b.setSample (0, last, 0.5f);
    return impulse_files::writeWav (file, b, 48000.0) ? file : juce::File();
}

/** Waits, without running blocks, until the condition holds; bounded by the build's slowdown. */
bool waitFor (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) (timeoutMs * testing_helpers::slowdown);
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

/** Runs silent blocks of the size until the response in use has that length and its
    crossfade is over. */
bool settle (ConvolutionHandover& handover, int length, int blockSize = 256)
{
    juce::AudioBuffer<float> b (2, blockSize);
    // Wall-clock bound: the loading thread can lag far behind on a loaded machine.
    const auto end = juce::Time::getMillisecondCounter() + 30000u * (juce::uint32) testing_helpers::slowdown;
    while (juce::Time::getMillisecondCounter() < end)
    {
        b.clear();
        handover.process (juce::dsp::AudioBlock<float> (b));
        if (handover.getCurrentLength() == length)
        {
            for (int k = 0; k < 20; ++k)
                handover.process (juce::dsp::AudioBlock<float> (b));
            return true;
        }
        juce::Thread::sleep (2);
    }
    return false;
}

/** The first samples of the response to a unit impulse on the left channel. */
std::vector<float> impulseResponse (ConvolutionHandover& handover, int samples, int blockSize = 256)
{
    juce::AudioBuffer<float> b (2, blockSize);
    b.clear();
    b.setSample (0, 0, 1.0f);
    handover.process (juce::dsp::AudioBlock<float> (b));
    return { b.getReadPointer (0), b.getReadPointer (0) + samples };
}
}   // namespace

// Ten responses arrive while another thread plays: each is heard once ready, and the playing
// thread allocates, frees and blocks on nothing, ever.
TEST (ConvolutionHandover, ResponsesArriveDuringPlaybackWithoutAllocationOrWaiting)
{
    const juce::File files[] = { twoTaps (10), twoTaps (300), twoTaps (2000) };
    ConvolutionHandover handover;
    handover.prepare ({ 48000.0, 256, 2 });

    std::atomic<bool> stop { false };
    std::size_t allocations = 0, frees = 0, locks = 0;
    bool finite = true;
    std::thread audio ([&] {
        juce::AudioBuffer<float> b (2, 256);
        juce::Random random (5);
        while (! stop.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    b.setSample (c, i, random.nextFloat() - 0.5f);
            ScopedAllocationCounter counter;
            handover.process (juce::dsp::AudioBlock<float> (b));
            allocations += counter.getAllocations();
            frees += counter.getFrees();
            locks += counter.getBlockingLocks();
            finite = finite && std::isfinite (b.getMagnitude (0, 256));
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    for (int i = 0; i < 10; ++i)
    {
        const int last = i % 3 == 0 ? 10 : i % 3 == 1 ? 300
                                                      : 2000;
        handover.load (files[i % 3], 1 << 20);
        EXPECT_TRUE (waitFor ([&] { return handover.getCurrentLength() == last + 1; })) << i;
    }
    stop = true;
    audio.join();

    EXPECT_EQ (handover.getNumPublished(), 10);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_EQ (locks, 0u);
    EXPECT_TRUE (finite);
}

// What is heard: nothing changes before the first response; a response is heard normalised;
// a reset asked from another thread clears the tails at the next block but keeps the response;
// of requests made in a row the newest is the one that ends in use.
TEST (ConvolutionHandover, PassesUntilAResponseThenResetsAndTakesTheNewest)
{
    ConvolutionHandover handover;
    handover.prepare ({ 48000.0, 256, 2 });
    juce::AudioBuffer<float> b (2, 256);
    b.clear();
    b.setSample (1, 7, 0.25f);
    EXPECT_FALSE (handover.process (juce::dsp::AudioBlock<float> (b)));
    EXPECT_EQ (b.getSample (1, 7), 0.25f);

    const auto taps = twoTaps (100);
    handover.load (taps, 1 << 20);
    ASSERT_TRUE (settle (handover, 101));
    // 0.125 over the root of the response's energy, 1.25.
    const float g = 0.125f / std::sqrt (1.25f);
    auto out = impulseResponse (handover, 101);
    EXPECT_NEAR (out[0], g, 1e-4f);
    EXPECT_NEAR (out[100], 0.5f * g, 1e-4f);

    juce::AudioBuffer<float> tail (2, 256);
    tail.clear();
    tail.setSample (0, 250, 1.0f);   // its echo at 350 lies in the next block
    handover.process (juce::dsp::AudioBlock<float> (tail));
    std::thread ([&] { handover.requestReset(); }).join();
    tail.clear();
    handover.process (juce::dsp::AudioBlock<float> (tail));
    EXPECT_EQ (tail.getMagnitude (0, 256), 0.0f);
    EXPECT_NEAR (impulseResponse (handover, 1)[0], g, 1e-4f);

    for (int last : { 20, 40, 60 })
        handover.load (twoTaps (last), 1 << 20);
    ASSERT_TRUE (settle (handover, 61));
    juce::Thread::sleep (100);
    EXPECT_TRUE (settle (handover, 61));
}

// A new rate or block size while a response is on its way: the response that arrives is built
// for the new one (resampled to the new rate, safe with the longer blocks).
TEST (ConvolutionHandover, APrepareDuringALoadGivesAResponseForTheNewSpec)
{
    const auto noise = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("handover").getChildFile ("noise.wav");
    ASSERT_TRUE (impulse_files::writeNoise (noise, 1.0, 48000.0));

    struct Case
    {
        int waitMs;   // before the new prepare: 0 catches the build, 300 the waiting slot
    };
    for (const auto c : { Case { 0 }, Case { 300 } })
    {
        SCOPED_TRACE (c.waitMs);
        ConvolutionHandover handover;
        handover.prepare ({ 96000.0, 256, 2 });
        handover.load (noise, 1 << 20);
        juce::Thread::sleep (c.waitMs);
        handover.prepare ({ 48000.0, 1024, 2 });
        ASSERT_TRUE (settle (handover, 48000, 1024));
        const auto out = impulseResponse (handover, 1024, 1024);
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return std::isfinite (v) && std::abs (v) < 1.0f; }));
    }
}

// A tap beyond the non-uniform head comes out exactly where, and as loud as, a uniform
// partitioning puts it: no latency and no gain from the partitioning.
TEST (ConvolutionHandover, HeadSizesGiveTheSameResponse)
{
    const auto taps = twoTaps (3000);
    const float g = 0.125f / std::sqrt (1.25f);
    for (int head : { 0, 1024, 4096 })
    {
        SCOPED_TRACE (head);
        ConvolutionHandover handover (head);
        handover.prepare ({ 48000.0, 256, 2 });
        handover.load (taps, 1 << 20);
        ASSERT_TRUE (settle (handover, 3001));

        std::vector<float> out;
        juce::AudioBuffer<float> b (2, 256);
        for (int block = 0; block < 13; ++block)
        {
            b.clear();
            if (block == 0)
                b.setSample (0, 0, 1.0f);
            handover.process (juce::dsp::AudioBlock<float> (b));
            out.insert (out.end(), b.getReadPointer (0), b.getReadPointer (0) + 256);
        }
        EXPECT_NEAR (out[0], g, 1e-4f);
        EXPECT_NEAR (out[3000], 0.5f * g, 1e-4f);
        out[0] = out[3000] = 0.0f;
        EXPECT_LT (juce::FloatVectorOperations::findMaximum (out.data(), (int) out.size()), 1e-4f);
        EXPECT_GT (juce::FloatVectorOperations::findMinimum (out.data(), (int) out.size()), -1e-4f);
    }
}
