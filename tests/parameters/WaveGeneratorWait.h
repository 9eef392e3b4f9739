#pragma once

#include "parameters/WaveGenerator.h"

#include <functional>

namespace wave_testing
{
/** Polls the condition until it holds; false on time-out. The renderer needs no message loop. */
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return condition();
        juce::Thread::sleep (1);
    }
    return true;
}

/** Waits until the generator has handed over at least `count` tables; false on time-out. */
inline bool waitForHandOvers (const WaveGenerator& generator, int count, int timeoutMs = 5000)
{
    return waitUntil ([&] { return generator.getNumTablesHandedOver() >= count; }, timeoutMs);
}

/** Waits until a table rendered from every setting made so far is the published one; false on
    time-out. A pass already running may have read older settings, so this asks for passes and
    waits for the second hand-over from now on: that one comes from a pass started after now. */
inline bool waitForFreshTable (WaveGenerator& generator, int timeoutMs = 5000)
{
    const int before = generator.getNumTablesHandedOver();
    generator.requestRender();
    if (! waitForHandOvers (generator, before + 1, timeoutMs))
        return false;
    generator.requestRender();
    return waitForHandOvers (generator, before + 2, timeoutMs);
}

/** Waits until no new table has arrived for a while, so that a pass asked for next most likely
    starts from an idle renderer. Only a best guess on a busy machine: where a check needs the
    current settings in the table, wait with waitForFreshTable. */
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
