#pragma once

/** The register width a float kernel runs at, chosen at run time: four lanes everywhere, eight
    where the processor has AVX2 and sixteen where it has AVX-512F. The wide kernels are the
    same source compiled for those targets with contraction into fused multiply-adds off, so
    every width rounds exactly as the four-lane one does. Any thread. */
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #define VARNOCK_WIDE_VECTORS 1
 #define VARNOCK_EIGHT_LANES [[gnu::target ("avx2"), gnu::optimize ("fp-contract=off")]]
 #define VARNOCK_SIXTEEN_LANES [[gnu::target ("avx512f"), gnu::optimize ("fp-contract=off")]]
#else
 #define VARNOCK_WIDE_VECTORS 0
#endif

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace VectorWidth
{
/** Whether this processor runs `lanes` floats to a register. */
inline bool canRun (int lanes) noexcept
{
#if VARNOCK_WIDE_VECTORS
    __builtin_cpu_init();
    if (lanes == 16)
        return __builtin_cpu_supports ("avx512f");
    if (lanes == 8)
        return __builtin_cpu_supports ("avx2");
#endif
    return lanes == 4;
}

/** Of a kernel for each width, the one for `lanes`; null where the processor can't run it. */
template <typename Kernel>
Kernel pick (int lanes, Kernel four, Kernel eight, Kernel sixteen) noexcept
{
    if (! canRun (lanes))
        return nullptr;
    return lanes == 16 ? sixteen : lanes == 8 ? eight : four;
}

/** Of a kernel for each width, the widest the processor runs. Callers keep the answer: the
    processor doesn't change. */
template <typename Kernel>
Kernel widest (Kernel four, Kernel eight, Kernel sixteen) noexcept
{
    for (int lanes : { 16, 8 })
        if (auto k = pick (lanes, four, eight, sixteen))
            return k;
    return four;
}

/** The kernel a caller asks for by its width: 0 for the widest the processor runs (found once
    for each set of kernels), else that width, or null where the processor can't run it. */
template <auto four, auto eight, auto sixteen>
decltype (four) choose (int lanes) noexcept
{
    using Kernel = decltype (four);
    static const Kernel widestKernel = widest<Kernel> (four, eight, sixteen);
    return lanes == 0 ? widestKernel : pick<Kernel> (lanes, four, eight, sixteen);
}
}   // namespace VectorWidth

#if defined(__GNUC__)
// The wide registers only pass between functions built for their width (always inlined here),
// so the note that their calling convention differs elsewhere doesn't apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace VectorWidth
{
/** `lanes` floats (or 32-bit integers) as one value: arithmetic, comparisons and `?:` act on
    each lane alone, exactly as on a single float, so one body written for a lane type gives the
    same bits at every width. A comparison gives a mask of all ones or zeros in each lane. Use
    the wider ones only inside functions built for their width. */
template <int lanes> struct Registers;
#define VARNOCK_REGISTERS(lanes)                                                          \
    template <> struct Registers<lanes>                                                   \
    {                                                                                     \
        typedef float Floats __attribute__ ((vector_size (4 * lanes)));                   \
        typedef std::int32_t Ints __attribute__ ((vector_size (4 * lanes)));              \
        typedef std::uint32_t Bits __attribute__ ((vector_size (4 * lanes)));             \
    };
VARNOCK_REGISTERS (4)
VARNOCK_REGISTERS (8)
VARNOCK_REGISTERS (16)
#undef VARNOCK_REGISTERS

template <int lanes> using Floats = typename Registers<lanes>::Floats;

/** What a body needs of its lane type beyond the operators: a plain float, or Floats<lanes>. */
template <typename V> struct Lanes;

template <> struct Lanes<float>
{
    static constexpr int count = 1;
    using Int = std::int32_t;
    using UInt = std::uint32_t;
    static float splat (float x) noexcept { return x; }
    static float load (const float* p) noexcept { return *p; }
    static void store (float* p, float x) noexcept { *p = x; }
    static UInt bitsOf (float x) noexcept { UInt b; std::memcpy (&b, &x, sizeof (b)); return b; }
    static float fromBits (UInt b) noexcept { float x; std::memcpy (&x, &b, sizeof (x)); return x; }
    static float toFloat (Int i) noexcept { return (float) i; }
    static Int truncate (float x) noexcept { return (Int) x; }
};

template <int lanes> struct VectorLanes
{
    static constexpr int count = lanes;
    using V = Floats<lanes>;
    using Int = typename Registers<lanes>::Ints;
    using UInt = typename Registers<lanes>::Bits;
    [[gnu::always_inline]] static V splat (float x) noexcept
    {
        V v;
        for (int k = 0; k < lanes; ++k)
            v[k] = x;
        return v;
    }
    [[gnu::always_inline]] static V load (const float* p) noexcept { V v; std::memcpy (&v, p, sizeof (v)); return v; }
    [[gnu::always_inline]] static void store (float* p, const V& v) noexcept { std::memcpy (p, &v, sizeof (v)); }
    [[gnu::always_inline]] static UInt bitsOf (const V& x) noexcept { return (UInt) x; }
    [[gnu::always_inline]] static V fromBits (const UInt& b) noexcept { return (V) b; }
    [[gnu::always_inline]] static V toFloat (const Int& i) noexcept { return __builtin_convertvector (i, V); }
    [[gnu::always_inline]] static Int truncate (const V& x) noexcept { return __builtin_convertvector (x, Int); }
};

template <> struct Lanes<Floats<4>> : VectorLanes<4> {};
template <> struct Lanes<Floats<8>> : VectorLanes<8> {};
template <> struct Lanes<Floats<16>> : VectorLanes<16> {};
}   // namespace VectorWidth
#pragma GCC diagnostic pop
#endif
