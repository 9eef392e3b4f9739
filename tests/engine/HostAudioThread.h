#pragma once

#include "../AllocationCounter.h"
#include "LooperRig.h"
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

namespace looper_testing
{
/** A host's audio thread playing the looper. Its transport rolls from the host's bar 0 in 4/4,
    at a tempo the test's thread may change while it plays (setTempo); its automation (parameter values) and controller events reach the looper
    before the block that starts at their sample, and a block is cut there, as hosts cut theirs
    at automation points. Blocks are all of one size or, with a seed, of random sizes up to it.
    With queuesInsideBlocks, the host cuts no block at its automation: every value that falls
    inside a block reaches the looper before it with its offset, as the VST3 wrapper hands over
    a host's parameter queues (Ardour's 1024-sample cycles).

    Real time: the test's thread dispatches messages while it waits, and the host sleeps after
    each block for a quarter of its duration (or less, see speedUp), so the message thread has
    its turns. Offline: the looper renders offline, blocks follow each other with no pause, and
    the test's thread dispatches nothing until the render has ended.

    The test's thread schedules events in the order of their samples, before start() or, in real
    time, while the host plays; one whose sample has passed reaches the next block. The
    allocation counter is armed on the host's thread from before its first block; it counts
    the looper's blocks and the host's parameter calls apart, since JUCE's own call that tells
    a processor of a host's value takes its listener lock. */
class HostAudioThread
{
public:
    enum class Mode
    {
        realTime,
        offline
    };

    static constexpr auto forever = std::numeric_limits<juce::int64>::max();
    /** A press lasts this long, as a host's automation of a button does. */
    static constexpr int pressLength = 960;

    HostAudioThread (Looper& l, Mode m, double bpm, int blockSize, juce::int64 randomSizeSeed = 0)
        : looper (l), mode (m), tempo (bpm), longest (blockSize), seed (randomSizeSeed), events (4096)
    {
    }

    /** The host's tempo from its next block on; its beat position goes on from where it is,
        as a host's does at a tempo change. Any thread. */
    void setTempo (double bpm) { tempo.store (bpm); }

    ~HostAudioThread() { finish(); }

    /** Automation: the host sets a parameter to a normalised value before the block at `sample`. */
    void set (juce::int64 sample, int parameterIndex, float value) { add ({ sample, false, parameterIndex, value }); }

    /** A button pressed at `sample` and let go `length` samples (20 ms) later. */
    void press (juce::int64 sample, int parameterIndex, int length = pressLength)
    {
        set (sample, parameterIndex, 1.0f);
        set (sample + length, parameterIndex, 0.0f);
    }

    /** A controller change `offset` samples into the block at `sample`, after any event
        scheduled before it there; an offset does not cut the block. */
    void controller (juce::int64 sample, int number, int value, int offset = 0) { add ({ sample, true, number, (float) value, offset }); }

    /** A sample the host has not reached yet, at or after every event scheduled so far: where
        the test's thread schedules what a user does now. */
    juce::int64 soon() const { return juce::jmax (played() + 2 * longest, lastScheduled); }

    /** Starts playing from the harness's current sample up to `endSample`; the first
        `outputCapacity` samples of channel 0 are kept in `out`. Test thread. */
    void start (juce::int64 endSample = forever, ProductHarness::Signal signal = ProductHarness::silence, size_t outputCapacity = 0)
    {
        end = endSample;
        input = std::move (signal);
        out.assign (outputCapacity, 0.0f);
        first = looper.h.samplesProcessed;
        playedTo = first;
        if (mode == Mode::offline)
            looper.looper.setNonRealtime (true);
        audio = std::thread ([this] { run(); });
    }

    /** Real time: dispatches messages until the host has played up to `sample`. */
    bool waitFor (juce::int64 sample)
    {
        return testing_helpers::runMessageLoopUntil ([&] { return played() >= sample || done.load(); }, 60000);
    }

