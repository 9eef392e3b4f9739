#include "effects/dynamics/SlidingRMS.h"
#include "effects/VectorWidth.h"
#include "effects/dynamics/DynamicsScale.h"
#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

// Wide registers pass only between bodies inlined into the kernel built for their width.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
/** out[i] = ((w[i] + w[i + 1]) + ...) + w[i + h] for i below n, `lanes` sums to a register,
    the rest one at a time: in the same order either way, so every width gives the same bits. */
template <int lanes>
[[gnu::always_inline]] inline void windowSums (const float* w, float* out, int h, int n) noexcept
{
    using L = VectorWidth::Lanes<VectorWidth::Floats<lanes>>;
    int i = 0;
    for (; i + lanes <= n; i += lanes)
    {
        auto sum = L::load (w + i);
        for (int k = 1; k <= h; ++k)
            sum += L::load (w + i + k);
        L::store (out + i, sum);
    }
    for (; i < n; ++i)
    {
        float sum = w[i];
        for (int k = 1; k <= h; ++k)
            sum += w[i + k];
        out[i] = sum;
    }
}

/** levels[i] = sqrt (jlimit (0, top, levels[i]) * scale). The library's root may set errno, which
    keeps the compiler from vectorising it: the register's root rounds the same. */
void rootsOfMeans (float* levels, int n, float top, float scale) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    using Four = VectorWidth::Floats<4>;
    using L = VectorWidth::Lanes<Four>;
    for (; i + 4 <= n; i += 4)
        L::store (levels + i, (Four) _mm_sqrt_ps ((__m128) (DynamicsScale::limitTo (0.0f, top, L::load (levels + i)) * scale)));
#endif
    for (; i < n; ++i)
        levels[i] = std::sqrt (juce::jlimit (0.0f, top, levels[i]) * scale);
}

using SumsKernel = void (*) (const float*, float*, int, int) noexcept;

void sumsFour (const float* w, float* out, int h, int n) noexcept { windowSums<4> (w, out, h, n); }
#if VARNOCK_WIDE_VECTORS
VARNOCK_EIGHT_LANES void sumsEight (const float* w, float* out, int h, int n) noexcept { windowSums<8> (w, out, h, n); }
VARNOCK_SIXTEEN_LANES void sumsSixteen (const float* w, float* out, int h, int n) noexcept { windowSums<16> (w, out, h, n); }
#else
constexpr SumsKernel sumsEight = nullptr, sumsSixteen = nullptr;
#endif
}   // namespace

bool SlidingRMS::canRunWidth (int width) noexcept
{
    return VectorWidth::choose<sumsFour, sumsEight, sumsSixteen> (width) != nullptr;
}

void SlidingRMS::prepare (int maxWindow, int maxBlock)
{
    const int capacity = juce::jmax (1, maxWindow);
    samples.assign ((size_t) capacity, 0.0f);
    squares.assign ((size_t) capacity, 0.0f);
    blockWork.assign (maxBlock > 0 ? (size_t) (capacity + maxBlock) : 0, 0.0f);
    window = juce::jlimit (1, capacity, window);
    inverseWindow = 1.0 / window;
    pos = 0;
    sum = 0.0;
}

void SlidingRMS::setWindow (int newWindow) noexcept
{
    newWindow = juce::jlimit (1, getCapacity(), newWindow);
    if (newWindow == window)
        return;
    window = newWindow;
    inverseWindow = 1.0 / window;
    std::fill (samples.begin(), samples.begin() + window, 0.0f);
    std::fill (squares.begin(), squares.begin() + window, 0.0f);
    pos = 0;
    sum = 0.0;
}

float SlidingRMS::getPeak() const noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < window; ++i)
        if (std::abs (samples[(size_t) i]) > std::abs (peak))
            peak = samples[(size_t) i];
    return peak;
}

void SlidingRMS::pushBlock (const float* x, float* levels, int n, bool peaks, int width) noexcept
{
    const SumsKernel sums = VectorWidth::choose<sumsFour, sumsEight, sumsSixteen> (width);
    if (sums == nullptr)
        return;

    // Summing the whole window at each sample beats the running sum only while it is short.
    constexpr int longestSummed = 32;
    const int h = window - 1;
    if (window > longestSummed || h + n > (int) blockWork.size())
    {
        for (int i = 0; i < n; ++i)
        {
            push (x[i]);
            levels[i] = peaks ? std::abs (getPeak()) : getRMS();
        }
        return;
    }

    // The ring's newest h values, oldest first (pos holds the oldest of all), then the block's.
    float* work = blockWork.data();
    const std::vector<float>& history = peaks ? samples : squares;
    for (int k = 0; k < h; ++k)
    {
        const float v = history[(size_t) ((pos + 1 + k) % window)];
        work[k] = peaks ? std::abs (v) : v;
    }
    // Window by window, one offset at a time across the block: each pass vectorises.
    if (peaks)
    {
        for (int i = 0; i < n; ++i)
            work[h + i] = std::abs (x[i]);
        std::copy (work, work + n, levels);
        for (int k = 1; k <= h; ++k)
            for (int i = 0; i < n; ++i)
                levels[i] = juce::jmax (levels[i], work[i + k]);
    }
    else
    {
        for (int i = 0; i < n; ++i)
            work[h + i] = juce::jmin (1.0f, x[i] * x[i]);
        sums (work, levels, h, n);
        rootsOfMeans (levels, n, (float) window, (float) inverseWindow);
    }

    // The ring takes the block's last values as push would have left them.
    for (int i = juce::jmax (0, n - window); i < n; ++i)
    {
        squares[(size_t) pos] = juce::jmin (1.0f, x[i] * x[i]);
        samples[(size_t) pos] = x[i];
        if (++pos == window)
            pos = 0;
    }
    resum();
}
