#include "effects/distortion/ChebyshevWaveShaper.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
/** The two channels side by side, in one register where the processor has one. */
struct Lanes
{
#if defined(__SSE2__)
    __m128d v;

    static Lanes of (double l, double r) noexcept { return { _mm_setr_pd (l, r) }; }
    static Lanes all (double a) noexcept { return { _mm_set1_pd (a) }; }
    static Lanes load (const double* p) noexcept { return { _mm_loadu_pd (p) }; }
    void store (double* p) const noexcept { _mm_storeu_pd (p, v); }
    double left() const noexcept { return _mm_cvtsd_f64 (v); }
    double right() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
    friend Lanes operator+ (Lanes a, Lanes b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend Lanes operator* (Lanes a, Lanes b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }

    /** Outputs of magnitude at or below 1e-8 (and NaNs) become 0, as juce's filters snap them.
        A branch, not a select: the snap is rare, and the recursion's chain of waits then holds
        only its multiplies and adds. */
    static void flush (Lanes& a, Lanes& b) noexcept
    {
        const __m128d magnitude = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL));
        const __m128d tiny = _mm_set1_pd (1.0e-8);
        const __m128d keepA = _mm_cmpgt_pd (_mm_and_pd (a.v, magnitude), tiny);
        const __m128d keepB = _mm_cmpgt_pd (_mm_and_pd (b.v, magnitude), tiny);
        if (_mm_movemask_pd (_mm_and_pd (keepA, keepB)) != 3)
        {
            a.v = _mm_and_pd (a.v, keepA);
            b.v = _mm_and_pd (b.v, keepB);
        }
    }
    static void flush (Lanes& a) noexcept
    {
        const __m128d magnitude = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL));
        const __m128d keep = _mm_cmpgt_pd (_mm_and_pd (a.v, magnitude), _mm_set1_pd (1.0e-8));
        if (_mm_movemask_pd (keep) != 3)
            a.v = _mm_and_pd (a.v, keep);
    }
#else
    double l, r;

    static Lanes of (double a, double b) noexcept { return { a, b }; }
    static Lanes all (double a) noexcept { return { a, a }; }
    static Lanes load (const double* p) noexcept { return { p[0], p[1] }; }
    void store (double* p) const noexcept { p[0] = l; p[1] = r; }
    double left() const noexcept { return l; }
    double right() const noexcept { return r; }
    friend Lanes operator+ (Lanes a, Lanes b) noexcept { return { a.l + b.l, a.r + b.r }; }
    friend Lanes operator* (Lanes a, Lanes b) noexcept { return { a.l * b.l, a.r * b.r }; }

    static void flush (Lanes& a, Lanes& b) noexcept
    {
        for (double* x : { &a.l, &a.r, &b.l, &b.r })
            if (! (std::abs (*x) > 1.0e-8))
                *x = 0.0;
    }
    static void flush (Lanes& a) noexcept
    {
        for (double* x : { &a.l, &a.r })
            if (! (std::abs (*x) > 1.0e-8))
                *x = 0.0;
    }
#endif
};

template <int Order>
inline float bend (float x) noexcept
{
    // Integer powers by multiplication: the same values as powf within rounding, several times cheaper.
    const float x2 = x * x;
    if constexpr (Order == 2)
        return 2.0f * x2;
    else if constexpr (Order == 3)
        return 4.0f * x2 * x;
    else if constexpr (Order == 4)
        return 8.0f * x2 * x2 - 8.0f * x2;
    else
        return (16.0f * x2 - 20.0f) * x2 * x;
}
}   // namespace

