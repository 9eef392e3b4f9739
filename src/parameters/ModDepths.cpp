/*
 * Changes the depths in an order that lets another thread read them meanwhile.
 */
#include "parameters/ModDepths.h"

void ModDepths::set (int index, float depth) noexcept
{
    if (index < 0 || index >= capacity)
        return;

    // New slots are zeroed before the count shows them, so a reader never sees a stale depth.
    for (int i = size(); i < index; ++i)
        depths[(std::size_t) i].store (0.0f, std::memory_order_relaxed);
    depths[(std::size_t) index].store (depth, std::memory_order_relaxed);

    // The release store pairs with the acquire in size(): whoever sees the new count also sees the
    // slots below it filled.
    if (index >= size())
        count.store (index + 1, std::memory_order_release);
}

void ModDepths::addArray (std::initializer_list<float> values) noexcept
{
    for (auto v : values)
        add (v);
}

void ModDepths::remove (int index) noexcept
{
    const int n = size();
    if (index < 0 || index >= n)
        return;

    // Removing 0 from {a, b, c} leaves b, c, c until the count drops to 2.
    for (int i = index; i < n - 1; ++i)
        depths[(std::size_t) i].store (depths[(std::size_t) i + 1].load (std::memory_order_relaxed), std::memory_order_relaxed);
    count.store (n - 1, std::memory_order_release);
}
