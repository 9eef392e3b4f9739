#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>

/** The system's own transport: a copy of the host's, or a clock that advances by itself.

    Every product instance's audio thread writes it once per block, and modulators and views
    read it on any thread. A write is published as a whole (a sequence lock over atomic words),
    so a reader never sees half of one block's transport and half of another's. */
class CustomPlayHead : public juce::AudioPlayHead,
                       public juce::ChangeBroadcaster
{
public:
    CustomPlayHead();
    ~CustomPlayHead() override = default;

    /** Always holds a value: a consistent copy of the current position. Any thread. */
    juce::Optional<PositionInfo> getPosition() const override;
    /** The current position, consistent. Any thread; never waits for more than one write. */
    PositionInfo getPositionInfo() const noexcept;
    /** The beat position before the last write. Any thread. */
    double getLastPpqPosition() const noexcept { return lastPpqPosition.load (std::memory_order_relaxed); }
    /** The beat position at the first sample of the block the last write stands for: the
        host's position as copied, or where a clock that advances by itself started the block
        (its position already counts the whole block). Any thread. */
    double getBlockStartPpq() const noexcept { return blockStartPpq.load (std::memory_order_relaxed); }

    /** Advances the position by one block, at the stored tempo. Audio thread. */
    void moveMarkers (int numSamples, float sampleRate) noexcept;
    /** Copies the host's transport; a null host, or one with no position, changes nothing. Audio thread. */
    void updateFromDAW (juce::AudioPlayHead* host) noexcept;
    /** Replaces the whole position. Any thread. */
    void setPositionInfo (const PositionInfo& newPosition) noexcept;

    /** Asks for a tempo from the user interface. The audio thread applies it at its next block
        (moveMarkers or updateFromDAW), so only that thread writes the position; a host that
        reports a tempo replaces it there. A NaN or a value of 0 or less is ignored. Any thread. */
    void requestTempo (double bpm) noexcept;
    /** The tempo asked for and not applied yet, or 0. Any thread. */
    double getRequestedTempo() const noexcept { return requestedTempo.load (std::memory_order_relaxed); }

private:
    static_assert (std::is_trivially_copyable_v<PositionInfo>, "the position is published word by word");
    static constexpr size_t numWords = (sizeof (PositionInfo) + sizeof (std::uint64_t) - 1) / sizeof (std::uint64_t);

    /** Runs fn on a copy of the position and publishes the result, unless another writer is
        publishing right now: two instances that follow one host write the same transport, so
        the later one is not waited for. */
    template <typename Fn>
    void modify (Fn&& fn) noexcept;
    void publish (const PositionInfo& newPosition) noexcept;
    /** Sets the tempo a request left since the last write, and clears the request. */
    void takeRequestedTempo (PositionInfo& position) noexcept;

    std::array<std::atomic<std::uint64_t>, numWords> words {};
    std::atomic<std::uint32_t> sequence { 0 };
    std::atomic<double> lastPpqPosition { 0.0 };
    std::atomic<double> blockStartPpq { 0.0 };
    std::atomic<double> requestedTempo { 0.0 };
    juce::SpinLock writerLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomPlayHead)
};