void ChebyshevWaveShaper::setOrder (int n)
{
    order.store (n, std::memory_order_relaxed);
    for (auto& c : filterCoefficients)
        c.store (0.0);

    // The low-pass sits at the block's own Nyquist frequency: 1 / (4n) of the raised rate.
    const float r = 1.0f / (2.0f * (float) n);
    float f = r <= 1.0f ? r / 2.0f : 0.5f / r;
    f = juce::jmax (0.001f, f);

    // Second-order Butterworth by the bilinear transform.
    const double c = 1.0 / std::tan (juce::MathConstants<double>::pi * (double) f);
    const double root2 = juce::MathConstants<double>::sqrt2;
    const double b0 = 1.0 / (1.0 + root2 * c + c * c);
    const double values[6] = { b0, 2.0 * b0, b0, 1.0, 2.0 * (1.0 - c * c) * b0, (1.0 - root2 * c + c * c) * b0 };
    for (size_t i = 0; i < 6; ++i)
        filterCoefficients[i].store (values[i]);

    // Lagrange weights over the nodes -2..2 (oldest to newest), evaluated at k / factor: the
    // same curve juce's Lagrange interpolator draws, at exact sub-sample positions, so every
    // input sample yields exactly `factor` outputs and no block drops or repeats one.
    const int factor = juce::jlimit (1, 2 * maxOrder, 2 * n);
    for (int k = 0; k < factor; ++k)
    {
        const float t = (float) k / (float) factor;
        for (int j = 0; j < 5; ++j)
        {
            float w = 1.0f;
            for (int m = 0; m < 5; ++m)
                if (m != j)
                    w *= (t - (float) (m - 2)) / (float) (j - m);
            upWeights[(size_t) k][(size_t) j] = w;
        }
    }
    designSampleStep (factor);
    reset();
}

void ChebyshevWaveShaper::designSampleStep (int factor)
{
    if (factor < 2)
        return;
    const double b0 = filterCoefficients[0].load(), b1 = filterCoefficients[1].load(), b2 = filterCoefficients[2].load();
    const double a1 = filterCoefficients[4].load(), a2 = filterCoefficients[5].load();

    // The filter and the interpolation weights are the same at every input sample, so the
    // factor filter steps of one input sample form one linear map; each unit input in turn
    // gives its weights.
    const auto run = [&] (const std::array<double, 9>& v) {
        double x1 = v[0], x2 = v[1], y1 = v[2], y2 = v[3];
        for (int k = 0; k < factor; ++k)
        {
            double in = 0.0;
            for (size_t j = 0; j < 5; ++j)
                in += (double) upWeights[(size_t) k][j] * v[4 + j];
            const double y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = y;
        }
        return std::array<double, 2> { y1, y2 };
    };
    auto& fromState = sampleStep.fromState;
    for (size_t column = 0; column < 9; ++column)
    {
        std::array<double, 9> unit {};
        unit[column] = 1.0;
        const auto out = run (unit);
        fromState[0][column] = out[0];
        fromState[1][column] = out[1];
    }

    // Within a block x1 and x2 are the curve's last two sub-steps over the previous five
    // inputs, and the history is those inputs moved on by one.
    const auto& last = upWeights[(size_t) factor - 1];
    const auto& beforeLast = upWeights[(size_t) factor - 2];
    for (size_t row = 0; row < 2; ++row)
    {
        const auto& g = fromState[row];
        auto& w = sampleStep.fromInputs[row];
        w[0] = g[2];
        w[1] = g[3];
        for (size_t j = 0; j < 6; ++j)
        {
            double weight = 0.0;
            if (j < 5)
                weight += g[0] * (double) last[j] + g[1] * (double) beforeLast[j];
            if (j > 0)
                weight += g[4 + j - 1];
            w[2 + j] = weight;
        }
    }

    // Two steps of that map, with the y1 between them eliminated (Cayley-Hamilton: A^2 = tr A A
    // - det A), leave the kept outputs to themselves: each needs two multiplies on the chain
    // instead of four, and the inputs' part is one short filter off it.
    const auto& a = sampleStep.fromInputs;
    const double a00 = a[0][0], a01 = a[0][1], a10 = a[1][0], a11 = a[1][1];
    const double det = a00 * a11 - a01 * a10;
    sampleStep.feedback = { a00 + a11, -det };
    for (size_t m = 0; m < 7; ++m)
    {
        double weight = 0.0;
        if (m >= 1)
            weight += a[1][2 + m - 1];
        if (m <= 5)
            weight += a10 * a[0][2 + m] - a00 * a[1][2 + m];
        sampleStep.feedforward[m] = weight;
    }

    // The kept output's own row, solved for the y1 before it, then stepped once.
    auto& y1 = sampleStep.lastY1;
    y1 = {};
    if (a10 != 0.0)
    {
        y1[0] = a00 / a10;
        y1[1] = -det / a10;
        for (size_t j = 0; j < 6; ++j)
            y1[2 + j] = a[0][2 + j] - (a00 / a10) * a[1][2 + j];
    }
}

