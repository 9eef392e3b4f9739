#include "effects/distortion/ChebyshevWaveShaper.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    reset();
}

void ChebyshevWaveShaper::prepare (int maxBlockSize)
{
    preparedBlock = juce::jmax (1, maxBlockSize);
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
    // Integer powers by multiplication: the same values as powf within rounding, several times cheaper.
    const float x2 = x * x;
    switch (n)
    {
        case 2: return 2.0f * x2;
        case 3: return 4.0f * x2 * x;
        case 4: return 8.0f * x2 * x2 - 8.0f * x2;
        case 5: return (16.0f * x2 - 20.0f) * x2 * x;
        default: return x;
    }
}

void ChebyshevWaveShaper::processBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = order.load (std::memory_order_relaxed);
    if (n < 2 || n > maxOrder || preparedBlock == 0)
        return;

    const int total = buffer.getNumSamples();
    if (total < 1)
    {
        buffer.setNotClear();
        return;
    }

    // A caller that hands more than was prepared is served in prepared-size pieces.
    for (int start = 0; start < total; start += preparedBlock)
        processPiece (buffer, start, juce::jmin (preparedBlock, total - start));
    buffer.setNotClear();
}

void ChebyshevWaveShaper::processPiece (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    if (n != lastLength)
    {
        for (auto& h : histories)
            h = {};
        lastLength = n;
    }

    float* io[numChannels] = {};
    const int channels = juce::jmin (numChannels, buffer.getNumChannels());
    for (int c = 0; c < channels; ++c)
        io[c] = buffer.getWritePointer (c, start);
    if (channels == 2)
    {
#if defined(__SSE2__)
        shapePair (io[0], io[1], n);
#else
        shapeChannels<2> (io, n);
#endif
    }
    else if (channels == 1)
        shapeChannels<1> (io, n);
}

template <int C>
void ChebyshevWaveShaper::shapeChannels (float* const* io, int n) noexcept
{
    const int ord = order.load (std::memory_order_relaxed);
    const int factor = 2 * ord;
    const double b0 = filterCoefficients[0].load (std::memory_order_relaxed);
    const double b1 = filterCoefficients[1].load (std::memory_order_relaxed);
    const double b2 = filterCoefficients[2].load (std::memory_order_relaxed);
    const double a1 = filterCoefficients[4].load (std::memory_order_relaxed);
    const double a2 = filterCoefficients[5].load (std::memory_order_relaxed);

    // The channels run side by side: each filter's recursion is a chain of dependent steps, and
    // two chains overlap where one would leave the processor waiting.
    std::array<std::array<float, 5>, (size_t) C> x;
    std::array<std::array<double, 4>, (size_t) C> s;
    std::array<float, (size_t) C> pending;
    for (int c = 0; c < C; ++c)
    {
        x[(size_t) c] = histories[(size_t) c].x;
        s[(size_t) c] = filterState[(size_t) c];
        pending[(size_t) c] = histories[(size_t) c].tail[0];
    }

    // The raised signal is filtered at every sub-sample, but only every factor-th sample, two
    // behind the next input's, leaves the shaper (the Lagrange curve at whole positions), so
    // only that one is bent. Each output sample lands one input late, which keeps the block in place.
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < C; ++c)
        {
            auto& h = x[(size_t) c];
            h[0] = h[1];
            h[1] = h[2];
            h[2] = h[3];
            h[3] = h[4];
            h[4] = io[c][i];
            io[c][i] = pending[(size_t) c];
        }
        for (int k = 0; k < factor; ++k)
        {
            const auto& w = upWeights[(size_t) k];
            for (int c = 0; c < C; ++c)
            {
                const auto& h = x[(size_t) c];
                auto& st = s[(size_t) c];
                const double in = w[0] * h[0] + w[1] * h[1] + w[2] * h[2] + w[3] * h[3] + w[4] * h[4];
                // The newest output's term last: the rest does not wait for it.
                double y = (b0 * in + b1 * st[0] + b2 * st[1] - a2 * st[3]) - a1 * st[2];
                if (! (std::abs (y) > 1.0e-8))
                    y = 0.0;
                st = { in, st[0], y, st[2] };
                if (k == factor - 2)
                    pending[(size_t) c] = shape (ord, (float) y);
            }
        }
    }

    for (int c = 0; c < C; ++c)
    {
        auto& h = histories[(size_t) c];
        h.x = x[(size_t) c];
        h.tail = { pending[(size_t) c], shape (ord, (float) s[(size_t) c][2]) };
        filterState[(size_t) c] = s[(size_t) c];
    }
}

