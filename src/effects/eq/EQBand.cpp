#include "effects/eq/EQBand.h"
#include "effects/VectorWidth.h"

#include <cstring>
#include <utility>

EQBand::EQBand (bool lowPass, bool highPass) : hasLowPass (lowPass), hasHighPass (highPass)
{
    for (auto& s : sections)
        s = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
}

void EQBand::setLowPass (const Coefficients& c) noexcept
{
    if (hasLowPass)
        sections[0] = c;
}

void EQBand::setHighPass (const Coefficients& c) noexcept
{
    if (hasHighPass)
        sections[hasLowPass ? 1 : 0] = c;
}

void EQBand::process (juce::AudioBuffer<float>& block) noexcept
{
    // A gain of exactly 1 on one band leaves its output as it is.
    EQBand* self = this;
    const float unity = 1.0f;
    if (const int channels = juce::jmin (2, block.getNumChannels()); channels > 0)
        processSum (&self, 1, &unity, &unity, block.getArrayOfReadPointers(), block.getArrayOfWritePointers(), channels, block.getNumSamples());
}

EQBand::Coefficients EQBand::sectionCoefficients (bool highPass) const noexcept
{
    // 1, 0, 0, 0, 0 gives back its input exactly, with a state that stays 0.
    if (highPass ? ! hasHighPass : ! hasLowPass)
        return { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    return sections[highPass && hasLowPass ? 1 : 0];
}

biquad_series::State<float>* EQBand::sectionState (bool highPass) noexcept
{
    if (highPass ? ! hasHighPass : ! hasLowPass)
        return nullptr;
    return &state[highPass && hasLowPass ? 1 : 0];
}

namespace
{
/** What the sum needs of one heard band: its two crossovers, low-pass first, where their memory
    lives (null for a crossover the band lacks) and its gains at the ends of the block. */
struct Heard
{
    EQBand::Coefficients k[2];
    biquad_series::State<float>* state[2];
    float g0, g1;
};

/** W floats side by side, one band per lane. The compiler's generic vectors let one kernel serve
    every register width: each lane does its own band's arithmetic, in the same order, at any W. */
template <int W>
struct LaneType
{
    typedef float type __attribute__ ((vector_size (W * sizeof (float))));
};
template <int W>
using Lanes = typename LaneType<W>::type;

/** The lanes added pairwise by halves: at W = 4, (l0 + l2) + (l1 + l3), as an SSE register's sum. */
template <int W>
[[gnu::always_inline]] inline float laneSum (const Lanes<W>& v) noexcept
{
    if constexpr (W == 2)
    {
        return v[0] + v[1];
    }
    else
    {
        Lanes<W / 2> low, high;
        std::memcpy (&low, &v, sizeof (low));
        std::memcpy (&high, reinterpret_cast<const char*> (&v) + sizeof (low), sizeof (high));
        return laneSum<W / 2> (low + high);
    }
}

/** Where lane j of a fold's lower operand comes from: a holds W / L runs of L lanes (one per
    sample), then b as many; each run gives its lower half (its upper half is L / 2 further). */
constexpr int foldSource (int W, int L, int j)
{
    const int run = j / (L / 2), offset = j % (L / 2);
    return run < W / L ? run * L + offset : W + (run - W / L) * L + offset;
}

/** Each run of L lanes in a and b halved by adding its upper half to its lower one. */
template <int W, int L, size_t... J>
[[gnu::always_inline]] inline void fold (Lanes<W>& into, const Lanes<W>& a, const Lanes<W>& b, std::index_sequence<J...>) noexcept
{
    into = __builtin_shufflevector (a, b, foldSource (W, L, (int) J)...) + __builtin_shufflevector (a, b, (foldSource (W, L, (int) J) + L / 2)...);
}

/** The laneSum of W registers at once, lane i of the result for v[i]: the same additions in the
    same order, a whole register of them per instruction. v is used up. */
template <int W, int L = W>
[[gnu::always_inline]] inline void laneSums (Lanes<W>* v) noexcept
{
    if constexpr (L >= 2)
    {
        for (int m = 0; m < L / 2; ++m)
            fold<W, L> (v[m], v[2 * m], v[2 * m + 1], std::make_index_sequence<W>());
        laneSums<W, L / 2> (v);
    }
}

/** Up to W heard bands side by side: lane k of every register belongs to one band. */
template <int W>
struct Group
{
    Lanes<W> k[2][5];      // per crossover, low-pass first: b0, b1, b2, a1, a2
    Lanes<W> s[2][2][2];   // per crossover and channel: the two state values
    Lanes<W> gain, step;
    /** Every lane's low-pass has b1 = 2 b0 and b2 = b0, its high-pass b1 = -2 b0 and b2 = b0, as
        the crossovers' designs do exactly: x b2 is then x b0 and x b1 is 2 (x b0), bit for bit. */
    bool symmetric;
};

/** b1 / b0 of the low-pass and of the high-pass. */
constexpr float middleRatio[2] { 2.0f, -2.0f };

/** The samples of a stretch are few enough for its lane-wise sums to stay on the stack. */
constexpr int stretch = 64;

/** P groups in one sample loop over a stretch of n samples, their gain-weighted outputs added
    lane-wise into acc (the first pass of a stretch writes it). Few enough groups keep their
    state in registers, enough of them overlap their recursions. */
template <int W, int C, int P, bool Symmetric, bool First>
[[gnu::always_inline]] inline void runPass (Group<W>* groups, const float* const* in, Lanes<W> (*acc)[stretch], int n) noexcept
{
    using V = Lanes<W>;
    // x - 0 is x in every lane, a minus zero included.
    const V ratio[2] { middleRatio[0] - V {}, middleRatio[1] - V {} };
    V k[P][2][5], s[P][2][C][2], gain[P], step[P];
    for (int p = 0; p < P; ++p)
    {
        for (int h = 0; h < 2; ++h)
        {
            for (int j = 0; j < 5; ++j)
                k[p][h][j] = groups[p].k[h][j];
            for (int c = 0; c < C; ++c)
                for (int v = 0; v < 2; ++v)
                    s[p][h][c][v] = groups[p].s[h][c][v];
        }
        gain[p] = groups[p].gain;
        step[p] = groups[p].step;
    }
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < C; ++c)
        {
            const V x = in[c][i] - V {};
            // The first pass's sum starts from 0, to which its first product adds exactly.
            V sum = First ? V {} : acc[c][i];
            for (int p = 0; p < P; ++p)
            {
                // The low-pass, then the high-pass, in the transposed direct form II.
                V u = x;
                for (int h = 0; h < 2; ++h)
                {
                    if constexpr (Symmetric)
                    {
                        // One product of the input serves all three numerator terms.
                        const V b = u * k[p][h][0];
                        const V v = b + s[p][h][c][0];
                        s[p][h][c][0] = (b * ratio[h]) - (v * k[p][h][3]) + s[p][h][c][1];
                        s[p][h][c][1] = b - (v * k[p][h][4]);
                        u = v;
                    }
                    else
                    {
                        const V v = (u * k[p][h][0]) + s[p][h][c][0];
                        s[p][h][c][0] = (u * k[p][h][1]) - (v * k[p][h][3]) + s[p][h][c][1];
                        s[p][h][c][1] = (u * k[p][h][2]) - (v * k[p][h][4]);
                        u = v;
                    }
                }
                sum = sum + (gain[p] * u);
            }
            acc[c][i] = sum;
        }
        // One gain step per sample, shared by the channels, as a ramped add takes it.
        for (int p = 0; p < P; ++p)
            gain[p] = gain[p] + step[p];
    }
    for (int p = 0; p < P; ++p)
    {
        for (int h = 0; h < 2; ++h)
            for (int c = 0; c < C; ++c)
                for (int v = 0; v < 2; ++v)
                    groups[p].s[h][c][v] = s[p][h][c][v];
        groups[p].gain = gain[p];
    }
}

