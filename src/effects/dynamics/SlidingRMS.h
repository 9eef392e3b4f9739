#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** RMS and peak of the last few samples of a stream, kept by its one user on one thread: no
    queue, no lock. Storage is sized in prepare; the window may change later without allocating,
    up to the prepared capacity. */
class SlidingRMS
{
public:
    SlidingRMS() = default;

    /** Sizes the storage for windows of up to maxWindow samples, and for blocks of up to maxBlock
        through pushBlock, and clears. Not the audio thread. */
    void prepare (int maxWindow, int maxBlock = 0);
    /** Sets the window, limited to 1..capacity; a change clears the history. Never allocates. */
    void setWindow (int newWindow) noexcept;
    /** Appends one sample; its square counts at most 1. */
    void push (float x) noexcept
    {
        const float sq = juce::jmin (1.0f, x * x);
        sum += (double) sq - (double) squares[(size_t) pos];
        squares[(size_t) pos] = sq;
        samples[(size_t) pos] = x;
        if (++pos == window)
        {
            pos = 0;
            // Once per turn the sum is rebuilt, so rounding never piles up over a long run.
            resum();
        }
    }
    /** Appends a block and gives the window's RMS after each sample, or with peaks the magnitude
        of its largest sample: what push followed by getRMS or getPeak gives, up to rounding, in
        loops that vectorise. Blocks longer than prepared, and long windows, go sample by sample.
        levels must not overlap x. The window's sums run `width` to a register (0: the widest
        canRunWidth allows; one it can't run changes nothing); every width gives the same bits.
        Never allocates. */
    void pushBlock (const float* x, float* levels, int n, bool peaks, int width = 0) noexcept;
    /** Whether pushBlock can run `width` sums to a register here: 4 everywhere, 8 and 16 where
        the processor has the registers. */
    static bool canRunWidth (int width) noexcept;
    /** The window's RMS, 0..1. */
    float getRMS() const noexcept { return std::sqrt ((float) (juce::jlimit (0.0, (double) window, sum) * inverseWindow)); }
    /** The window's sample of largest magnitude, signed. */
    float getPeak() const noexcept;
    /** The current window in samples. */
    int getWindow() const noexcept { return window; }
    /** The largest window that needs no allocation. */
    int getCapacity() const noexcept { return (int) samples.size(); }

private:
    // Inline: a short window rebuilds its sum every few samples.
    void resum() noexcept
    {
        double s = 0.0;
        for (int i = 0; i < window; ++i)
            s += (double) squares[(size_t) i];
        sum = s;
    }

    /** The last window - 1 values before a block, then the block's, for pushBlock. */
    std::vector<float> blockWork;
    std::vector<float> samples { 0.0f }, squares { 0.0f };
    int window = 1, pos = 0;
    double inverseWindow = 1.0;
    double sum = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlidingRMS)
};
