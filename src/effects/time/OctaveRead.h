#pragma once

/** The stutter's read of a grain an octave up: output i interpolates, at the fraction its
    position (frac + 2i) keeps once rounded to float, between source samples 2i and 2i + 1, each
    low-passed with the one before it (c0 * x[k] + c1 * x[k - 1]). Every width of register gives
    the same bits as one output at a time, so a processor's width never moves the sound. */
namespace OctaveRead
{
/** Outputs from..n-1 of one channel into out; src must hold samples 2 * from - 1 to 2 * n - 1.
    Samples louder than 100, infinite or NaN come out as silence. width: 4, 8 or 16 lanes, or 0 for
    the widest this processor runs; a width it can't run writes nothing. Any thread; allocates nothing. */
void run (const float* src, float* out, int from, int n, float c0, float c1, float frac, int width = 0) noexcept;

/** Whether run can take `width` lanes here: 4 everywhere, 8 and 16 where the processor has them. */
bool canRunWidth (int width) noexcept;

/** Output i alone, the arithmetic every width follows. */
float one (const float* src, int i, float c0, float c1, float frac) noexcept;
}   // namespace OctaveRead
