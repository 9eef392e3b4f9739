#pragma once

#include <juce_graphics/juce_graphics.h>
#include <atomic>

/** A colour that the audio thread writes and painting reads with no lock: packed into one
    32-bit word, so a reader sees either the old colour or the new one, never a mix. */
class AtomicColour
{
public:
    AtomicColour (juce::Colour initial) noexcept : argb (initial.getARGB()) {}

    /** The colour now; any thread. */
    juce::Colour load() const noexcept { return juce::Colour (argb.load (std::memory_order_relaxed)); }
    /** Replaces the colour; any thread, lock-free. */
    void store (juce::Colour c) noexcept { argb.store (c.getARGB(), std::memory_order_relaxed); }
    AtomicColour& operator= (juce::Colour c) noexcept
    {
        store (c);
        return *this;
    }

private:
    std::atomic<juce::uint32> argb;
    static_assert (std::atomic<juce::uint32>::is_always_lock_free);
};
