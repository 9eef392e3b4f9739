// The compressor's static curve: the gain change at each detector level.
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/DynamicsScale.h"
#include "effects/VectorWidth.h"
#include "parameters/ParameterSetup.h"

CompressorProcessor::GainCurve CompressorProcessor::readGainCurve() noexcept
{
    GainCurve c;
    c.mode = compressorMode.load (std::memory_order_relaxed);
    c.threshold = ParameterSetup::valueOf (param (thresholdIndex));
    c.ratio = ParameterSetup::valueOf (param (ratioIndex));
    c.knee = ParameterSetup::valueOf (param (kneeIndex));
    return c;
}

float CompressorProcessor::getGainTargetFor (float level) { return gainChangeFor (readGainCurve(), level); }

float CompressorProcessor::hardKneeChange (const GainCurve& c, float d) noexcept
{
    const float T = c.threshold, R = c.ratio;
    switch (c.mode)
    {
        case 0: return d > T ? (d - T) * R : 0.0f;
        case 1: return d < T ? -((T - d) * R) : 0.0f;
        case 2: return d < T ? (T - d) * R : 0.0f;
        case 3: return d > T ? (T - d) * R : 0.0f;
        default: return 0.0f;
    }
}

float CompressorProcessor::gainChangeFor (const GainCurve& c, float level) noexcept
{
    return gainChangeForDecibels (c, DynamicsScale::toDecibels (level));
}

float CompressorProcessor::gainChangeForDecibels (const GainCurve& c, float d) noexcept
{
    const float hard = hardKneeChange (c, d);
    if (c.knee <= 0.0f)
        return hard;

    const float W = 24.0f * c.knee;
    const float T = c.threshold;
    if (! (std::abs (d - T) < W - 0.1f))
        return hard;

    // A quadratic Bezier through (level + change) at both edges with the threshold as its middle
    // control point: value and slope meet the hard knee at either edge.
    const float lo = T - W, hi = T + W;
    const float gLo = hardKneeChange (c, juce::jmax (-100.0f, lo));
    const float gHi = hardKneeChange (c, juce::jmax (-100.0f, hi));
    const float t = juce::jlimit (0.0f, 1.0f, (d - lo) / (2.0f * W));
    const float u = 1.0f - t;
    const float A = lo + gLo, B = hi + gHi;
    return u * (u * A + t * T) + t * (u * T + t * B) - d;
}

// Wide registers pass only between bodies inlined into the kernel built for their width.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
/** The static curve reduced to what the block pass needs. */
struct CurveShape
{
    float T, above, below;   // the threshold and the shares of the distance above and below it
    float inner, lo, A, B, inverseSpan;   // the soft knee, where there is one
};

/** The gain at a level, for a float or for a register of them alike. */
template <bool soft, typename V>
[[gnu::always_inline]] inline V gainAt (const CurveShape& s, const V& level) noexcept
{
    using L = VectorWidth::Lanes<V>;
    using DynamicsScale::maxOf;
    const V zero = L::splat (0.0f);
    const V d = DynamicsScale::fastDecibels (level);
    const V hard = s.above * maxOf (zero, d - s.T) + s.below * maxOf (zero, s.T - d);
    if constexpr (! soft)
        return DynamicsScale::gainOfChange (hard);

    const V t = DynamicsScale::limitTo (0.0f, 1.0f, (d - s.lo) * s.inverseSpan), u = 1.0f - t;
    const V knee = u * (u * s.A + t * s.T) + t * (u * s.T + t * s.B) - d;
    const V distance = L::fromBits (L::bitsOf (d - s.T) & 0x7fffffffu);
    return DynamicsScale::gainOfChange (distance < s.inner ? knee : hard);
}

/** The block pass at `lanes` levels to a register, the rest one at a time: the same arithmetic
    either way. */
template <int lanes, bool soft>
[[gnu::always_inline]] inline void gainsOf (const CurveShape& shape, const float* levels, float* gains, int n) noexcept
{
    using L = VectorWidth::Lanes<VectorWidth::Floats<lanes>>;
    const CurveShape s = shape;   // in registers: the stores can't be taken to change it
    int i = 0;
    for (; i + lanes <= n; i += lanes)
        L::store (gains + i, gainAt<soft> (s, L::load (levels + i)));
    for (; i < n; ++i)
        gains[i] = gainAt<soft> (s, levels[i]);
}

template <int lanes>
[[gnu::always_inline]] inline void gainsOfShape (const CurveShape& s, bool soft, const float* levels, float* gains, int n) noexcept
{
    if (soft)
        gainsOf<lanes, true> (s, levels, gains, n);
    else
        gainsOf<lanes, false> (s, levels, gains, n);
}

using GainsKernel = void (*) (const CurveShape&, bool, const float*, float*, int) noexcept;

void gainsFour (const CurveShape& s, bool soft, const float* levels, float* gains, int n) noexcept { gainsOfShape<4> (s, soft, levels, gains, n); }

#if VARNOCK_WIDE_VECTORS
VARNOCK_EIGHT_LANES void gainsEight (const CurveShape& s, bool soft, const float* levels, float* gains, int n) noexcept
{
    gainsOfShape<8> (s, soft, levels, gains, n);
}

VARNOCK_SIXTEEN_LANES void gainsSixteen (const CurveShape& s, bool soft, const float* levels, float* gains, int n) noexcept
{
    gainsOfShape<16> (s, soft, levels, gains, n);
}
#else
constexpr GainsKernel gainsEight = nullptr, gainsSixteen = nullptr;
#endif
}   // namespace

bool CompressorProcessor::canRunGainWidth (int width) noexcept
{
    return VectorWidth::choose<gainsFour, gainsEight, gainsSixteen> (width) != nullptr;
}

void CompressorProcessor::gainsForLevels (const GainCurve& c, const float* levels, float* gains, int n, int width) noexcept
{
    const GainsKernel kernel = VectorWidth::choose<gainsFour, gainsEight, gainsSixteen> (width);
    if (kernel == nullptr || n <= 0)
        return;

    // The four modes as one branch-free sum: a share of the distance above and below the threshold.
    CurveShape s {};
    s.T = c.threshold;
    const float R = c.ratio;
    s.above = c.mode == 0 ? R : c.mode == 3 ? -R
                                            : 0.0f;
    s.below = c.mode == 1 ? -R : c.mode == 2 ? R
                                             : 0.0f;
    const bool soft = c.knee > 0.0f;
    if (soft)
    {
        const float W = 24.0f * c.knee;
        s.inner = W - 0.1f;
        s.lo = s.T - W;
        const float hi = s.T + W;
        s.A = s.lo + hardKneeChange (c, juce::jmax (-100.0f, s.lo));
        s.B = hi + hardKneeChange (c, juce::jmax (-100.0f, hi));
        s.inverseSpan = 1.0f / (2.0f * W);
    }
    kernel (s, soft, levels, gains, n);
}
