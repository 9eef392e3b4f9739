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
}   // namespace VectorWidth
