/*
 * Adds one run of floats onto another and can zero the source as it goes. A single templated loop,
 * mix, holds the arithmetic; thin wrappers fix its lane count and whether it clears, and the named
 * kernels build it for each register width. The public calls ask VectorWidth::choose for a kernel
 * by width and run what they get.
 */
#include "effects/WideMix.h"
#include "effects/VectorWidth.h"

// Wide registers pass only between bodies inlined into the kernel built for their width.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
/** dest += src, `lanes` at a time then one at a time; with ClearSource, src is zeroed behind. */
template <int lanes, bool clearSource, typename Source>
[[gnu::always_inline]] inline void mix (float* dest, Source* src, int n) noexcept
{
    using L = VectorWidth::Lanes<VectorWidth::Floats<lanes>>;
    int i = 0;
    // With n 10 and eight lanes this takes samples 0 to 7 in one step and leaves 8 and 9 to the
    // loop below; n 0 enters neither loop.
    for (; i + lanes <= n; i += lanes)
    {
        L::store (dest + i, L::load (dest + i) + L::load (src + i));
        if constexpr (clearSource)
            L::store (src + i, L::splat (0.0f));
    }
    for (; i < n; ++i)
    {
        dest[i] += src[i];
        if constexpr (clearSource)
            src[i] = 0.0f;
    }
}

template <int lanes>
[[gnu::always_inline]] inline void addRun (float* dest, const float* src, int n) noexcept { mix<lanes, false> (dest, src, n); }

template <int lanes>
[[gnu::always_inline]] inline void addAndClearRun (float* dest, float* src, int n) noexcept { mix<lanes, true> (dest, src, n); }

using AddKernel = void (*) (float*, const float*, int) noexcept;
using ClearKernel = void (*) (float*, float*, int) noexcept;

void addFour (float* d, const float* s, int n) noexcept { addRun<4> (d, s, n); }
void clearFour (float* d, float* s, int n) noexcept { addAndClearRun<4> (d, s, n); }
#if VARNOCK_WIDE_VECTORS
VARNOCK_EIGHT_LANES void addEight (float* d, const float* s, int n) noexcept { addRun<8> (d, s, n); }
VARNOCK_SIXTEEN_LANES void addSixteen (float* d, const float* s, int n) noexcept { addRun<16> (d, s, n); }
VARNOCK_EIGHT_LANES void clearEight (float* d, float* s, int n) noexcept { addAndClearRun<8> (d, s, n); }
VARNOCK_SIXTEEN_LANES void clearSixteen (float* d, float* s, int n) noexcept { addAndClearRun<16> (d, s, n); }
#else
// choose needs all three names to exist. canRun accepts only 4 in this build, so these nulls are
// never called.
constexpr AddKernel addEight = nullptr, addSixteen = nullptr;
constexpr ClearKernel clearEight = nullptr, clearSixteen = nullptr;
#endif
}   // namespace

void WideMix::add (float* dest, const float* src, int n, int width) noexcept
{
    if (const AddKernel k = VectorWidth::choose<addFour, addEight, addSixteen> (width))
        k (dest, src, n);
}

void WideMix::addAndClear (float* dest, float* src, int n, int width) noexcept
{
    // With a null kernel src is not cleared either, so its samples stay pending.
    if (const ClearKernel k = VectorWidth::choose<clearFour, clearEight, clearSixteen> (width))
        k (dest, src, n);
}

// Width 0 gives true, because the widest kernel falls back to four lanes.
bool WideMix::canRunWidth (int width) noexcept { return VectorWidth::choose<addFour, addEight, addSixteen> (width) != nullptr; }
