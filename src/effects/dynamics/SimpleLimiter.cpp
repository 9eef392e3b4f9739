#include "effects/dynamics/SimpleLimiter.h"
#include "effects/dynamics/DynamicsScale.h"

#include <cfloat>

namespace
{
bool nearlyEqual (float a, float b) noexcept
{
    if (! std::isfinite (a) || ! std::isfinite (b))
        return a == b;
    const float diff = std::abs (a - b);
    return diff <= FLT_MIN || diff <= FLT_EPSILON * juce::jmax (std::abs (a), std::abs (b));
}
}   // namespace

float SimpleLimiter::nextGain (float L, float applied, const Settings& s) noexcept
{
    // Peak hold: a new peak is taken at once; a lower level only once the hold has run out.
    if (L > heldLevel)
    {
        heldLevel = L;
        holdCounter = 0;
    }
    else if (++holdCounter >= s.hold)
    {
        heldLevel = L;
        holdCounter = 0;
    }

    const float g = heldLevel > s.threshold ? DynamicsScale::gainOfChange (heldLevel - s.threshold) : 1.0f;

    const bool nowFalling = applied > g;
    if (nowFalling != falling)
    {
        falling = nowFalling;
        rampLength = (int) (falling ? s.attack : s.release);
        rampCurrent = rampTarget = applied;
        rampRemaining = 0;
    }

    if (! nearlyEqual (g, rampTarget))
    {
        if (rampLength <= 0)
        {
            rampCurrent = rampTarget = g;
            rampRemaining = 0;
        }
        else
        {
            rampTarget = g;
            rampRemaining = rampLength;
            rampStep = (rampTarget - rampCurrent) / (float) rampRemaining;
        }
    }

    if (rampRemaining <= 0)
        return rampTarget;
    if (--rampRemaining == 0)
        rampCurrent = rampTarget;
    else
        rampCurrent += rampStep;
    return rampCurrent;
}

void SimpleLimiter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples(), channels = buffer.getNumChannels();
    if (! enabled.load (std::memory_order_relaxed) || n < 1 || channels < 1)
        return;

    // The settings are taken once per block: an owner moves them between blocks.
    const Settings s { threshold.load (std::memory_order_relaxed), holdLength.load (std::memory_order_relaxed),
                       attackLength.load (std::memory_order_relaxed), releaseLength.load (std::memory_order_relaxed) };
    float applied = currentGain.load (std::memory_order_relaxed);

    // The detector's levels a run at a time, a loop free of dependencies; then the gains, which
    // depend on each other.
    constexpr int run = 64;
    float levels[run];
    float* left = buffer.getWritePointer (0);
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    for (int start = 0; start < n; start += run)
    {
        const int len = juce::jmin (run, n - start);
        float* L = left + start;
        if (right != nullptr)
        {
            // A pair detects on the mean of both magnitudes.
            const float* R = right + start;
            for (int i = 0; i < len; ++i)
                levels[i] = DynamicsScale::fastDecibels (0.5f * std::abs (L[i]) + 0.5f * std::abs (R[i]));
        }
        else
        {
            // Mono detects on |ch0| whole.
            for (int i = 0; i < len; ++i)
                levels[i] = DynamicsScale::fastDecibels (std::abs (L[i]));
        }

        for (int i = 0; i < len; ++i)
        {
            applied = nextGain (levels[i], applied, s);
            levels[i] = applied;
        }

        juce::FloatVectorOperations::multiply (L, levels, len);
        if (right != nullptr)
            juce::FloatVectorOperations::multiply (right + start, levels, len);
    }
    currentGain.store (applied, std::memory_order_relaxed);
}

void SimpleLimiter::saveScene (juce::ValueTree scene) const
{
    scene.setProperty ("useLimiter", enabled.load(), nullptr);
    scene.setProperty ("limThreshold", (double) threshold.load(), nullptr);
    scene.setProperty ("limAtt", (double) attackLength.load(), nullptr);
    scene.setProperty ("limRel", (double) releaseLength.load(), nullptr);
}

void SimpleLimiter::loadScene (juce::ValueTree scene)
{
    // A missing attack loads 250 samples, though a new limiter holds 100: stored states keep it.
    enabled = (bool) scene.getProperty ("useLimiter", true);
    threshold = (float) (double) scene.getProperty ("limThreshold", -6.0);
    attackLength = (float) (double) scene.getProperty ("limAtt", 250.0);
    releaseLength = (float) (double) scene.getProperty ("limRel", 10000.0);
    sendChangeMessage();
}
