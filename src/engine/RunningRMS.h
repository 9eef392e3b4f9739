#pragma once

#include "engine/ReadGate.h"
#include <juce_audio_basics/juce_audio_basics.h>
#include <array>
#include <atomic>
#include <memory>

/** RMS and peak of the last winSize samples of a stream.
    The writer (the audio thread) keeps the stream's newest samples and, per run of chunkLength
    samples, their sum of squares and their peak. A reader combines those figures with the few
    samples at the window's two ends that no whole run covers, so reading a level costs a few
    hundred additions whatever the rate of the stream, and the figures are still exactly those of
    the window's samples. A meter that no one has updated for a while is not fed at all; when a
    reader comes back, the window starts again from silence. */
class RunningRMS
{
public:
    /** 100 ms at 192 kHz; windows up to twice this are kept. */
    static constexpr int maxPreparedWindow = 19200;
    /** The samples per run the writer sums up. */
    static constexpr int chunkLength = 32;

    /** Sets a window of 1024 samples; the argument is kept for callers and has no effect. */
    explicit RunningRMS (int unused = 0);

    /** Changes the window length (at most 2 * maxPreparedWindow), discarding what was pushed so far;
        never allocates. Never waits: false, and nothing changed, while a reader is updating; ask
        again later. */
    bool setWinSize (int newWinSize);

    /** Brings rms and peak up to the newest samples pushed. Any thread but the writer's. */
    void update();

    /** The window's RMS after the last update, 0..1. */
    double getRMS() const noexcept { return rms.load (std::memory_order_relaxed); }

    /** The window's sample of largest magnitude after the last update, signed; the oldest of equals. */
    float getPeak() const noexcept { return peak.load (std::memory_order_relaxed); }

    int getWinSize() const noexcept { return winSize.load (std::memory_order_relaxed); }

    /** The writer's block, kept while somebody has read the level within the last ringSize samples.
        One writer; never waits, never allocates. Audio thread. */
    void push (const float* block, int numSamples) noexcept;

    /** Samples pushed and kept since the last update. */
    int getNumPending() const noexcept;

private:
    /** The samples kept: the largest window and the slack a slow reader needs. */
    static constexpr int ringSize = 1 << 16;
    static constexpr int numChunks = ringSize / chunkLength;
    static constexpr int maxWindow = 2 * maxPreparedWindow;
    static_assert (ringSize % chunkLength == 0 && ringSize >= maxWindow + 16384);

    /** Sum of squares (each square capped at 1) and peak of the samples in [from, to), which lie
        in the ring; from and to at any sample. Ties keep the earlier peak. */
    void measure (juce::int64 from, juce::int64 to, double& sum, float& peakSample) const noexcept;

    ReadGate reads;
    juce::CriticalSection lock;

    /** Atomics, so a reader may look at a slot the writer is filling: the positions tell it
        afterwards whether to trust what it read. */
    struct Ring
    {
        std::array<std::atomic<float>, ringSize> samples {};
        std::array<std::atomic<double>, numChunks> chunkSums {};
        std::array<std::atomic<float>, numChunks> chunkPeaks {};
    };
    std::unique_ptr<Ring> ring;
    /** Stream positions: the writer announces the end of the block it is writing (begun), then
        publishes it (written). A reader trusts a sample only while begun is less than a ring ahead. */
    std::atomic<juce::int64> begun { 0 }, written { 0 };
    /** Samples before this position are not part of any window: before a window change, or
        while nobody read. */
    std::atomic<juce::int64> validFrom { 0 };

    // Writer only.
    juce::int64 position = 0;
    double runSum = 0.0;
    float runPeak = 0.0f;
    bool feeding = false;

    // Readers, under the lock.
    std::atomic<juce::int64> lastRead { 0 };
    juce::int64 lastFrom = 0;

    std::atomic<int> winSize { 0 };
    std::atomic<double> rms { 0.0 };
    std::atomic<float> peak { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RunningRMS)
};
