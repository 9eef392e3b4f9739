#include "effects/eq/MultiBandEQKernel.h"
#include "effects/VectorWidth.h"

#include <utility>

namespace
{
using MultiBandEQKernel::Band;

/** W doubles side by side; the compiler's generic vectors let one source serve every width. */
template <int W>
struct LaneType
{
    typedef double type __attribute__ ((vector_size (W * sizeof (double))));
    typedef float narrow __attribute__ ((vector_size (W * sizeof (float))));
};
template <int W>
using Lanes = typename LaneType<W>::type;

/** Eight lanes, a band's left and right side by side: bands 2 and 3 (two filters) first, then
    bands 1 and 4 (one filter), so that the registers of short bands can stop after two stages. */
constexpr int laneBand[4] { 1, 2, 0, 3 };
constexpr int totalLanes = 8;

/** Samples whose band outputs wait on the stack for the sum. */
constexpr int stretch = 64;

template <int W>
struct Registers
{
    static constexpr int count = totalLanes / W;
    /** Stages register r runs: four where it holds a two-filter band; at 8 lanes the one-filter
        bands ride along through identity stages. */
    static constexpr int stagesOf (int r) { return (r * W < 4 || W == totalLanes) ? 4 : 2; }
};

template <int W>
[[gnu::always_inline]] inline void processWidth (const Band* bands, const float* const* in, float* const* out, int n) noexcept
{
    using V = Lanes<W>;
    using F = typename LaneType<W>::narrow;
    constexpr int R = Registers<W>::count;

    // A stage past a band's filters is 1, 0, 0, 0, 0 from a state of 0: y = x + 0 and the state
    // stays 0, so the band's output passes unchanged.
    V k[R][4][5], s[R][4][2];
    for (int r = 0; r < R; ++r)
        for (int st = 0; st < 4; ++st)
            for (int l = 0; l < W; ++l)
            {
                const int lane = r * W + l, channel = lane & 1;
                const Band& b = bands[laneBand[lane / 2]];
                const int filter = st / 2, stage = st % 2;
                const bool real = b.k[filter] != nullptr;
                for (int j = 0; j < 5; ++j)
                    k[r][st][j][l] = real ? b.k[filter][stage][(size_t) j] : (j == 0 ? 1.0 : 0.0);
                for (int v = 0; v < 2; ++v)
                    s[r][st][v][l] = real ? b.state[filter][stage][(size_t) channel][(size_t) v] : 0.0;
            }

    float gain[4], step[4];
    for (int b = 0; b < 4; ++b)
    {
        // addFromWithRamp's step: (end - start) / n, added once per sample.
        gain[b] = bands[b].g0;
        step[b] = bands[b].g1 == bands[b].g0 ? 0.0f : (bands[b].g1 - bands[b].g0) / (float) n;
    }

    alignas (64) float rows[stretch][totalLanes];
    for (int start = 0; start < n; start += stretch)
    {
        const int m = juce::jmin (stretch, n - start);
        for (int i = 0; i < m; ++i)
        {
            const double l = (double) in[0][start + i], rr = (double) in[1][start + i];
            V x;
            for (int j = 0; j < W; ++j)
                x[j] = (j & 1) ? rr : l;
            for (int r = 0; r < R; ++r)
            {
                V u = x;
                for (int st = 0; st < Registers<W>::stagesOf (r); ++st)
                {
                    // The first filter's block ends in float before the second reads it.
                    if (st == 2)
                        u = __builtin_convertvector (__builtin_convertvector (u, F), V);
                    const V y = (u * k[r][st][0]) + s[r][st][0];
                    s[r][st][0] = (u * k[r][st][1]) - (y * k[r][st][3]) + s[r][st][1];
                    s[r][st][1] = (u * k[r][st][2]) - (y * k[r][st][4]);
                    u = y;
                }
                const F f = __builtin_convertvector (u, F);
                __builtin_memcpy (&rows[i][r * W], &f, sizeof (f));
            }
        }
        // The bands in order into each channel, as the band-by-band sum adds them.
        for (int i = 0; i < m; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                float sum = gain[0] * rows[i][4 + c];
                sum += gain[1] * rows[i][0 + c];
                sum += gain[2] * rows[i][2 + c];
                sum += gain[3] * rows[i][6 + c];
                out[c][start + i] = sum;
            }
            for (int b = 0; b < 4; ++b)
                gain[b] += step[b];
        }
    }

    for (int r = 0; r < R; ++r)
        for (int st = 0; st < 4; ++st)
            for (int l = 0; l < W; ++l)
            {
                const int lane = r * W + l, channel = lane & 1;
                const Band& b = bands[laneBand[lane / 2]];
                if (b.k[st / 2] == nullptr)
                    continue;
                auto& state = b.state[st / 2][st % 2][(size_t) channel];
                for (int v = 0; v < 2; ++v)
                {
                    double value = s[r][st][v][l];
                    juce::dsp::util::snapToZero (value);
                    state[(size_t) v] = value;
                }
            }
}

using Kernel = void (*) (const Band*, const float* const*, float* const*, int) noexcept;

void processTwo (const Band* bands, const float* const* in, float* const* out, int n) noexcept { processWidth<2> (bands, in, out, n); }

#if VARNOCK_WIDE_VECTORS
VARNOCK_EIGHT_LANES void processFour (const Band* bands, const float* const* in, float* const* out, int n) noexcept
{
    processWidth<4> (bands, in, out, n);
}

VARNOCK_SIXTEEN_LANES void processEight (const Band* bands, const float* const* in, float* const* out, int n) noexcept
{
    processWidth<8> (bands, in, out, n);
}
#else
constexpr Kernel processFour = nullptr, processEight = nullptr;
#endif

/** The kernel for a width in float lanes (a register of 4 floats holds 2 doubles), or null. */
Kernel kernelFor (int width) noexcept { return VectorWidth::choose<processTwo, processFour, processEight> (width); }
}   // namespace

bool MultiBandEQKernel::canRunWidth (int width) noexcept { return kernelFor (width) != nullptr; }

void MultiBandEQKernel::process (const Band* bands, const float* const* in, float* const* out, int n, int width) noexcept
{
    const Kernel kernel = kernelFor (width);
    if (kernel != nullptr && n > 0)
        kernel (bands, in, out, n);
}
