// The compressor's static curve: the gain change at each detector level.
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/DynamicsScale.h"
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

void CompressorProcessor::gainsForLevels (const GainCurve& c, const float* levels, float* gains, int n) noexcept
{
    // The four modes as one branch-free sum: a share of the distance above and below the threshold.
    const float T = c.threshold, R = c.ratio;
    const float above = c.mode == 0 ? R : c.mode == 3 ? -R
                                                      : 0.0f;
    const float below = c.mode == 1 ? -R : c.mode == 2 ? R
                                                       : 0.0f;
    if (c.knee <= 0.0f)
    {
        // A hard knee: the two straight pieces alone.
        for (int i = 0; i < n; ++i)
        {
            const float d = DynamicsScale::fastDecibels (levels[i]);
            gains[i] = DynamicsScale::gainOfChange (above * juce::jmax (0.0f, d - T) + below * juce::jmax (0.0f, T - d));
        }
        return;
    }

    const float W = 24.0f * c.knee;
    const float inner = W - 0.1f;
    const float lo = T - W, hi = T + W;
    const float A = lo + hardKneeChange (c, juce::jmax (-100.0f, lo));
    const float B = hi + hardKneeChange (c, juce::jmax (-100.0f, hi));
    const float inverseSpan = 1.0f / (2.0f * W);

    for (int i = 0; i < n; ++i)
    {
        const float d = DynamicsScale::fastDecibels (levels[i]);
        const float hard = above * juce::jmax (0.0f, d - T) + below * juce::jmax (0.0f, T - d);
        const float t = juce::jlimit (0.0f, 1.0f, (d - lo) * inverseSpan), u = 1.0f - t;
        const float knee = u * (u * A + t * T) + t * (u * T + t * B) - d;
        gains[i] = DynamicsScale::gainOfChange (std::abs (d - T) < inner ? knee : hard);
    }
}
