#pragma once

#include "effects/eq/LockFreeQueue.h"
#include "engine/ReadGate.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <vector>

/** RMS and peak of the last winSize samples of a stream.
    The audio thread only pushes samples into `queue`; whoever reads the level folds them in with update().
    A meter that no one has updated for a while is not fed at all. */
class RunningRMS
{
public:
    /** The largest window that needs no allocation: 100 ms at 192 kHz. */
    static constexpr int maxPreparedWindow = 19200;

    /** Sets a window of 1024 samples; the argument is kept for callers and has no effect. */
    explicit RunningRMS (int unused = 0);

    /** Changes the window length, discarding pending samples; no allocation up to maxPreparedWindow.
        Never waits: false, and nothing changed, while a reader is folding; ask again later. */
    bool setWinSize (int newWinSize);

    /** Folds the samples pushed since the last call into the window and recomputes rms and peak. */
    void update();

    /** The window's RMS after the last update, 0..1. */
    double getRMS() const noexcept { return rms.load (std::memory_order_relaxed); }

    /** The window's sample of largest magnitude after the last update, signed. */
    float getPeak() const noexcept { return peak.load (std::memory_order_relaxed); }

    int getWinSize() const noexcept { return winSize; }

    /** The writer's block, queued while somebody has read the level within the queue's length.
        Audio thread. */
    void push (const float* block, int numSamples) noexcept;

    /** Holds the pushed samples until the next update. */
    LockFreeQueue::Ptr queue;

private:
    void fold (int numToFold, bool refilling) noexcept;
    /** Keeps peakIndex on the oldest sample of largest magnitude in the window once numNew
        samples ending before writeIndex have joined it. */
    void findPeak (int numNew) noexcept;
    /** The oldest position of largest magnitude among count samples from start, ring-wise. */
    int loudestOf (int start, int count) const noexcept;

    /** The length of the queue and of the ring the window is kept in. */
    static constexpr int ringSize = 2 * maxPreparedWindow;
    ReadGate reads;

    juce::CriticalSection lock;
    std::vector<float> samples;   // std::vector: juce::Array would give back storage when shrunk
    std::vector<double> squares;
    int writeIndex = 0;
    int winSize = 0;
    double sumOfSquares = 0.0;
    int peakIndex = -1;
    /** Atomic: a new player's first block sets its window on the audio thread while its pad
        already reads the level on the message thread. */
    std::atomic<double> rms { 0.0 };
    std::atomic<float> peak { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RunningRMS)
};