/** runPass for the groups' form and place in the stretch. */
template <int W, int C, int P>
[[gnu::always_inline]] inline void runPassOf (bool symmetric, bool first, Group<W>* groups, const float* const* in, Lanes<W> (*acc)[stretch],
                                              int n) noexcept
{
    if (symmetric)
        first ? runPass<W, C, P, true, true> (groups, in, acc, n) : runPass<W, C, P, true, false> (groups, in, acc, n);
    else
        first ? runPass<W, C, P, false, true> (groups, in, acc, n) : runPass<W, C, P, false, false> (groups, in, acc, n);
}

/** Groups a pass takes at once. Two already keep the floating-point units busy at every width;
    more would spill their state out of the registers. */
constexpr int groupsPerPass = 2;

template <int W, int C>
[[gnu::always_inline]] inline void runGroups (Group<W>* groups, int active, const float* const* in, float* const* out, int n) noexcept
{
    constexpr int P = groupsPerPass;
    Lanes<W> acc[C][stretch];
    for (int start = 0; start < n; start += stretch)
    {
        const int len = juce::jmin (stretch, n - start);
        const float* from[C];
        for (int c = 0; c < C; ++c)
            from[c] = in[c] + start;
        for (int g = 0; g < active;)
        {
            // Groups of one form run P at a time where they can.
            const bool symmetric = groups[g].symmetric, first = g == 0;
            bool together = g + P <= active;
            for (int p = 1; together && p < P; ++p)
                together = groups[g + p].symmetric == symmetric;
            const int taken = together ? P : 1;
            if (together)
                runPassOf<W, C, P> (symmetric, first, groups + g, from, acc, len);
            else
                runPassOf<W, C, 1> (symmetric, first, groups + g, from, acc, len);
            g += taken;
        }
        // Every pass has read the stretch before any of it is written: in place is safe.
        for (int c = 0; c < C; ++c)
        {
            int i = 0;
            for (; i + W <= len; i += W)
            {
                laneSums<W> (acc[c] + i);
                std::memcpy (out[c] + start + i, acc[c] + i, sizeof (Lanes<W>));
            }
            for (; i < len; ++i)
                out[c][start + i] = laneSum<W> (acc[c][i]);
        }
    }
}

