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
    modify ([&] (PositionInfo& position) { position = newPosition; });
    blockStartPpq.store (newPosition.getPpqPosition().orFallback (0.0), std::memory_order_relaxed);
}

void CustomPlayHead::requestTempo (double bpm) noexcept
{
    if (bpm > 0.0 && std::isfinite (bpm))
        requestedTempo.store (bpm, std::memory_order_relaxed);
}

double CustomPlayHead::followHostTimeline (double hostPpq, juce::int64 hostSamples, double bpm, bool playing,
                                           int numSamples, double sampleRate) noexcept
{
    if (! std::isfinite (hostPpq))
        return hostPpq;

    // A rolling host's position again: another instance's call in this same block.
    if (playing && hostPpq == lastHostPpq && hostSamples == lastHostSamples)
        return lastPpqPosition.load (std::memory_order_relaxed);
    lastHostPpq = hostPpq;
    lastHostSamples = hostSamples;

    const bool continues = bpm == followedBpm && std::abs (hostPpq - expectedPpq) <= hostStepQuarters;
    const double ppq = continues ? expectedPpq : hostPpq;
    if (! continues)
        jumpCount.fetch_add (1, std::memory_order_release);

    followedBpm = bpm;
    // In double precision, as the host counts: the continuation must not drift off its bars.
    const bool advances = playing && sampleRate > 0.0 && bpm > 0.0 && std::isfinite (bpm);
    expectedPpq = ppq + (advances ? (double) numSamples / sampleRate * bpm / 60.0 : 0.0);
    return ppq;
}

void CustomPlayHead::moveMarkers (int numSamples, float sampleRate) noexcept
{
    modify ([&] (PositionInfo& position) {
        takeRequestedTempo (position);
        const auto samples = position.getTimeInSamples().orFallback (0) + (juce::int64) numSamples;
        const double last = position.getPpqPosition().orFallback (0.0);
        lastPpqPosition.store (last, std::memory_order_relaxed);
        blockStartPpq.store (last, std::memory_order_relaxed);

        // In double precision: a clock that runs for an hour must not drift off its own bars.
        const double beatsPerSecond = position.getBpm().hasValue() ? *position.getBpm() / 60.0 : 2.0;
        // A rate of 0 would divide: the beat position then stays where it was.
        const double increment = sampleRate > 0.0f ? (double) numSamples / (double) sampleRate * beatsPerSecond : 0.0;

        position.setPpqPosition (last + increment);
        position.setTimeInSamples (samples);
        position.setIsPlaying (true);

        if (sampleRate > 0.0f)
            position.setTimeInSeconds ((double) samples / (double) sampleRate);
    });
}

void CustomPlayHead::updateFromDAW (juce::AudioPlayHead* host) noexcept
{
    updateFromDAW (host, -1, 0.0);
}

void CustomPlayHead::updateFromDAW (juce::AudioPlayHead* host, int numSamples, double sampleRate) noexcept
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

        double last = hostPosition->getPpqPosition().orFallback (lastPpqPosition.load (std::memory_order_relaxed));
        // A host without a beat position has no timeline to follow.
        if (numSamples >= 0 && hostPosition->getPpqPosition().hasValue())
            last = followHostTimeline (last, hostPosition->getTimeInSamples().orFallback (-1), *position.getBpm(),
                                       hostPosition->getIsPlaying(), numSamples, sampleRate);
        lastPpqPosition.store (last, std::memory_order_relaxed);
        blockStartPpq.store (last, std::memory_order_relaxed);
        position.setPpqPosition (last);
        position.setPpqPositionOfLastBarStart (hostPosition->getPpqPositionOfLastBarStart().orFallback (0.0));

        position.setFrameRate (hostPosition->getFrameRate());
        position.setTimeInSeconds (hostPosition->getTimeInSeconds());
        position.setTimeInSamples (hostPosition->getTimeInSamples());

        position.setIsPlaying (hostPosition->getIsPlaying());
        position.setIsRecording (hostPosition->getIsRecording());
        position.setIsLooping (hostPosition->getIsLooping());
    });
}
