#pragma once

#include "AllocationCounter.h"
#include "ProductHarness.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace eq_testing
{
/** What the audio thread did over the counted blocks. */
struct AudioThreadTally
{
    std::size_t allocations = 0, frees = 0, locks = 0;
    bool finite = true;
};

/** On the harness's audio thread: 200 blocks to settle, then lets the churner go (its `go`
    flag) and plays on for 30 s at 48 kHz and 256 samples, and until the churner has nothing
    `remaining`, counting what every one of those blocks did. A short pause every 16 blocks
    gives the message thread room to churn. */
template <typename Churner>
AudioThreadTally playWhileChurning (testing_helpers::ProductHarness& h, Churner& churner,
                                    const testing_helpers::ProductHarness::Signal& input)
{
    AudioThreadTally tally;
    h.onAudioThread ([&] {
        for (int block = 0; block < 200; ++block)
            h.processBlock (input);
        churner.go = true;
        const int thirtySeconds = 30 * 48000 / 256;
        int steadyBlocks = 0;
        while (steadyBlocks < thirtySeconds || churner.remaining.load() > 0)
        {
            ScopedAllocationCounter counter;
            auto& out = h.processBlock (input);
            tally.allocations += counter.getAllocations();
            tally.frees += counter.getFrees();
            tally.locks += counter.getBlockingLocks();
            for (int c = 0; c < out.getNumChannels(); ++c)
                tally.finite = tally.finite && std::isfinite (out.getMagnitude (c, 0, out.getNumSamples()));
            if (++steadyBlocks % 16 == 0)
                std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });
    return tally;
}
}   // namespace eq_testing
