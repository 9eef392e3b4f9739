/*
 * Computes an octave-up read of a channel, two source samples per output, with an interchangeable
 * kernel for each register width. The run function picks a kernel through VectorWidth::choose; the
 * kernel handles whole registers first, then single outputs through OctaveRead::one. The vector
 * loop and the scalar function must keep the same operations in the same order, because a block's
 * outputs may be split between them and have to match bit for bit.
 */
#include "effects/time/OctaveRead.h"
#include "effects/VectorWidth.h"

#include <cmath>
#include <utility>

// Wide registers pass only between bodies inlined into the kernel built for their width.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
// The limit is inclusive: a magnitude of exactly 100 passes, anything above becomes 0.
constexpr float refusedSample = 100.0f;

// Lane numbers for a shuffle across two joined registers: with 4 lanes, first = 0 gives 0, 2, 4, 6
// and first = 1 gives 1, 3, 5, 7.
template <int lanes, std::size_t... k>
[[gnu::always_inline]] inline typename VectorWidth::Registers<lanes>::Ints everyOther (int first, std::index_sequence<k...>) noexcept
{
    return typename VectorWidth::Registers<lanes>::Ints { (int) (2 * k) + first... };
}

/** Outputs from i on, `lanes` at a time, while a whole register fits; returns the first left. */
template <int lanes>
[[gnu::always_inline]] inline int octaveRun (const float* src, float* out, int i, int n, float c0, float c1, float frac) noexcept
{
    using V = VectorWidth::Floats<lanes>;
    using L = VectorWidth::Lanes<V>;
    using Ints = typename L::Int;
    const auto evens = everyOther<lanes> (0, std::make_index_sequence<(std::size_t) lanes>()), odds = everyOther<lanes> (1, std::make_index_sequence<(std::size_t) lanes>());

    // Whole positions as floats, exact far beyond any block.
    V whole;
    for (int k = 0; k < lanes; ++k)
        whole[k] = (float) (2 * (i + k));
    const V step = L::splat ((float) (2 * lanes)), start = L::splat (frac), limit = L::splat (refusedSample);
    const V a0 = L::splat (c0), a1 = L::splat (c1);
    // Every bit but the sign, so the AND below yields the absolute value.
    const auto magnitude = L::bitsOf (L::splat (0.0f)) | 0x7fffffffu;

    for (; i + lanes <= n; i += lanes)
    {
        const float* s = src + 2 * i;
        // The loads one sample back supply the predecessor of each even sample; an odd sample's
        // predecessor is the even one already loaded. The furthest read is 2 * (i + lanes) - 1,
        // within the source range for n.
        const V a = L::load (s), b = L::load (s + lanes), am = L::load (s - 1), bm = L::load (s - 1 + lanes);
        const V even = __builtin_shuffle (a, b, evens), odd = __builtin_shuffle (a, b, odds);
        const V before = __builtin_shuffle (am, bm, evens);
        // Not a no-op: the addition rounds the fraction to the float spacing at that position. At
        // 1048576 the spacing is 0.125, so 0.3 becomes 0.25.
        const V f = (start + whole) - whole;
        whole += step;
        const V p0 = a0 * even + a1 * before, p1 = a0 * odd + a1 * even;
        const V y = p0 + f * (p1 - p0);
        // A comparison with NaN is false, so its mask is zero and the AND stores silence, as for
        // loud samples.
        const Ints loudEnough = (V) (L::bitsOf (y) & magnitude) <= limit;
        L::store (out + i, L::fromBits (L::bitsOf (y) & (typename L::UInt) loudEnough));
    }
    return i;
}

template <int lanes>
[[gnu::always_inline]] inline void runAt (const float* src, float* out, int from, int n, float c0, float c1, float frac) noexcept
{
    int i = octaveRun<lanes> (src, out, from, n, c0, c1, frac);
    // With 16 lanes and 23 outputs, 16 go in one register, 4 here and 3 singly.
    if constexpr (lanes > 4)
        i = octaveRun<4> (src, out, i, n, c0, c1, frac);
    for (; i < n; ++i)
        out[i] = OctaveRead::one (src, i, c0, c1, frac);
}

using Kernel = void (*) (const float*, float*, int, int, float, float, float) noexcept;

void runFour (const float* s, float* o, int from, int n, float c0, float c1, float f) noexcept { runAt<4> (s, o, from, n, c0, c1, f); }
#if VARNOCK_WIDE_VECTORS
VARNOCK_EIGHT_LANES void runEight (const float* s, float* o, int from, int n, float c0, float c1, float f) noexcept { runAt<8> (s, o, from, n, c0, c1, f); }
VARNOCK_SIXTEEN_LANES void runSixteen (const float* s, float* o, int from, int n, float c0, float c1, float f) noexcept { runAt<16> (s, o, from, n, c0, c1, f); }
#else
// Null entries keep the same choose call valid in builds without the wide kernels.
constexpr Kernel runEight = nullptr, runSixteen = nullptr;
#endif
}   // namespace

float OctaveRead::one (const float* src, int i, float c0, float c1, float frac) noexcept
{
    const float whole = (float) (2 * i);
    const float f = (frac + whole) - whole;
    // For i = 3 this reads samples 5, 6 and 7, so i = 0 needs a valid sample before src.
    const float q0 = c0 * src[2 * i] + c1 * src[2 * i - 1], q1 = c0 * src[2 * i + 1] + c1 * src[2 * i];
    const float y = q0 + f * (q1 - q0);
    // Too loud, infinite or not a number.
    return std::abs (y) <= refusedSample ? y : 0.0f;
}

bool OctaveRead::canRunWidth (int width) noexcept { return VectorWidth::choose<runFour, runEight, runSixteen> (width) != nullptr; }

void OctaveRead::run (const float* src, float* out, int from, int n, float c0, float c1, float frac, int width) noexcept
{
    if (const Kernel kernel = VectorWidth::choose<runFour, runEight, runSixteen> (width))
        kernel (src, out, from, n, c0, c1, frac);
}