void ChebyshevWaveShaper::prepare (int maxBlockSize)
{
    preparedBlock = juce::jmax (1, maxBlockSize);
    window.assign (2 * ((size_t) preparedBlock + 5), 0.0);
    kept.assign (2 * (size_t) preparedBlock, 0.0);
    reset();
}

void ChebyshevWaveShaper::reset() noexcept
{
    for (auto& h : histories)
        h = {};
    for (auto& s : filterState)
        s.fill (0.0);
    lastLength = -1;
}

float ChebyshevWaveShaper::shape (int n, float x) noexcept
{
    switch (n)
    {
        case 2: return bend<2> (x);
        case 3: return bend<3> (x);
        case 4: return bend<4> (x);
        case 5: return bend<5> (x);
        default: return x;
    }
}

void ChebyshevWaveShaper::processBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    process (buffer, buffer, 1.0f, false);
}

void ChebyshevWaveShaper::addShaped (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& sum, float amount) noexcept
{
    process (input, sum, amount, true);
}

void ChebyshevWaveShaper::process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, float amount, bool add) noexcept
{
    const int n = order.load (std::memory_order_relaxed);
    if (n < 2 || n > maxOrder || preparedBlock == 0)
        return;

    const int total = juce::jmin (input.getNumSamples(), output.getNumSamples());
    const int channels = juce::jmin (numChannels, input.getNumChannels(), output.getNumChannels());
    if (total < 1 || channels < 1)
    {
        output.setNotClear();
        return;
    }

    // A caller that hands more than was prepared is served in prepared-size pieces.
    for (int start = 0; start < total; start += preparedBlock)
    {
        const Piece piece { { input.getReadPointer (0, start), channels > 1 ? input.getReadPointer (1, start) : nullptr },
                            { output.getWritePointer (0, start), channels > 1 ? output.getWritePointer (1, start) : nullptr },
                            juce::jmin (preparedBlock, total - start),
                            amount,
                            add };
        processPiece (piece);
    }
    output.setNotClear();
}

void ChebyshevWaveShaper::processPiece (const Piece& piece) noexcept
{
    if (piece.length != lastLength)
    {
        for (auto& h : histories)
            h = {};
        lastLength = piece.length;
    }

    switch (order.load (std::memory_order_relaxed))
    {
        case 2: shapeLanes<2> (piece); break;
        case 3: shapeLanes<3> (piece); break;
        case 4: shapeLanes<4> (piece); break;
        case 5: shapeLanes<5> (piece); break;
        default: break;
    }
}

