#pragma once

#include "parameters/DeferredNotifier.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>
#include <functional>
#include <vector>

/** Audio buffers sized for one bar length, made off the audio thread and shared by reference. */
struct BarBufferSet : public juce::ReferenceCountedObject
{
    using Ptr = juce::ReferenceCountedObjectPtr<BarBufferSet>;

    /** The bar length in samples the buffers were made for. */
    int barLength = 0;
    /** The owner's buffers, each cleared; their meaning is the owner's. */
    std::vector<juce::AudioBuffer<float>> buffers;
};

/** Hands bar-sized buffers to the audio thread without letting it allocate or free them.

    The audio thread asks for a bar length; when the current set has another one, the message
    thread makes a new set (through the owner's factory) and offers it, and the audio thread takes
    it at its next block. Every set made stays referenced here until the audio thread has been
    seen past it, so its last reference always goes on the message thread, and views hold their
    own reference (getLatest) to whatever they draw. */
class BarBufferExchange : private DeferredNotifier::Client
{
public:
    using Factory = std::function<BarBufferSet::Ptr (int barLength)>;

    /** Message thread (any thread but the audio one): sets the factory. */
    explicit BarBufferExchange (Factory makeSet);
    ~BarBufferExchange() override;

    /** Makes and offers a set for the bar length at once. Preparation only: not while a block runs. */
    void prepare (int barLength);

    /** Audio thread, once per block: the set to use for the block; it stays valid until the next
        call. Null only before the first prepare. Lock-free, allocates nothing. */
    BarBufferSet* acquire() noexcept;

    /** Audio thread: asks for a set of that bar length unless the offered one has it already.
        Lock-free; the message thread answers within a few milliseconds. */
    void request (int barLength) noexcept;

    /** Message thread: the newest set, for views to draw from. */
    BarBufferSet::Ptr getLatest() const { return held.empty() ? nullptr : held.back(); }

    /** Message thread: makes a set for the asked length now when one is due (what the deferred
        tick does), and lets go of sets the audio thread no longer uses. */
    void serviceRequests();

private:
    void handleDeferredWork() override { serviceRequests(); }
    void offer (BarBufferSet::Ptr set);
    void releaseUnused();

    Factory factory;
    /** Every set still possibly in use, oldest first; message thread only. */
    std::vector<BarBufferSet::Ptr> held;
    // The offered set and the one the audio thread said it uses; both stay alive through `held`.
    std::atomic<BarBufferSet*> offered { nullptr }, active { nullptr };
    std::atomic<int> wantedLength { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarBufferExchange)
};
