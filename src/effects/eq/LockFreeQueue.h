#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** Carries floats from one writing thread (the audio thread) to one reading thread.
    The writer never waits and never allocates: values that find no room are dropped,
    unread values are never overwritten. Shared by reference count between producer and views. */
class LockFreeQueue : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<LockFreeQueue>;

    LockFreeQueue();
    ~LockFreeQueue() override = default;

    /** Writer: stores as many of the values as there is room for (at most capacity - 1). */
    void writeTo (const float* source, int numSamples) noexcept;

    /** Reader: copies up to maxSamples of the oldest unread values. */
    void readFrom (float* destination, int maxSamples) noexcept;

    /** Reader: appends the unread values to a circular buffer of ringSize elements at startIndex,
        dropping the oldest when more are pending than the ring holds. Returns the number read. */
    int readToArray (float* ring, int ringSize, int startIndex) noexcept;
    int readToArray (juce::Array<float>& ring, int startIndex) noexcept { return readToArray (ring.getRawDataPointer(), ring.size(), startIndex); }

    /** Empties the queue and changes its capacity. Neither side may run meanwhile;
        the storage only grows, so a queue sized once for its largest use never allocates again. */
    void setTotalSize (int newCapacity);

    /** The number of values ready to read. */
    int getNumReady() const noexcept { return fifo.getNumReady(); }

    /** The capacity; the queue holds at most one less. */
    int getTotalSize() const noexcept { return fifo.getTotalSize(); }

private:
    static constexpr int defaultCapacity = 1000;

    juce::AbstractFifo fifo { defaultCapacity };
    std::vector<float> samples;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockFreeQueue)
};
