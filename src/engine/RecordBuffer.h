#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

/** The audio of a take while it is being recorded. It is held in fixed-size chunks that a
    helper adds ahead of the writer, so the audio thread only ever writes into memory that
    already exists: growing a contiguous buffer would move it under the writer's feet.

    Threads: `reserve` and `release` allocate and free, so never on the audio thread; `write`
    is the audio thread's, the one writer. A chunk is published by `numChunks` after it is
    built, so the writer never sees a half-made one; `release` runs only once the writer has
    stopped (the take is closed), so no thread frees what another still writes. */
class RecordBuffer
{
public:
    /** Samples per channel in one chunk. */
    static constexpr int chunkSamples = 1 << 16;
    /** Chunks the table can hold: 2^28 samples, over an hour and a half at 48 kHz. */
    static constexpr int maxChunks = 4096;

    RecordBuffer() = default;

    /** Makes room for samples [0, numSamples) of both channels, zeroed; false when memory or
        the table runs out. Message or helper thread. */
    bool reserve (int numSamples);

    /** Samples per channel that exist now. Any thread. */
    int getCapacity() const noexcept { return numChunks.load (std::memory_order_acquire) * chunkSamples; }

    /** Writes `n` samples of the first two channels of `source`, from its sample `sourceStart`,
        at `position`; what lies past the capacity is dropped and counted. Audio thread; never
        allocates. */
    void write (const juce::AudioBuffer<float>& source, int sourceStart, int position, int n) noexcept;

    /** Copies samples [start, start + n) of `channel` into `dest`; zeros past the capacity.
        Not while `write` runs on the same samples. */
    void read (int channel, int start, int n, float* dest) const noexcept;

    /** Samples written past the capacity since the last release. Any thread. */
    int getNumDropped() const noexcept { return dropped.load(); }

    /** Frees every chunk. Only while nobody writes. */
    void release();

private:
    float* chunkFor (int channel, int index) const noexcept;

    std::array<std::unique_ptr<float[]>, maxChunks> chunks;   // channel 0, then channel 1
    std::atomic<int> numChunks { 0 };
    std::atomic<int> dropped { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordBuffer)
};
