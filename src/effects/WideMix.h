#pragma once

/** Sums of whole runs of samples at the widest register the processor has: each output is the
    one float addition it would be one sample at a time, so every width gives the same bits.
    Any thread; allocates nothing. The runs must not overlap. */
namespace WideMix
{
/** dest[i] += src[i] for i below n. width: 4, 8 or 16 lanes, or 0 for the widest the processor
    runs; a width it can't run changes nothing. */
void add (float* dest, const float* src, int n, int width = 0) noexcept;

/** add, then src[i] = 0: a ring's pending samples mixed out and cleared in one pass. */
void addAndClear (float* dest, float* src, int n, int width = 0) noexcept;

/** Whether these can run `width` lanes here: 4 everywhere, 8 and 16 where the processor has them. */
bool canRunWidth (int width) noexcept;
}   // namespace WideMix
