#pragma once

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

/** Runs once() 400 times first, so that caches, lazy set-up and the effects' start fades are
    behind us, then once per iteration, and reports the slowest block in "worst_block_us":
    a glitch comes from one late block, which the mean hides. keep() stops the optimiser from
    dropping the work. */
template <typename Once, typename Keep>
void timeEachBlock (benchmark::State& state, Once&& once, Keep&& keep)
{
    for (int i = 0; i < 400; ++i)
        once();

    double worst = 0.0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        once();
        worst = juce::jmax (worst, juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start));
        keep();
    }
    state.counters["worst_block_us"] = worst * 1.0e6;
}
