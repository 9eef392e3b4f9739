#pragma once

#include <benchmark/benchmark.h>

/** Adds the counter "rt": processing time divided by the duration of the audio processed.
    0.01 means the work takes 1% of the audio's own duration. */
inline void reportRealTimeFraction (benchmark::State& state, double samplesPerIteration, double sampleRate = 48000.0)
{
    const double audioSeconds = (double) state.iterations() * samplesPerIteration / sampleRate;
    state.counters["rt"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
