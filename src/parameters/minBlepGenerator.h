#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

/** Supplies the band-limited step that replaces every jump of a rendered wave table.

    The residual of a minimum-phase band-limited step (ideal step minus band-limited step) is
    computed once per process and shared read-only; each generator keeps its own copy resampled
    to its owner's table rate, and the list of steps its owner is still working off. */
class MinBlepGenerator
{
public:
    /** One pending step: where it sits in table samples, the step rate it was made at, and its size. */
    struct BlepOffset
    {
        float offset = 0.0f;    // -i for a jump at table index i; grows by the table length per wrap
        float rate = 0.0f;      // overSampling * bandwidth when the step was added
        float magnitude = 0.0f; // value before the jump minus value after it
    };

    /** Builds the shared residual on first use and copies it into this generator's step table. */
    MinBlepGenerator();

    /** Queues a step; a list already holding more than 10 steps drops it. */
    void addBlep (BlepOffset step);

    /** The process-wide residual: 161 points from 1 down to about 0, built exactly once. */
    static const std::vector<float>& getResidual();

    /** Number of points in the shared residual. */
    static constexpr int residualLength = 161;

    /** Most steps the pending list holds. */
    static constexpr int maxPendingSteps = 11;

    float overSampling = 8.0f;
    int zeroCrossings = 10;
    float bandwidth = 0.5f;

    /** Steps waiting to be applied; take pendingLock for every access. */
    juce::Array<BlepOffset> pending;
    juce::CriticalSection pendingLock;

    /** The residual at the owner's table rate (one channel), rewritten by the owner per render pass. */
    juce::AudioBuffer<float> stepTable;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MinBlepGenerator)
};
