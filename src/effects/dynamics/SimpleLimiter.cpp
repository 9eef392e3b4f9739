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

void SimpleLimiter::holdLevels (float* levels, int n, const Settings& s) noexcept
{
    // Peak hold: a new peak is taken at once; a lower level only once the hold has run out.
    // Selects instead of branches: noise makes every comparison a coin toss.
    float held = heldLevel;
    int counter = holdCounter;
    for (int i = 0; i < n; ++i)
    {
        const float L = levels[i];
        const bool rise = L > held;
        const int next = counter + 1;
        const bool take = rise || next >= s.hold;
        held = take ? L : held;
        counter = take ? 0 : next;
        levels[i] = held;
    }
    heldLevel = held;
    holdCounter = counter;
}

float SimpleLimiter::nextGain (float g, float applied, const Settings& s) noexcept
{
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

bool SimpleLimiter::stayAtUnity (float applied, const Settings& s) noexcept
{
    // What nextGain does with targets of 1 from a settled unity gain: at most a turn of
    // direction, after which every sample gives 1 again.
    if (applied != 1.0f || rampRemaining > 0 || ! (falling || rampTarget == 1.0f))
        return false;
    if (falling)
    {
        falling = false;
        rampLength = (int) s.release;
        rampCurrent = rampTarget = 1.0f;
        rampRemaining = 0;
    }
    return true;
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

    // A run at a time: the detector's levels and the target gains in loops free of
    // dependencies; the held levels and the ramp, which depend on their past, in loops of their own.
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

        holdLevels (levels, len, s);
        float loudest = levels[0];
        for (int i = 1; i < len; ++i)
            loudest = juce::jmax (loudest, levels[i]);
        // Nothing held above the threshold and the gain settled at unity: the run passes as it is.
        if (loudest <= s.threshold && stayAtUnity (applied, s))
            continue;

        for (int i = 0; i < len; ++i)
            levels[i] = levels[i] > s.threshold ? DynamicsScale::gainOfChange (levels[i] - s.threshold) : 1.0f;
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
