#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <limits>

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
    /** Runs the product's own clock at the stored tempo for a piece of numSamples that starts
        pieceOffset samples into the host's block (a block longer than an instance was prepared
        for is processed in pieces, which all get the host's one position). Every instance that
        shares the play head calls it for each of its pieces; caller tells them apart, and the
        host's time in samples, when it gives one, tells its blocks apart, so the clock moves
        once per block whoever calls and in what order. The position counts the whole piece;
        getBlockStartPpq is where the piece starts. Audio thread. */
    void keepOwnTime (juce::AudioPlayHead* host, int numSamples, double sampleRate, int pieceOffset, const void* caller) noexcept;
    /** Copies the host's transport as it is; a null host, or one with no position, changes
        nothing. Audio thread. */
    void updateFromDAW (juce::AudioPlayHead* host) noexcept;
    /** Copies the host's transport for a piece of numSamples at sampleRate that starts
        pieceOffset samples into the host's block, as the host's position advanced by that
        offset, and follows it as one timeline: a beat position within the host's own step of
        where the last block's continues is taken as that continuation, so the host's rounding
        (a DAW counting in ticks) never moves anything that keeps time. Anything else (a jump,
        a new tempo, a start) is taken as the host gives it, and counted (getJumpCount). A call
        with the host position of the block already followed (another instance's, or a later
        piece's) gives that block's position at its own offset and counts nothing.
        A host that gives no beat position (no host, no position, or time only, as JUCE's
        standalone device does) has no bars to follow: the product's own clock runs instead, as
        keepOwnTime, at the host's tempo where it gives one. Audio thread. */
    void updateFromDAW (juce::AudioPlayHead* host, int numSamples, double sampleRate, int pieceOffset = 0,
                        const void* caller = nullptr) noexcept;
    /** Jumps, tempo changes and starts of the host's timeline so far; whoever keeps time with
        the host realigns when it changes. Any thread. */
    juce::uint32 getJumpCount() const noexcept { return jumpCount.load (std::memory_order_acquire); }
    /** The largest difference, in quarter notes, between a host's position and where its last
        block's continues that is still the host's own granularity rather than a jump: a few
        of the 1/1920-quarter ticks some hosts count in, about a millisecond at 120 bpm. */
    static constexpr double hostStepQuarters = 4.0 / 1920.0;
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
    /** The beat position to publish for a piece of a host block (see updateFromDAW); counts jumps. */
    double followHostTimeline (double hostPpq, juce::int64 hostSamples, double bpm, bool playing, int numSamples,
                               double sampleRate, int pieceOffset) noexcept;
    /** Moves the own clock on for a piece (see keepOwnTime) and publishes it into position. */
    void advanceOwnClock (PositionInfo& position, juce::int64 hostSamples, int numSamples, double sampleRate, int pieceOffset,
                          const void* caller) noexcept;
    /** Sets the tempo a request left since the last write, and clears the request. */
    void takeRequestedTempo (PositionInfo& position) noexcept;

    std::array<std::atomic<std::uint64_t>, numWords> words {};
    std::atomic<std::uint32_t> sequence { 0 };
    std::atomic<double> lastPpqPosition { 0.0 };
    std::atomic<double> blockStartPpq { 0.0 };
    std::atomic<double> requestedTempo { 0.0 };
    std::atomic<juce::uint32> jumpCount { 0 };
    // The writer's own state (under writerLock). Where the next block starts, whichever way
    // the position is kept: the host's timeline continues from there, and so does the own clock.
    double expectedPpq = 0.0;
    juce::int64 expectedSamples = 0;
    // The host timeline's follower: the host's position for the block it followed last (NaN:
    // none), and where that block starts on the followed timeline.
    double lastHostPpq = std::numeric_limits<double>::quiet_NaN(), hostBlockPpq = 0.0, followedBpm = 0.0;
    juce::int64 lastHostSamples = -1;
    // The own clock: where its block starts, the host's time at that block (-1: none), the
    // instance whose call began it (null: the next call begins the next) and the first other
    // instance that read it, which takes over when the first goes quiet.
    double clockBlockPpq = 0.0;
    juce::int64 clockBlockSamples = 0, clockHostSamples = -1;
    const void* clockStarter = nullptr;
    const void* clockFirstReader = nullptr;
    juce::SpinLock writerLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomPlayHead)
};
