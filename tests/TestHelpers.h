#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "parameters/DeferredNotifier.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <malloc.h>
#include <unistd.h>

namespace testing_helpers
{
/** How many times longer a timing bound may be in this build: sanitized code runs several
    times slower, and a bound on wall time would then measure the sanitizer, not the code. */
#if defined(__SANITIZE_THREAD__)
constexpr int slowdown = 8;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int slowdown = 3;
#else
constexpr int slowdown = 1;
#endif

/** Runs the message loop until the condition holds or the time-out passes; returns the condition.
    The time-out grows with the build's slowdown: it only bounds a wait for what must happen. */
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs * (juce::uint32) slowdown;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();
        mm->runDispatchLoopUntil (5);
    }
    return true;
}

/** Runs the message loop until every call posted before this one has run; false on time-out.
    The queue is first in, first out, so a marker posted now runs after all of them. */
inline bool runPostedMessages (int timeoutMs = 5000)
{
    // Shared: after a time-out the marker may still run once this frame is gone.
    auto ran = std::make_shared<std::atomic<bool>> (false);
    if (! juce::MessageManager::callAsync ([ran] { ran->store (true); }))
        return false;
    return runMessageLoopUntil ([&] { return ran->load(); }, timeoutMs);
}

/** Runs the message loop until the deferred notifier has made a pass that began after this
    call, so every deferred request made before it has been handled; false on time-out. One
    pass handles every waiting client, so a request of our own marks it. */
inline bool runDeferredWork (int timeoutMs = 5000)
{
    struct Marker : DeferredNotifier::Client
    {
        ~Marker() override { stopDeferredWork(); }
        void handleDeferredWork() override { handled = true; }
        bool handled = false;
    } marker;
    marker.requestDeferredWork();
    return runMessageLoopUntil ([&] { return marker.handled; }, timeoutMs);
}

/** Runs the message loop for a fixed time, so posted calls and timers get their turn. Use it
    only before checking that something did not happen; wait for what must happen by condition. */
inline void runMessageLoopFor (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Fills in the parts of a processor that test doubles never use, so each double states only
    what it does: name, processing and, for a hosted plug-in, its description. */
template <typename Base>
class StubProcessor : public Base
{
public:
    using Base::Base;

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** A host transport that tests set by hand. */
class FakePlayHead : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    int numerator = 4, denominator = 4;
    double ppqPosition = 0.0;
    double ppqPositionOfLastBarStart = 0.0;
    juce::int64 timeInSamples = 0;
    bool playing = true, recording = false, looping = false;
    bool hasPosition = true;   // false: the host reports no position at all
    bool givesTempo = true, givesTimeSignature = true, givesPpq = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        if (givesTempo)
            info.setBpm (bpm);
        if (givesTimeSignature)
            info.setTimeSignature (TimeSignature { numerator, denominator });
        if (givesPpq)
        {
            info.setPpqPosition (ppqPosition);
            info.setPpqPositionOfLastBarStart (ppqPositionOfLastBarStart);
        }
        info.setTimeInSamples (timeInSamples);
        info.setTimeInSeconds ((double) timeInSamples / 48000.0);
        info.setIsPlaying (playing);
        info.setIsRecording (recording);
        info.setIsLooping (looping);
        return info;
    }

    /** Moves the transport on by one block, as a playing host does between callbacks. */
    void advance (int numSamples, double sampleRate)
    {
        if (! playing)
            return;
        timeInSamples += numSamples;
        ppqPosition += numSamples / sampleRate * bpm / 60.0;
        const double barLength = numerator * 4.0 / denominator;
        ppqPositionOfLastBarStart = std::floor (ppqPosition / barLength) * barLength;
    }
};

/** A play head like JUCE 7.0.5's standalone device: its time in samples, counted by whoever
    drives the product, and nothing else; the transport not playing. */
class DevicePlayHead : public juce::AudioPlayHead
{
public:
    DevicePlayHead (const juce::int64& samplesProcessed, double sampleRate) : samples (samplesProcessed), rate (sampleRate) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / rate);
        return info;
    }

private:
    const juce::int64& samples;
    const double rate;
};

/** Watches the process's resident memory from its own thread, every millisecond while it
    lives, so that a test can bound how much memory one action took at its peak. Memory
    freed again before the next look is missed; what a load holds while it works is not. */
class PeakMemoryProbe
{
public:
    PeakMemoryProbe() : baseline ((releaseFreedPages(), residentBytes())), peak (baseline)
    {
        watcher = std::thread ([this] {
            while (! stopped.load())
            {
                peak.store (std::max (peak.load(), residentBytes()));
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });
    }
    ~PeakMemoryProbe() { stop(); }

    /** Stops watching; the figures then stay as they are. */
    void stop()
    {
        if (stopped.exchange (true))
            return;
        watcher.join();
        peak.store (std::max (peak.load(), residentBytes()));
    }

    /** The largest resident size seen, less the size when the probe was made. */
    long long peakGrowthBytes() const { return std::max (0LL, peak.load() - baseline); }

    static long long residentBytes()
    {
        long long pages = 0, resident = 0;
        std::ifstream ("/proc/self/statm") >> pages >> resident;
        return resident * (long long) sysconf (_SC_PAGESIZE);
    }

private:
    /** Hands the pages of freed blocks back, so that memory the action reuses counts again. */
    static void releaseFreedPages()
    {
#if defined(__GLIBC__) && ! defined(__SANITIZE_ADDRESS__) && ! defined(__SANITIZE_THREAD__)
        malloc_trim (0);
#endif
    }

    const long long baseline;
    std::atomic<long long> peak;
    std::atomic<bool> stopped { false };
    std::thread watcher;
};

/** A thread standing in for a host's, joined when it goes out of scope, an early return of a
    failed assertion included. Not juce::Thread::launch: in JUCE 7.0.5 a launched function that
    ends at once deletes its thread while startThread still holds that thread's lock. */
class HostThread
{
public:
    explicit HostThread (std::function<void()> work) : thread (std::move (work)) {}
    ~HostThread() { thread.join(); }

private:
    std::thread thread;
};
/** Notes the areas that repaints of a component mark as changed; the component owns it once
    set as its cached image (setCachedComponentImage), and paints as without it. */
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : owner (c) {}
    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
    bool invalidateAll() override { marked.add (owner.getLocalBounds()); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { marked.add (area); return true; }
    void releaseResources() override {}

    /** Installs a recorder on the component and returns it. */
    static RepaintRecorder& on (juce::Component& c)
    {
        auto* recorder = new RepaintRecorder (c);
        c.setCachedComponentImage (recorder);
        return *recorder;
    }

    juce::Component& owner;
    juce::RectangleList<int> marked;
};

} // namespace testing_helpers
