#include "framework/LoadingFadeHandshake.h"

namespace
{
int toMs (int samples, double sampleRate) noexcept
{
    if (sampleRate <= 0.0 || samples <= 0)
        return 0;
    return (int) std::ceil (1000.0 * samples / sampleRate);
}

constexpr int pollMs = 2;
constexpr int minimumStallLimitMs = 20;
// However the callback behaves, a load never waits longer than this for its fade.
constexpr juce::uint32 longestWaitMs = 2000;
} // namespace

void LoadingFadeHandshake::prepare (int rampLengthSamples, double sampleRate) noexcept
{
    rampMs = toMs (rampLengthSamples, sampleRate);
}

void LoadingFadeHandshake::blockDone (bool fadeAtBottom, int numSamples, double sampleRate) noexcept
{
    atBottom = fadeAtBottom;
    if (numSamples != lastSamples || sampleRate != lastRate)
    {
        lastSamples = numSamples;
        lastRate = sampleRate;
        blockMs = toMs (numSamples, sampleRate);
    }
    // A block before the worker started waiting tells it nothing (it measures from the later of
    // its request and the last block), so the clock is read only while a worker waits.
    if (waiters.load() > 0)
        lastBlockMs = juce::Time::getMillisecondCounter();
    blocksDone.fetch_add (1);
}

bool LoadingFadeHandshake::beginProcessing() noexcept
{
    processing.store (true);
    if (gateOpen.load())
        return true;
    processing.store (false);
    return false;
}

void LoadingFadeHandshake::closeGate() noexcept
{
    gateOpen.store (false);
    // A block let through before the gate closed ends within its own time.
    while (processing.load())
        juce::Thread::yield();
}

int LoadingFadeHandshake::getStallLimitMs() const noexcept
{
    // Twice the ramp, but never less than two host blocks: large host buffers arrive less often
    // than a 10 ms ramp lasts.
    return juce::jmax (minimumStallLimitMs, 2 * rampMs.load(), 2 * blockMs.load());
}

LoadingFadeHandshake::WaitResult LoadingFadeHandshake::waitForSilence (juce::Thread& worker,
                                                                       const juce::AudioProcessor& processor)
{
    return waitForSilence (&worker, &processor);
}

LoadingFadeHandshake::WaitResult LoadingFadeHandshake::waitForSilence (juce::Thread* worker,
                                                                       const juce::AudioProcessor* processor)
{
    waiters.fetch_add (1);
    openGate();
    const struct Leave
    {
        LoadingFadeHandshake& h;
        ~Leave()
        {
            h.closeGate();
            h.waiters.fetch_sub (1);
        }
    } leave { *this };
    const auto started = juce::Time::getMillisecondCounter();

    for (;;)
    {
        if (worker != nullptr && worker->threadShouldExit())
            return WaitResult::exitRequested;
        if (atBottom.load())
            return WaitResult::silent;
        if (processor != nullptr && processor->isSuspended())
            return WaitResult::suspended;
        if (rampMs.load() == 0 && blocksDone.load() == 0)
            return WaitResult::unprepared;

        // Measured from the later of our request and the last block: a block that arrived just
        // before the request tells nothing about whether more will come.
        const auto now = juce::Time::getMillisecondCounter();
        const auto last = blocksDone.load() > 0 ? lastBlockMs.load() : started;
        const auto since = (juce::uint32) juce::jmin (now - started, now - last);
        if ((int) since > getStallLimitMs() || now - started > longestWaitMs)
            return WaitResult::audioStalled;

        if (worker != nullptr)
            worker->wait (pollMs);
        else
            juce::Thread::sleep (pollMs);
    }
}