/** The heard bands, W to a group, filtered and summed; their memory is written back snapped. */
template <int W>
[[gnu::always_inline]] inline void sumHeard (const Heard* heard, int count, const float* const* in, float* const* out, int channels,
                                             int n) noexcept
{
    constexpr int maxGroups = (EQBand::maxSummed + W - 1) / W;
    Group<W> groups[maxGroups];
    const int active = (count + W - 1) / W;
    for (int g = 0; g < active; ++g)
    {
        auto& G = groups[g];
        G.symmetric = true;
        for (int l = 0; l < W; ++l)
        {
            const int b = g * W + l;
            for (int h = 0; h < 2; ++h)
            {
                // A missing crossover and a lane without a band pass their input with 1, r, 1, r, 1
                // (r = middleRatio[h]): from a state of 0 that gives back each sample exactly and
                // leaves the state at 0, in either form of the loop.
                const float r = middleRatio[h];
                EQBand::Coefficients c { 1.0f, r, 1.0f, r, 1.0f };
                if (b < count && heard[b].state[h] != nullptr)
                    c = heard[b].k[h];
                G.symmetric = G.symmetric && c[2] == c[0] && c[1] == r * c[0];
                for (int j = 0; j < 5; ++j)
                    G.k[h][j][l] = c[(size_t) j];
                for (int ch = 0; ch < 2; ++ch)
                    for (int v = 0; v < 2; ++v)
                        G.s[h][ch][v][l] = b < count && heard[b].state[h] != nullptr ? (*heard[b].state[h])[(size_t) ch][(size_t) v] : 0.0f;
            }
            const float g0 = b < count ? heard[b].g0 : 0.0f, g1 = b < count ? heard[b].g1 : 0.0f;
            G.gain[l] = g0;
            // addFromWithRamp's step: (end - start) / n, added once per sample.
            G.step[l] = g1 == g0 ? 0.0f : (g1 - g0) / (float) n;
        }
    }

    if (channels == 2)
        runGroups<W, 2> (groups, active, in, out, n);
    else
        runGroups<W, 1> (groups, active, in, out, n);

    for (int b = 0; b < count; ++b)
        for (int h = 0; h < 2; ++h)
            if (auto* st = heard[b].state[h])
                for (int c = 0; c < channels; ++c)
                    for (int v = 0; v < 2; ++v)
                    {
                        float m = groups[b / W].s[h][c][v][b % W];
                        juce::dsp::util::snapToZero (m);
                        (*st)[(size_t) c][(size_t) v] = m;
                    }
}

using SumKernel = void (*) (const Heard*, int, const float* const*, float* const*, int, int) noexcept;

void sumFour (const Heard* heard, int count, const float* const* in, float* const* out, int channels, int n) noexcept
{
    sumHeard<4> (heard, count, in, out, channels, n);
}

#if VARNOCK_WIDE_VECTORS
VARNOCK_EIGHT_LANES void sumEight (const Heard* heard, int count, const float* const* in, float* const* out, int channels, int n) noexcept
{
    sumHeard<8> (heard, count, in, out, channels, n);
}

VARNOCK_SIXTEEN_LANES void sumSixteen (const Heard* heard, int count, const float* const* in, float* const* out, int channels, int n) noexcept
{
    sumHeard<16> (heard, count, in, out, channels, n);
}
#else
constexpr SumKernel sumEight = nullptr, sumSixteen = nullptr;
#endif

SumKernel kernelFor (int width) noexcept { return VectorWidth::choose<sumFour, sumEight, sumSixteen> (width); }
}   // namespace

bool EQBand::canRunWidth (int width) noexcept { return kernelFor (width) != nullptr; }

void EQBand::processSum (EQBand* const* bands, int count, const float* g0, const float* g1, const float* const* in, float* const* out,
                         int channels, int n, int width) noexcept
{
    count = juce::jlimit (0, maxSummed, count);
    channels = juce::jlimit (0, 2, channels);
    if (channels == 0 || n <= 0)
        return;
    const SumKernel kernel = kernelFor (width);
    if (kernel == nullptr)
        return;

    // Only heard bands run, packed side by side; a silent one's filters keep their memory.
    Heard heard[maxSummed];
    int heardCount = 0;
    for (int b = 0; b < count; ++b)
    {
        if (g0[b] == 0.0f && g1[b] == 0.0f)
            continue;
        auto& H = heard[heardCount++];
        for (int h = 0; h < 2; ++h)
        {
            H.state[h] = bands[b]->sectionState (h == 1);
            H.k[h] = bands[b]->sectionCoefficients (h == 1);
        }
        H.g0 = g0[b];
        H.g1 = g1[b];
    }
    if (heardCount == 0)
    {
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::clear (out[c], n);
        return;
    }
    kernel (heard, heardCount, in, out, channels, n);
}
