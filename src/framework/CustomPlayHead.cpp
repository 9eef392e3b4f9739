#include "framework/CustomPlayHead.h"
#include <cmath>
#include <cstring>

CustomPlayHead::CustomPlayHead()
{
    PositionInfo start;
    start.setTimeSignature (TimeSignature { 4, 4 });
    start.setFrameRate (FrameRate().withBaseRate (30));
    start.setPpqPositionOfLastBarStart (0.0);
    start.setPpqPosition (0.0);
    start.setBpm (120.0);
    start.setIsPlaying (true);
    start.setIsRecording (false);
    start.setIsLooping (false);
    publish (start);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> CustomPlayHead::getPosition() const
{
    return getPositionInfo();
}

juce::AudioPlayHead::PositionInfo CustomPlayHead::getPositionInfo() const noexcept
{
    std::array<std::uint64_t, numWords> copy {};
    for (;;)
    {
        const auto before = sequence.load (std::memory_order_acquire);
        if ((before & 1u) == 0)
        {
            for (size_t i = 0; i < numWords; ++i)
                copy[i] = words[i].load (std::memory_order_relaxed);
            std::atomic_thread_fence (std::memory_order_acquire);
            if (sequence.load (std::memory_order_relaxed) == before)
                break;
        }
        // A write is a few dozen stores: wait for it rather than read it half done.
        std::atomic_signal_fence (std::memory_order_seq_cst);
    }

    PositionInfo result;
    std::memcpy (&result, copy.data(), sizeof (PositionInfo));
    return result;
}

void CustomPlayHead::publish (const PositionInfo& newPosition) noexcept
{
    std::array<std::uint64_t, numWords> copy {};
    std::memcpy (copy.data(), &newPosition, sizeof (PositionInfo));

    const auto s = sequence.load (std::memory_order_relaxed);
    sequence.store (s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    for (size_t i = 0; i < numWords; ++i)
        words[i].store (copy[i], std::memory_order_relaxed);
    sequence.store (s + 2, std::memory_order_release);
}

template <typename Fn>
void CustomPlayHead::modify (Fn&& fn) noexcept
{
    const juce::SpinLock::ScopedTryLockType tl (writerLock);
    if (! tl.isLocked())
        return;

    auto position = getPositionInfo();
    fn (position);
    publish (position);
}

void CustomPlayHead::takeRequestedTempo (PositionInfo& position) noexcept
{
    // A plain load first: most blocks find no request, and the exchange is a locked instruction.
    if (requestedTempo.load (std::memory_order_relaxed) > 0.0)
        if (const auto asked = requestedTempo.exchange (0.0, std::memory_order_relaxed); asked > 0.0)
            position.setBpm (asked);
}

void CustomPlayHead::setPositionInfo (const PositionInfo& newPosition) noexcept
{
    modify ([&] (PositionInfo& position) {
        position = newPosition;
        // Whoever keeps time next continues from here.
        expectedPpq = newPosition.getPpqPosition().orFallback (0.0);
        expectedSamples = newPosition.getTimeInSamples().orFallback (0);
        lastHostPpq = std::numeric_limits<double>::quiet_NaN();
        clockStarter = nullptr;
    });
    blockStartPpq.store (newPosition.getPpqPosition().orFallback (0.0), std::memory_order_relaxed);
}

void CustomPlayHead::requestTempo (double bpm) noexcept
{
    if (bpm > 0.0 && std::isfinite (bpm))
        requestedTempo.store (bpm, std::memory_order_relaxed);
}

double CustomPlayHead::followHostTimeline (double hostPpq, juce::int64 hostSamples, double bpm, bool playing,
                                           int numSamples, double sampleRate, int pieceOffset) noexcept
{
    if (! std::isfinite (hostPpq))
        return hostPpq;

    // In double precision, as the host counts: the continuation must not drift off its bars.
    const bool advances = playing && sampleRate > 0.0 && bpm > 0.0 && std::isfinite (bpm);
    const auto beatsIn = [&] (int samples) { return advances ? (double) samples / sampleRate * bpm / 60.0 : 0.0; };

    // A rolling host gives one position for its block: the same one again is a later piece of
    // that block, or another instance's call in it, and lies at its own offset from the start.
    if (! (playing && hostPpq == lastHostPpq && hostSamples == lastHostSamples))
    {
        lastHostPpq = hostPpq;
        lastHostSamples = hostSamples;

        const bool continues = bpm == followedBpm && std::abs (hostPpq - expectedPpq) <= hostStepQuarters;
        hostBlockPpq = continues ? expectedPpq : hostPpq;
        if (! continues)
            jumpCount.fetch_add (1, std::memory_order_release);
        followedBpm = bpm;
        expectedPpq = hostBlockPpq;
        expectedSamples = hostSamples >= 0 ? hostSamples : expectedSamples;
        // The own clock, should it run next, begins a block of its own.
        clockStarter = nullptr;
    }

    const int end = juce::jmax (0, pieceOffset) + juce::jmax (0, numSamples);
    expectedPpq = juce::jmax (expectedPpq, hostBlockPpq + beatsIn (end));
    if (hostSamples >= 0)
        expectedSamples = juce::jmax (expectedSamples, hostSamples + end);
    return hostBlockPpq + beatsIn (juce::jmax (0, pieceOffset));
}

void CustomPlayHead::advanceOwnClock (PositionInfo& position, juce::int64 hostSamples, int numSamples, double sampleRate,
                                      int pieceOffset, const void* caller) noexcept
{
    pieceOffset = juce::jmax (0, pieceOffset);
    numSamples = juce::jmax (0, numSamples);
    // In double precision: a clock that runs for an hour must not drift off its own bars.
    const double beatsPerSecond = position.getBpm().hasValue() ? *position.getBpm() / 60.0 : 2.0;
    // A rate of 0 would divide: the beat position then stays where it was.
    const auto beatsIn = [&] (int samples) { return sampleRate > 0.0 ? (double) samples / sampleRate * beatsPerSecond : 0.0; };

    // The clock moves on by a block when the host's time has, or when the instance that began
    // the block it stands in (or, once that one has gone quiet, the first other one that read
    // it) begins its next. Any other call is a later piece of the block, or another instance's
    // call in it, and lies at its own offset from the block's start.
    const bool hostTimeMoved = hostSamples >= 0 && hostSamples != clockHostSamples;
    const bool beginsNext = pieceOffset == 0 && (caller == nullptr || caller == clockStarter || caller == clockFirstReader);
    if (hostTimeMoved || clockStarter == nullptr || beginsNext)
    {
        clockHostSamples = hostSamples;
        clockStarter = caller;
        clockFirstReader = nullptr;
        clockBlockPpq = expectedPpq - beatsIn (pieceOffset);
        clockBlockSamples = expectedSamples - pieceOffset;
    }
    else if (pieceOffset == 0 && clockFirstReader == nullptr && caller != clockStarter)
    {
        clockFirstReader = caller;
    }

    const double start = clockBlockPpq + beatsIn (pieceOffset);
    const auto samples = clockBlockSamples + pieceOffset + numSamples;
    expectedPpq = juce::jmax (expectedPpq, start + beatsIn (numSamples));
    expectedSamples = juce::jmax (expectedSamples, samples);
    // The host's timeline, should it be followed next, begins a block of its own.
    lastHostPpq = std::numeric_limits<double>::quiet_NaN();

    lastPpqPosition.store (start, std::memory_order_relaxed);
    blockStartPpq.store (start, std::memory_order_relaxed);
    position.setPpqPosition (start + beatsIn (numSamples));
    position.setTimeInSamples (samples);
    position.setIsPlaying (true);
    if (sampleRate > 0.0)
        position.setTimeInSeconds ((double) samples / sampleRate);
}

void CustomPlayHead::moveMarkers (int numSamples, float sampleRate) noexcept
{
    keepOwnTime (nullptr, numSamples, (double) sampleRate, 0, nullptr);
}

void CustomPlayHead::keepOwnTime (juce::AudioPlayHead* host, int numSamples, double sampleRate, int pieceOffset,
                                  const void* caller) noexcept
{
    const auto hostPosition = host != nullptr ? host->getPosition() : juce::Optional<PositionInfo>();
    const auto hostSamples = hostPosition.hasValue() ? hostPosition->getTimeInSamples().orFallback (-1) : (juce::int64) -1;
    modify ([&] (PositionInfo& position) {
        takeRequestedTempo (position);
        advanceOwnClock (position, hostSamples, numSamples, sampleRate, pieceOffset, caller);
    });
}

void CustomPlayHead::updateFromDAW (juce::AudioPlayHead* host) noexcept
{
    if (host == nullptr)
        return;

    const auto hostPosition = host->getPosition();
    if (! hostPosition.hasValue())
        return;

    modify ([&] (PositionInfo& position) {
        takeRequestedTempo (position);
        if (const auto sig = hostPosition->getTimeSignature())
            position.setTimeSignature (*sig);
        position.setBpm (hostPosition->getBpm().orFallback (position.getBpm().orFallback (120.0)));

        const double last = hostPosition->getPpqPosition().orFallback (lastPpqPosition.load (std::memory_order_relaxed));
        lastPpqPosition.store (last, std::memory_order_relaxed);
        blockStartPpq.store (last, std::memory_order_relaxed);
        position.setPpqPosition (last);
        position.setPpqPositionOfLastBarStart (hostPosition->getPpqPositionOfLastBarStart().orFallback (0.0));
        // A clock that runs by itself next continues from the copy.
        expectedPpq = last;
        expectedSamples = hostPosition->getTimeInSamples().orFallback (expectedSamples);
        lastHostPpq = std::numeric_limits<double>::quiet_NaN();
        clockStarter = nullptr;

        position.setFrameRate (hostPosition->getFrameRate());
        position.setTimeInSeconds (hostPosition->getTimeInSeconds());
        position.setTimeInSamples (hostPosition->getTimeInSamples());

        position.setIsPlaying (hostPosition->getIsPlaying());
        position.setIsRecording (hostPosition->getIsRecording());
        position.setIsLooping (hostPosition->getIsLooping());
    });
}

void CustomPlayHead::updateFromDAW (juce::AudioPlayHead* host, int numSamples, double sampleRate, int pieceOffset,
                                    const void* caller) noexcept
{
    const auto hostPosition = host != nullptr ? host->getPosition() : juce::Optional<PositionInfo>();
    const bool givesBeats = hostPosition.hasValue() && hostPosition->getPpqPosition().hasValue()
                            && std::isfinite (*hostPosition->getPpqPosition());

    modify ([&] (PositionInfo& position) {
        takeRequestedTempo (position);
        if (hostPosition.hasValue())
        {
            if (const auto sig = hostPosition->getTimeSignature())
                position.setTimeSignature (*sig);
            if (const auto bpm = hostPosition->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0)
                position.setBpm (*bpm);
        }
        if (! position.getBpm().hasValue())
            position.setBpm (120.0);

        // No beat position, no bars to follow: takes must still close on bars, and launched
        // loops enter on them, so the product keeps its own time as with the host's off.
        if (! givesBeats)
        {
            advanceOwnClock (position, hostPosition.hasValue() ? hostPosition->getTimeInSamples().orFallback (-1) : -1,
                             numSamples, sampleRate, pieceOffset, caller);
            position.setIsRecording (hostPosition.hasValue() && hostPosition->getIsRecording());
            position.setIsLooping (false);
            return;
        }

        const auto hostSamples = hostPosition->getTimeInSamples();
        const double ppq = followHostTimeline (*hostPosition->getPpqPosition(), hostSamples.orFallback (-1), *position.getBpm(),
                                               hostPosition->getIsPlaying(), numSamples, sampleRate, pieceOffset);
        lastPpqPosition.store (ppq, std::memory_order_relaxed);
        blockStartPpq.store (ppq, std::memory_order_relaxed);
        position.setPpqPosition (ppq);

        // The host's bar start is for its block's first sample: a later piece may lie bars on.
        double barStart = hostPosition->getPpqPositionOfLastBarStart().orFallback (0.0);
        if (const auto sig = position.getTimeSignature(); pieceOffset > 0 && sig.hasValue() && sig->numerator > 0 && sig->denominator > 0)
        {
            const double quartersPerBar = sig->numerator * 4.0 / sig->denominator;
            if (const double ahead = ppq - barStart; ahead >= quartersPerBar && std::isfinite (ahead))
                barStart += std::floor (ahead / quartersPerBar) * quartersPerBar;
        }
        position.setPpqPositionOfLastBarStart (barStart);

        const int offset = juce::jmax (0, pieceOffset);
        position.setFrameRate (hostPosition->getFrameRate());
        if (const auto seconds = hostPosition->getTimeInSeconds(); seconds.hasValue() && sampleRate > 0.0)
            position.setTimeInSeconds (*seconds + (double) offset / sampleRate);
        else
            position.setTimeInSeconds (seconds);
        if (hostSamples.hasValue())
            position.setTimeInSamples (*hostSamples + (int64_t) offset);
        else
            position.setTimeInSamples (hostSamples);

        position.setIsPlaying (hostPosition->getIsPlaying());
        position.setIsRecording (hostPosition->getIsRecording());
        position.setIsLooping (hostPosition->getIsLooping());
    });
}