template <int Order>
void ChebyshevWaveShaper::shapeLanes (const Piece& piece) noexcept
{
    // Only every factor-th raised sample, two behind the next input's, leaves the shaper (the
    // Lagrange curve at whole positions), so the filter is run one input sample at a time by
    // its precomputed linear map and only the kept sample is bent. Each output sample lands
    // one input late, which keeps the block in place.
    constexpr int factor = 2 * Order;
    const int n = piece.length;
    const bool stereo = piece.input[1] != nullptr;
    auto& hl = histories[0];
    auto& hr = histories[1];
    const auto& sl = filterState[0];
    const std::array<double, 4> none {};
    const auto& sr = stereo ? filterState[1] : none;

    double* w = window.data();
    const auto at = [w] (int t) { return Lanes::load (w + 2 * t); };
    for (int j = 0; j < 5; ++j)
    {
        w[2 * j] = hl.x[(size_t) j];
        w[2 * j + 1] = stereo ? hr.x[(size_t) j] : 0.0f;
    }
    for (int i = 0; i < n; ++i)
    {
        w[2 * (i + 5)] = piece.input[0][i];
        w[2 * (i + 5) + 1] = stereo ? piece.input[1][i] : 0.0f;
    }

    // The first sample starts from the filter's stored state: after a change of block length
    // its x1 and x2 no longer follow from the (restarted) history.
    const auto& g = sampleStep.fromState;
    const Lanes state[4] = { Lanes::of (sl[0], sr[0]), Lanes::of (sl[1], sr[1]), Lanes::of (sl[2], sr[2]), Lanes::of (sl[3], sr[3]) };
    Lanes y1 = Lanes::all (0.0), y2 = Lanes::all (0.0);
    for (size_t c = 0; c < 4; ++c)
    {
        y1 = y1 + Lanes::all (g[0][c]) * state[c];
        y2 = y2 + Lanes::all (g[1][c]) * state[c];
    }
    for (int j = 0; j < 5; ++j)
    {
        y1 = y1 + Lanes::all (g[0][4 + (size_t) j]) * at (1 + j);
        y2 = y2 + Lanes::all (g[1][4 + (size_t) j]) * at (1 + j);
    }
    Lanes::flush (y1, y2);

    double* out = kept.data();
    y2.store (out);
    if (n >= 2)
    {
        // The second sample's x1 and x2 already follow from the history.
        const auto& r = sampleStep.fromInputs;
        Lanes a = Lanes::all (r[0][0]) * y1 + Lanes::all (r[0][1]) * y2;
        Lanes b = Lanes::all (r[1][0]) * y1 + Lanes::all (r[1][1]) * y2;
        for (int j = 0; j < 6; ++j)
        {
            a = a + Lanes::all (r[0][2 + (size_t) j]) * at (1 + j);
            b = b + Lanes::all (r[1][2 + (size_t) j]) * at (1 + j);
        }
        Lanes::flush (a, b);
        y1 = a;
        y2 = b;
        y2.store (out + 2);
    }

    // From the third on, the kept outputs alone: sample i reads the inputs i - 6 .. i, at
    // window places i - 1 .. i + 5.
    const Lanes back1 = Lanes::all (sampleStep.feedback[0]), back2 = Lanes::all (sampleStep.feedback[1]);
    Lanes forward[7];
    for (size_t m = 0; m < 7; ++m)
        forward[m] = Lanes::all (sampleStep.feedforward[m]);
    Lanes kept1 = y2, kept2 = Lanes::load (out);
    for (int i = 2; i < n; ++i)
    {
        Lanes f = forward[0] * at (i - 1);
        for (int m = 1; m < 7; ++m)
            f = f + forward[m] * at (i - 1 + m);
        // The newest output's term last: the rest does not wait for it.
        Lanes y = (f + back2 * kept2) + back1 * kept1;
        Lanes::flush (y);
        kept2 = kept1;
        kept1 = y;
        y.store (out + 2 * i);
    }
    if (n >= 3)
    {
        // y1 at the end, from the last two kept outputs and the last one's inputs but the newest.
        const auto& l = sampleStep.lastY1;
        Lanes a = Lanes::all (l[0]) * kept1 + Lanes::all (l[1]) * kept2;
        for (int j = 0; j < 6; ++j)
            a = a + Lanes::all (l[2 + (size_t) j]) * at (n - 1 + j);
        Lanes::flush (a);
        y1 = a;
        y2 = kept1;
    }

    // The next block's memories: the last five inputs, and the filter state whose x1 and x2
    // are the curve's last two sub-steps, drawn in single precision as the up step draws them.
    const auto store = [&] (History& h, std::array<double, 4>& s, int lane, double y1Lane, double y2Lane, float* io) {
        for (int j = 0; j < 5; ++j)
            h.x[(size_t) j] = (float) w[2 * (n + j) + lane];
        const auto curve = [&h] (const std::array<float, 5>& weights) {
            float u = weights[0] * h.x[0];
            for (size_t j = 1; j < 5; ++j)
                u += weights[j] * h.x[j];
            return (double) u;
        };
        s = { curve (upWeights[(size_t) factor - 1]), curve (upWeights[(size_t) factor - 2]), y1Lane, y2Lane };

        // The down step: each kept sample, bent, one input late.
        if (piece.add)
        {
            io[0] += piece.amount * h.tail[0];
            for (int i = 1; i < n; ++i)
                io[i] += piece.amount * bend<Order> ((float) out[2 * (i - 1) + lane]);
        }
        else
        {
            io[0] = h.tail[0];
            for (int i = 1; i < n; ++i)
                io[i] = bend<Order> ((float) out[2 * (i - 1) + lane]);
        }
        h.tail = { bend<Order> ((float) y2Lane), bend<Order> ((float) y1Lane) };
    };
    store (hl, filterState[0], 0, y1.left(), y2.left(), piece.output[0]);
    if (stereo)
        store (hr, filterState[1], 1, y1.right(), y2.right(), piece.output[1]);
}