    /** Lets the host play to the end given to start(), or, playing forever, stops it after its
        current block. Real time: dispatches messages meanwhile. Offline: dispatches none until the
        render's end; a render that waits for the message thread fails the test and is then let
        through. */
    void finish()
    {
        if (! audio.joinable())
            return;
        if (end == forever)
            stop = true;
        if (mode == Mode::realTime)
        {
            testing_helpers::runMessageLoopUntil ([&] { return done.load(); }, 120000);
        }
        else
        {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (120 * testing_helpers::slowdown);
            while (! done.load() && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            if (! done.load())
            {
                ADD_FAILURE() << "the offline render waited for the message thread";
                testing_helpers::runMessageLoopUntil ([&] { return done.load(); }, 60000);
            }
        }
        audio.join();
    }

    /** The host's sample that its next block starts at. Any thread. */
    juce::int64 played() const { return playedTo.load(); }
    /** The host's sample that out[0] was played at. */
    juce::int64 firstSample() const { return first; }

    /** Channel 0 of the blocks played, from firstSample() on. Read it where played() says. */
    std::vector<float> out;
    /** What the looper's blocks did on the host's thread. */
    std::atomic<std::size_t> blockAllocations { 0 }, blockFrees { 0 }, blockLocks { 0 };
    /** What the host's parameter calls did on its thread, and how many it made. */
    std::atomic<std::size_t> callAllocations { 0 }, callLocks { 0 }, calls { 0 };
    /** Real time: the host sleeps after each block for its duration divided by this. */
    std::atomic<int> speedUp { 4 };
    /** Blocks are not cut at automation: its values reach the looper as points at their
        offsets inside the block. Set before start(). */
    bool queuesInsideBlocks = false;

private:
    struct Event
    {
        juce::int64 sample;
        bool midi;
        int index;
        float value;
        int offset = 0;
    };

    void add (const Event& e)
    {
        jassert (e.sample >= lastScheduled);
        const int n = numEvents.load();
        jassert (n < (int) events.size());
        events[(size_t) n] = e;
        lastScheduled = juce::jmax (lastScheduled, e.sample);
        // Published after it is written: the host reads no further than the count.
        numEvents.store (n + 1, std::memory_order_release);
    }

    /** Hands an event to the looper before the block, at `offset` into it. */
    void deliver (const Event& e, int offset, const ScopedAllocationCounter& counter)
    {
        if (e.midi)
        {
            looper.h.midi.addEvent (juce::MidiMessage::controllerEvent (1, e.index, (int) e.value), offset + e.offset);
            return;
        }
        const auto allocations = counter.getAllocations(), locks = counter.getBlockingLocks();
        // What the VST3 wrapper does with each point of a press button's queue.
        looper.looper.setPointOffset (offset);
        looper.hostParam (e.index).setValueNotifyingHost (e.value);
        looper.looper.setPointOffset (0);
        callAllocations += counter.getAllocations() - allocations;
        callLocks += counter.getBlockingLocks() - locks;
        ++calls;
    }

    void run()
    {
        const ScopedAllocationCounter counter;
        juce::Random sizes (seed);
        auto& h = looper.h;
        int next = 0;
        // The beat position is counted from the last change of tempo: at one tempo throughout,
        // from the host's sample 0.
        double blockTempo = tempo.load();
        juce::int64 tempoFrom = 0;
        double ppqFrom = 0.0;
        while (! stop.load() && h.samplesProcessed < end)
        {
            const auto s = h.samplesProcessed;
            const int scheduled = numEvents.load (std::memory_order_acquire);
            auto n = (juce::int64) (seed != 0 ? 1 + sizes.nextInt (longest) : longest);
            n = juce::jmin (n, end - s);
            const auto deliveredTo = queuesInsideBlocks ? s + n : s + 1;
            for (; next < scheduled && events[(size_t) next].sample < deliveredTo; ++next)
                deliver (events[(size_t) next], (int) juce::jmax ((juce::int64) 0, events[(size_t) next].sample - s), counter);

            if (next < scheduled && ! queuesInsideBlocks)
                n = juce::jmin (n, events[(size_t) next].sample - s);

            if (const double asked = tempo.load(); asked != blockTempo)
            {
                ppqFrom += (double) (s - tempoFrom) / h.rate * blockTempo / 60.0;
                tempoFrom = s;
                blockTempo = asked;
            }
            h.host.bpm = blockTempo;
            h.host.ppqPosition = ppqFrom + (double) (s - tempoFrom) / h.rate * blockTempo / 60.0;
            h.host.ppqPositionOfLastBarStart = std::floor (h.host.ppqPosition / 4.0) * 4.0;
            h.host.timeInSamples = s;
            h.host.playing = true;

            const auto allocations = counter.getAllocations(), frees = counter.getFrees(), locks = counter.getBlockingLocks();
            h.processSamples ((int) n, input);
            blockAllocations += counter.getAllocations() - allocations;
            blockFrees += counter.getFrees() - frees;
            blockLocks += counter.getBlockingLocks() - locks;

            for (juce::int64 i = 0; i < n; ++i)
                if (const auto at = (size_t) (s - first + i); at < out.size())
                    out[at] = h.buffer.getSample (0, (int) i);
            playedTo.store (s + n);

            if (mode == Mode::realTime)
                std::this_thread::sleep_for (std::chrono::microseconds ((juce::int64) ((double) n / h.rate * 1.0e6 / speedUp.load())));
        }
        done = true;
    }

    Looper& looper;
    const Mode mode;
    std::atomic<double> tempo;
    const int longest;
    const juce::int64 seed;
    std::vector<Event> events;
    std::atomic<int> numEvents { 0 };
    juce::int64 lastScheduled = 0;
    juce::int64 end = forever, first = 0;
    ProductHarness::Signal input = ProductHarness::silence;
    std::atomic<juce::int64> playedTo { 0 };
    std::atomic<bool> stop { false }, done { false };
    std::thread audio;
};
}   // namespace looper_testing
