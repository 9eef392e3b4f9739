#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

/** Where the load-save worker and the audio callback meet around the loading fade.

    The worker calls waitForSilence before it writes any state: it returns once the audio callback
    has reported that its fade sits at the bottom (-100 dB, only the dry input heard), when the host
    has suspended the processor, when the object was never prepared, or when no audio block has
    arrived for about twice the fade's ramp time (a host that stopped calling us must not hold a
    load forever). The audio callback, which owns the fade itself, keeps its target at -100 dB while
    isLoading() is true and reports at the end of every block:

        loadingFadeState.blockDone (loadingFade.getCurrentValue() <= -100.0f, numSamples, sampleRate);

    and from prepareToPlay:

        loadingFadeState.prepare (rampLengthInSamples, sampleRate);

    Everything here is atomic: the audio side never locks, waits or allocates. */
class LoadingFadeHandshake
{
public:
    /** Why waitForSilence returned. */
    enum class WaitResult
    {
        silent,          // the callback's fade reached the bottom
        suspended,       // the host suspended processing
        unprepared,      // no ramp and no block ever: nothing to fade
        audioStalled,    // no block for about twice the ramp time
        exitRequested    // the worker was asked to stop: abandon the job
    };

    LoadingFadeHandshake() = default;

    /** Audio side, from prepareToPlay: the fade's ramp length. */
    void prepare (int rampLengthSamples, double sampleRate) noexcept;
    /** Audio side, end of every block: whether the fade sits at the bottom, and the block length. */
    void blockDone (bool fadeAtBottom, int numSamples, double sampleRate) noexcept;

    /** Worker side: blocks until state may be written, polling every few milliseconds. */
    WaitResult waitForSilence (juce::Thread& worker, const juce::AudioProcessor& processor);
    /** The same for any thread but the audio thread: without a worker nothing asks it to exit,
        and without a processor none is suspended. */
    WaitResult waitForSilence (juce::Thread* worker, const juce::AudioProcessor* processor);

    /** Audio side, while loading: true when the block may still be processed as usual, because a
        worker is waiting for the fade and has written nothing yet; then call endProcessing after
        it. The fade then fades out what was heard, not silence. */
    bool beginProcessing() noexcept;
    void endProcessing() noexcept { processing.store (false); }
    /** Worker side: lets blocks be processed as usual until the fade is down. Opened when a
        state job is launched, so the blocks before its wait begins are not cut either. */
    void openGate() noexcept { gateOpen.store (true); }
    /** Worker side: closes the gate and returns once no block is processed through it. */
    void closeGate() noexcept;

    /** True once a block or a prepare has been reported. */
    bool hasAudioRun() const noexcept { return blocksDone.load() > 0; }
    /** The longest wait for a block before the worker stops waiting, in ms. */
    int getStallLimitMs() const noexcept;

private:
    std::atomic<bool> atBottom { false };
    std::atomic<juce::int64> blocksDone { 0 };
    std::atomic<juce::uint32> lastBlockMs { 0 };
    std::atomic<int> rampMs { 0 };
    std::atomic<int> blockMs { 0 };
    std::atomic<int> waiters { 0 };
    // The worker opens the gate while it waits and closes it before it writes; the audio side
    // marks the processing it lets through. Both sides store, then read the other's flag
    // (sequentially consistent), so the worker never writes while a block is processed.
    std::atomic<bool> gateOpen { false }, processing { false };
    // The audio side's last block shape, so its length in ms is worked out only when it changes.
    int lastSamples = -1;
    double lastRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoadingFadeHandshake)
};
