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

float SimpleLimiter::nextGain (float L) noexcept
{
    // Peak hold: a new peak is taken at once; a lower level only once the hold has run out.
    if (L > heldLevel)
    {
        heldLevel = L;
        holdCounter = 0;
    }
    else if (++holdCounter >= holdLength.load (std::memory_order_relaxed))
    {
        heldLevel = L;
        holdCounter = 0;
    }

    const float thr = threshold.load (std::memory_order_relaxed);
    float g = 1.0f;
    if (heldLevel > thr)
    {
        const float d = thr - heldLevel;
        g = d > -100.0f ? std::pow (10.0f, d * 0.05f) : 0.0f;
    }

    const float applied = currentGain.load (std::memory_order_relaxed);
    const bool nowFalling = applied > g;
    if (nowFalling != falling)
    {
        falling = nowFalling;
        rampLength = (int) (falling ? attackLength.load (std::memory_order_relaxed) : releaseLength.load (std::memory_order_relaxed));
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

    float* left = buffer.getWritePointer (0);
    float* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    for (int i = 0; i < n; ++i)
    {
        // Mono detects on |ch0| whole; a pair on the mean of both magnitudes.
        const float x = right != nullptr ? 0.5f * std::abs (left[i]) + 0.5f * std::abs (right[i]) : std::abs (left[i]);
        const float gain = nextGain (DynamicsScale::toDecibels (x));
        currentGain.store (gain, std::memory_order_relaxed);
        left[i] *= gain;
        if (right != nullptr)
            right[i] *= gain;
    }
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
