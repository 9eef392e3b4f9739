#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

/** Biquad sections in series, run straight on a block: the loop that the filter band and the
    graphic equaliser's bands share. Each sample goes through every section before the next
    sample, so the state stays in registers and the channels' and sections' recursions overlap.
    Every step keeps the order of operations of JUCE's IIR filter (transposed direct form II,
    state snapped to zero at the end of the run), so results are what that filter gives.
    Audio thread; no allocation. */
namespace biquad_series
{
/** Normalised coefficients: b0, b1, b2, a1, a2 (all over a0). */
template <typename M>
using Coefficients = std::array<M, 5>;
/** One section's two state values for each of two channels. */
template <typename M>
using State = std::array<std::array<M, 2>, 2>;

/** Two values in the lanes of a two-lane register. */
template <typename V, typename M>
inline V pairOf (M first, M second) noexcept
{
#if JUCE_USE_SSE_INTRINSICS
    if constexpr (std::is_same_v<M, double>)
        return V::fromNative (_mm_set_pd (second, first));
#endif
    alignas (sizeof (V)) M lanes[2] { first, second };
    return V::fromRawArray (lanes);
}

/** S sections on two channels side by side, one channel per lane of a two-lane register (double
    on SSE2 and NEON): each lane does exactly what run does for its channel. */
template <int S, typename M, typename T>
void runPaired (const Coefficients<M>* k, State<M>* state, T* const* data, const int* channel, int n) noexcept
{
    using V = juce::dsp::SIMDRegister<M>;
    constexpr auto sections = static_cast<size_t> (S);
    V b0[sections], b1[sections], b2[sections], a1[sections], a2[sections], s1[sections], s2[sections];
    for (int s = 0; s < S; ++s)
    {
        b0[s] = V::expand (k[s][0]);
        b1[s] = V::expand (k[s][1]);
        b2[s] = V::expand (k[s][2]);
        a1[s] = V::expand (k[s][3]);
        a2[s] = V::expand (k[s][4]);
        s1[s] = pairOf<V> (state[s][(size_t) channel[0]][0], state[s][(size_t) channel[1]][0]);
        s2[s] = pairOf<V> (state[s][(size_t) channel[0]][1], state[s][(size_t) channel[1]][1]);
    }
    for (int i = 0; i < n; ++i)
    {
        V x = pairOf<V> ((M) data[0][i], (M) data[1][i]);
        for (int s = 0; s < S; ++s)
        {
            const V y = (x * b0[s]) + s1[s];
            s1[s] = (x * b1[s]) - (y * a1[s]) + s2[s];
            s2[s] = (x * b2[s]) - (y * a2[s]);
            x = y;
        }
        data[0][i] = (T) x.get (0);
        data[1][i] = (T) x.get (1);
    }
    for (int s = 0; s < S; ++s)
        for (size_t c = 0; c < 2; ++c)
        {
            M m1 = s1[s].get (c), m2 = s2[s].get (c);
            juce::dsp::util::snapToZero (m1);
            juce::dsp::util::snapToZero (m2);
            state[s][(size_t) channel[c]][0] = m1;
            state[s][(size_t) channel[c]][1] = m2;
        }
}

/** S sections on C channels of n samples, in place; channel[c] picks the state column of data[c]. */
template <int S, int C, typename M, typename T>
void run (const Coefficients<M>* k, State<M>* state, T* const* data, const int* channel, int n) noexcept
{
    if constexpr (C == 2 && juce::dsp::SIMDRegister<M>::size() == 2)
    {
        runPaired<S> (k, state, data, channel, n);
        return;
    }
    constexpr auto sections = static_cast<size_t> (S), channels = static_cast<size_t> (C);
    M b0[sections], b1[sections], b2[sections], a1[sections], a2[sections], s1[sections][channels], s2[sections][channels];
    for (int s = 0; s < S; ++s)
    {
        b0[s] = k[s][0];
        b1[s] = k[s][1];
        b2[s] = k[s][2];
        a1[s] = k[s][3];
        a2[s] = k[s][4];
        for (int c = 0; c < C; ++c)
        {
            s1[s][c] = state[s][(size_t) channel[c]][0];
            s2[s][c] = state[s][(size_t) channel[c]][1];
        }
    }
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < C; ++c)
        {
            M x = (M) data[c][i];
            for (int s = 0; s < S; ++s)
            {
                const M y = (x * b0[s]) + s1[s][c];
                s1[s][c] = (x * b1[s]) - (y * a1[s]) + s2[s][c];
                s2[s][c] = (x * b2[s]) - (y * a2[s]);
                x = y;
            }
            data[c][i] = (T) x;
        }
    for (int s = 0; s < S; ++s)
        for (int c = 0; c < C; ++c)
        {
            juce::dsp::util::snapToZero (s1[s][c]);
            juce::dsp::util::snapToZero (s2[s][c]);
            state[s][(size_t) channel[c]][0] = s1[s][c];
            state[s][(size_t) channel[c]][1] = s2[s][c];
        }
}

template <int C, typename M, typename T>
void run (int sections, const Coefficients<M>* k, State<M>* state, T* const* data, const int* channel, int n) noexcept
{
    switch (sections)
    {
        case 1: run<1, C> (k, state, data, channel, n); break;
        case 2: run<2, C> (k, state, data, channel, n); break;
        case 3: run<3, C> (k, state, data, channel, n); break;
        case 4: run<4, C> (k, state, data, channel, n); break;
        case 5: run<5, C> (k, state, data, channel, n); break;
        case 6: run<6, C> (k, state, data, channel, n); break;
        case 7: run<7, C> (k, state, data, channel, n); break;
        case 8: run<8, C> (k, state, data, channel, n); break;
        default: break;
    }
}

/** 1..8 sections on the listed channels (one or two; none does nothing). */
template <typename M, typename T>
void run (int sections, const Coefficients<M>* k, State<M>* state, T* const* data, const int* channel, int channels, int n) noexcept
{
    if (channels == 2)
        run<2> (sections, k, state, data, channel, n);
    else if (channels == 1)
        run<1> (sections, k, state, data, channel, n);
}
}   // namespace biquad_series
