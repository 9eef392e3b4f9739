#pragma once

#include <array>
#include <cstddef>
#include <atomic>
#include <initializer_list>

/** The depth of each of an owner's modulators on one value, by modulator index.

    The storage is fixed and never moves, and every depth and the count are atomics, so the
    audio callback reads depths while the message or load-save thread sets, adds or removes
    them. Writers keep to the capacity: a depth past it is dropped. */
class ModDepths
{
public:
    static constexpr int capacity = 64;

    /** Number of depths set so far. Any thread. */
    int size() const noexcept { return count.load (std::memory_order_acquire); }
    /** True when no depth is set. */
    bool isEmpty() const noexcept { return size() == 0; }
    /** Depth i, or 0 when it was never set. Any thread. */
    float operator[] (int index) const noexcept { return index >= 0 && index < size() ? getUnchecked (index) : 0.0f; }
    /** Depth i; i must lie in 0..capacity-1. */
    float getUnchecked (int index) const noexcept { return depths[(std::size_t) index].load (std::memory_order_relaxed); }
    /** The last depth, or 0. */
    float getLast() const noexcept { return (*this)[size() - 1]; }
    /** The first depth's storage; it stays at this address for the object's life. */
    const std::atomic<float>* getRawDataPointer() const noexcept { return depths.data(); }

    /** Sets depth i, growing the count with zero depths up to it; ignored past the capacity. */
    void set (int index, float depth) noexcept;
    /** Appends a depth; ignored when full. */
    void add (float depth) noexcept { set (size(), depth); }
    /** Appends several depths. */
    void addArray (std::initializer_list<float> values) noexcept;
    /** Removes depth i and moves the later ones down by one. */
    void remove (int index) noexcept;
    /** Forgets every depth. */
    void clearQuick() noexcept { count.store (0, std::memory_order_release); }

    /** Iteration over the depths present when begun. */
    struct Iterator
    {
        const ModDepths* owner;
        int index;
        float operator*() const noexcept { return owner->getUnchecked (index); }
        Iterator& operator++() noexcept
        {
            ++index;
            return *this;
        }
        bool operator!= (const Iterator& other) const noexcept { return index != other.index; }
    };
    Iterator begin() const noexcept { return { this, 0 }; }
    Iterator end() const noexcept { return { this, size() }; }

private:
    std::array<std::atomic<float>, capacity> depths {};
    std::atomic<int> count { 0 };
};
