#pragma once

#include "parameters/WaveGenerator.h"

namespace wave_testing
{
/** Waits until the generator has handed over at least `count` tables; false on time-out. */
inline bool waitForHandOvers (const WaveGenerator& generator, int count, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (generator.getNumTablesHandedOver() < count)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

/** Waits until no new table has arrived for a while: every request made so far has been served. */
inline void waitUntilSettled (const WaveGenerator& generator)
{
    int last = -1;
    for (int quiet = 0; quiet < 20;)
    {
        const int now = generator.getNumTablesHandedOver();
        quiet = now == last ? quiet + 1 : 0;
        last = now;
        juce::Thread::sleep (10);
    }
}
} // namespace wave_testing