#if defined(__SSE2__)
void ChebyshevWaveShaper::shapePair (float* left, float* right, int n) noexcept
{
    // shapeChannels<2> with the two channels in the lanes of one register, step for step in the
    // same arithmetic. The flush of tiny outputs is a branch, not a select, so the recursion's
    // chain of waits holds only its multiply and subtract.
    const int ord = order.load (std::memory_order_relaxed);
    const int factor = 2 * ord;
    const auto coefficient = [this] (size_t i) { return _mm_set1_pd (filterCoefficients[i].load (std::memory_order_relaxed)); };
    const __m128d b0 = coefficient (0), b1 = coefficient (1), b2 = coefficient (2), a1 = coefficient (4), a2 = coefficient (5);
    const __m128d magnitude = _mm_castsi128_pd (_mm_set1_epi64x (0x7fffffffffffffffLL));
    const __m128d tiny = _mm_set1_pd (1.0e-8);

    auto& hl = histories[0];
    auto& hr = histories[1];
    __m128 h[5];
    for (size_t j = 0; j < 5; ++j)
        h[j] = _mm_setr_ps (hl.x[j], hr.x[j], 0.0f, 0.0f);
    const auto& sl = filterState[0];
    const auto& sr = filterState[1];
    __m128d x1 = _mm_setr_pd (sl[0], sr[0]), x2 = _mm_setr_pd (sl[1], sr[1]);
    __m128d y1 = _mm_setr_pd (sl[2], sr[2]), y2 = _mm_setr_pd (sl[3], sr[3]);
    float pendingLeft = hl.tail[0], pendingRight = hr.tail[0];

    const auto step = [&] (int k) {
        const float* w = upWeights[(size_t) k].data();
        __m128 u = _mm_mul_ps (_mm_set1_ps (w[0]), h[0]);
        for (size_t j = 1; j < 5; ++j)
            u = _mm_add_ps (u, _mm_mul_ps (_mm_set1_ps (w[j]), h[j]));
        const __m128d in = _mm_cvtps_pd (u);
        __m128d t = _mm_add_pd (_mm_mul_pd (b0, in), _mm_mul_pd (b1, x1));
        t = _mm_sub_pd (_mm_add_pd (t, _mm_mul_pd (b2, x2)), _mm_mul_pd (a2, y2));
        __m128d y = _mm_sub_pd (t, _mm_mul_pd (a1, y1));
        const __m128d keep = _mm_cmpgt_pd (_mm_and_pd (y, magnitude), tiny);
        if (_mm_movemask_pd (keep) != 3)
            y = _mm_and_pd (y, keep);
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
    };
    const auto shaped = [ord] (__m128d y, float& l, float& r) {
        alignas (16) float v[4];
        _mm_store_ps (v, _mm_cvtpd_ps (y));
        l = shape (ord, v[0]);
        r = shape (ord, v[1]);
    };

    for (int i = 0; i < n; ++i)
    {
        h[0] = h[1];
        h[1] = h[2];
        h[2] = h[3];
        h[3] = h[4];
        h[4] = _mm_setr_ps (left[i], right[i], 0.0f, 0.0f);
        left[i] = pendingLeft;
        right[i] = pendingRight;
        for (int k = 0; k < factor - 1; ++k)
            step (k);
        shaped (y1, pendingLeft, pendingRight);
        step (factor - 1);
    }

    alignas (16) float v[4];
    for (size_t j = 0; j < 5; ++j)
    {
        _mm_store_ps (v, h[j]);
        hl.x[j] = v[0];
        hr.x[j] = v[1];
    }
    float lastLeft = 0.0f, lastRight = 0.0f;
    shaped (y1, lastLeft, lastRight);
    hl.tail = { pendingLeft, lastLeft };
    hr.tail = { pendingRight, lastRight };
    const auto store = [] (__m128d a, double& l, double& r) {
        l = _mm_cvtsd_f64 (a);
        r = _mm_cvtsd_f64 (_mm_unpackhi_pd (a, a));
    };
    auto& fl = filterState[0];
    auto& fr = filterState[1];
    store (x1, fl[0], fr[0]);
    store (x2, fl[1], fr[1]);
    store (y1, fl[2], fr[2]);
    store (y2, fl[3], fr[3]);
}
#endif
