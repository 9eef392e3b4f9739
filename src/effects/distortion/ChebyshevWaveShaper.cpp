#include "effects/distortion/ChebyshevWaveShaper.h"

#include <cmath>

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
    workBuffer.setSize (numChannels, 2 * maxOrder * preparedBlock, false, true, false);
    workBuffer.clear();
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
    const int factor = 2 * order.load (std::memory_order_relaxed);
    const int m = factor * n;
    if (n != lastLength)
    {
        for (auto& h : histories)
            h = {};
        lastLength = n;
    }

    const int channels = juce::jmin (numChannels, buffer.getNumChannels());
    for (int c = 0; c < channels; ++c)
    {
        auto* io = buffer.getWritePointer (c, start);
        auto* work = workBuffer.getWritePointer (c);
        upSample (io, work, n, histories[(size_t) c]);
        filter (work, m, filterState[(size_t) c]);
        shapeAll (work, m);
        downSample (work, io, n, factor, histories[(size_t) c]);
    }
}

void ChebyshevWaveShaper::upSample (const float* in, float* out, int n, History& h) const noexcept
{
    const int factor = 2 * order.load (std::memory_order_relaxed);
    auto& x = h.x;
    for (int i = 0; i < n; ++i)
    {
        x[0] = x[1];
        x[1] = x[2];
        x[2] = x[3];
        x[3] = x[4];
        x[4] = in[i];
        for (int k = 0; k < factor; ++k)
        {
            const auto& w = upWeights[(size_t) k];
            *out++ = w[0] * x[0] + w[1] * x[1] + w[2] * x[2] + w[3] * x[3] + w[4] * x[4];
        }
    }
}

void ChebyshevWaveShaper::filter (float* x, int m, std::array<double, 4>& s) const noexcept
{
    const double b0 = filterCoefficients[0].load (std::memory_order_relaxed);
    const double b1 = filterCoefficients[1].load (std::memory_order_relaxed);
    const double b2 = filterCoefficients[2].load (std::memory_order_relaxed);
    const double a1 = filterCoefficients[4].load (std::memory_order_relaxed);
    const double a2 = filterCoefficients[5].load (std::memory_order_relaxed);
    double x1 = s[0], x2 = s[1], y1 = s[2], y2 = s[3];
    for (int i = 0; i < m; ++i)
    {
        const double in = x[i];
        double y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        if (! (std::abs (y) > 1.0e-8))
            y = 0.0;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        x[i] = (float) y;
    }
    s = { x1, x2, y1, y2 };
}

void ChebyshevWaveShaper::shapeAll (float* x, int m) const noexcept
{
    const int n = order.load (std::memory_order_relaxed);
    for (int i = 0; i < m; ++i)
        x[i] = shape (n, x[i]);
}

void ChebyshevWaveShaper::downSample (const float* work, float* out, int n, int factor, History& h) noexcept
{
    // Every factor-th sample, two behind, as the Lagrange curve gives at whole positions.
    out[0] = h.tail[0];
    for (int i = 1; i < n; ++i)
        out[i] = work[i * factor - 2];
    const int m = n * factor;
    h.tail = { work[m - 2], work[m - 1] };
}
