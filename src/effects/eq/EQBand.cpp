#include "effects/eq/EQBand.h"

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
using V = juce::dsp::SIMDRegister<float>;

/** Up to `lanes` bands side by side: lane k of every register belongs to one band. */
struct Group
{
    V k[2][5];      // per crossover, low-pass first: b0, b1, b2, a1, a2
    V s[2][2][2];   // per crossover and channel: the two state values
    V gain, step;
    int first, count;
    /** Every lane's low-pass has b1 = 2 b0 and b2 = b0, its high-pass b1 = -2 b0 and b2 = b0, as
        the crossovers' designs do exactly: x b2 is then x b0 and x b1 is 2 (x b0), bit for bit. */
    bool symmetric;
};

/** b1 / b0 of the low-pass and of the high-pass. */
constexpr float middleRatio[2] { 2.0f, -2.0f };

/** The samples of a stretch are few enough for its lane-wise sums to stay on the stack. */
constexpr int stretch = 64;

/** P groups in one sample loop over a stretch of n samples, their gain-weighted outputs added
    lane-wise into acc. Few enough groups keep their state in registers, enough of them overlap
    their recursions. */
template <int C, int P, bool Symmetric>
void runPass (Group* groups, const float* const* in, V (*acc)[stretch], int n) noexcept
{
    const V ratio[2] { V::expand (middleRatio[0]), V::expand (middleRatio[1]) };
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
            const V x = V::expand (in[c][i]);
            V sum = acc[c][i];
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

template <int C>
void runGroups (Group* groups, int active, const float* const* in, float* const* out, int n) noexcept
{
    constexpr int P = 2;
    V acc[C][stretch];
    for (int start = 0; start < n; start += stretch)
    {
        const int len = juce::jmin (stretch, n - start);
        const float* from[C];
        for (int c = 0; c < C; ++c)
        {
            from[c] = in[c] + start;
            for (int i = 0; i < len; ++i)
                acc[c][i] = V::expand (0.0f);
        }
        for (int g = 0; g < active;)
        {
            const bool symmetric = groups[g].symmetric;
            if (g + P <= active && groups[g + 1].symmetric == symmetric)
            {
                symmetric ? runPass<C, P, true> (groups + g, from, acc, len) : runPass<C, P, false> (groups + g, from, acc, len);
                g += P;
            }
            else
            {
                symmetric ? runPass<C, 1, true> (groups + g, from, acc, len) : runPass<C, 1, false> (groups + g, from, acc, len);
                ++g;
            }
        }
        // Every pass has read the stretch before any of it is written: in place is safe.
        for (int c = 0; c < C; ++c)
            for (int i = 0; i < len; ++i)
                out[c][start + i] = acc[c][i].sum();
    }
}
}   // namespace

void EQBand::processSum (EQBand* const* bands, int count, const float* g0, const float* g1, const float* const* in, float* const* out,
                         int channels, int n) noexcept
{
    constexpr int maxGroups = (maxSummed + lanes - 1) / lanes;
    count = juce::jlimit (0, maxSummed, count);
    channels = juce::jlimit (0, 2, channels);
    if (channels == 0 || n <= 0)
        return;

    // Only groups with a band that is heard run; a silent band's lane in a running group
    // computes with a gain of 0 and its memory is put back untouched afterwards.
    Group groups[maxGroups];
    int active = 0;
    alignas (sizeof (V)) float raw[lanes], laneCoefficients[5][lanes];
    for (int first = 0; first < count; first += lanes)
    {
        const int inGroup = juce::jmin (lanes, count - first);
        bool any = false;
        for (int k = 0; k < inGroup; ++k)
            any = any || g0[first + k] != 0.0f || g1[first + k] != 0.0f;
        if (! any)
            continue;
        auto& G = groups[active++];
        G.first = first;
        G.count = inGroup;
        auto gather = [&raw, inGroup] (auto&& valueOf) {
            for (int k = 0; k < lanes; ++k)
                raw[k] = k < inGroup ? valueOf (k) : 0.0f;
            return V::fromRawArray (raw);
        };
        G.symmetric = true;
        for (int h = 0; h < 2; ++h)
        {
            // A missing crossover and a lane without a band pass their input with 1, r, 1, r, 1
            // (r = middleRatio[h]): from a state of 0 that gives back each sample exactly and
            // leaves the state at 0, in either form of the loop.
            const float r = middleRatio[h];
            for (int k = 0; k < lanes; ++k)
            {
                Coefficients c { 1.0f, r, 1.0f, r, 1.0f };
                if (k < inGroup && bands[first + k]->sectionState (h == 1) != nullptr)
                    c = bands[first + k]->sectionCoefficients (h == 1);
                G.symmetric = G.symmetric && c[2] == c[0] && c[1] == r * c[0];
                for (int j = 0; j < 5; ++j)
                    laneCoefficients[j][k] = c[(size_t) j];
            }
            for (int j = 0; j < 5; ++j)
                G.k[h][j] = V::fromRawArray (laneCoefficients[j]);
            for (int c = 0; c < 2; ++c)
                for (int v = 0; v < 2; ++v)
                    G.s[h][c][v] = gather ([&] (int k) {
                        auto* st = bands[first + k]->sectionState (h == 1);
                        return st != nullptr ? (*st)[(size_t) c][(size_t) v] : 0.0f;
                    });
        }
        G.gain = gather ([&] (int k) { return g0[first + k]; });
        // addFromWithRamp's step: (end - start) / n, added once per sample.
        G.step = gather ([&] (int k) { return g1[first + k] == g0[first + k] ? 0.0f : (g1[first + k] - g0[first + k]) / (float) n; });
    }

    if (channels == 2)
        runGroups<2> (groups, active, in, out, n);
    else
        runGroups<1> (groups, active, in, out, n);

    for (int a = 0; a < active; ++a)
    {
        auto& G = groups[a];
        for (int k = 0; k < G.count; ++k)
        {
            const int b = G.first + k;
            if (g0[b] == 0.0f && g1[b] == 0.0f)
                continue;
            for (int h = 0; h < 2; ++h)
                if (auto* st = bands[b]->sectionState (h == 1))
                    for (int c = 0; c < channels; ++c)
                        for (int v = 0; v < 2; ++v)
                        {
                            G.s[h][c][v].copyToRawArray (raw);
                            float m = raw[k];
                            juce::dsp::util::snapToZero (m);
                            (*st)[(size_t) c][(size_t) v] = m;
                        }
        }
    }
}
