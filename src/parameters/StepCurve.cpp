/*
 * Turns step levels into a cyclic 128-point curve and reads it back at fractional positions. A
 * write passes through writeLocked, which snaps the position to the first point of its step,
 * stores the level and calls rebuild, where shapedValue computes the points in between. Reads end
 * in valueIn, which interpolates and joins the last point to the first. lastIndex carries a drawn
 * stroke from one write to the next until endStroke resets it.
 */
#include "parameters/StepCurve.h"

#include <cmath>

float StepCurve::stepStart (float position, int steps) noexcept
{
    const float stepLength = 1.0f / (float) juce::jmax (1, steps);
    float r = std::fmod (position, stepLength);
    // Catches positions that rounding leaves just short of a step. With 12 steps, 1/12 as a float
    // is slightly too large, so 0.25 leaves almost a whole step instead of 0, and point 32 would
    // count towards the step before.
    if (std::abs (r - stepLength) < 0.00001f)
        r = 0.0f;
    return position - r;
}

int StepCurve::stepStartIndex (float position, int steps) noexcept
{
    // Starts that fall between points round down: with 12 steps the second starts at 10.67, so its
    // level sits on point 10. Position 1 wraps to 0.
    const int index = (int) (stepStart (position, steps) * (float) numPoints) % numPoints;
    return (index + numPoints) % numPoints;
}

float StepCurve::shapedValue (int point, const Settings& settings) const noexcept
{
    const int steps = juce::jlimit (1, numPoints, settings.steps);
    const float stepLength = 1.0f / (float) steps;
    const float start = stepStart ((float) point / (float) numPoints, steps);
    const int current = stepStartIndex (start, steps);
    const int next = stepStartIndex (start + stepLength, steps);
    const float beforeStart = start - stepLength + 1.0f;
    const int previous = stepStartIndex (beforeStart - std::floor (beforeStart), steps);

    const float from = curve[(size_t) current];
    float to = curve[(size_t) next];
    switch (settings.destination)
    {
        case toPrevious: to = curve[(size_t) previous]; break;
        case toMaximum:  to = 1.0f; break;
        case toMinimum:  to = -1.0f; break;
        case toZero:     to = 0.0f; break;
        default:         break;
    }

    if (settings.amountPercent != 100.0f)
        to = from + (to - from) * settings.amountPercent / 100.0f;

    // The last step leads to point 0, which counts as 128 here. With 16 steps, point 124 gives
    // (124 - 120) / (128 - 120) = 0.5.
    const float t = (float) (point - current) / (float) ((next == 0 ? numPoints : next) - current);
    const float w = settings.skewNormalised;
    // Runs from -0.1 to 1.1 and is 0.5 at no skew, where bend (h) reduces to u, a straight line.
    const float h = 1.2f * w - 0.1f;
    const float u = juce::jlimit (0.0f, 1.0f, t);
    const auto bend = [u] (float g) { return 2.0f * g * u * (1.0f - u) + u * u; };

    switch (settings.shape)
    {
        case linear:
        {
            // Skew moves the end of the line: at 100 % it heads for three times the difference, at
            // -50 % it stays flat. Going from 0 to 0.5 at 100 %, t = 0.5 gives 0.75; rebuild clips
            // what passes 1.
            const float heading = from + (to - from) * (1.0f + settings.skewPercent / 50.0f);
            return from + (heading - from) * t;
        }
        case bezier:      return from + (to - from) * bend (h);
        case quad:        return from + (to - from) * (bend (1.0f - h) * t + bend (h) * (1.0f - t));
        // The exponent runs from 0.25 to 4 and is 2.125 at no skew, so this shape is curved even
        // then.
        case exponential: return from + (to - from) * std::pow (t, w * 3.75f + 0.25f);
        default:          return 0.0f;
    }
}

void StepCurve::rebuild (const Settings& settings)
{
    // The lock is re-entrant: writeLocked calls this while holding it, and an audio thread whose
    // try succeeded does not wait here.
    const juce::ScopedLock sl (lock);
    const int steps = juce::jlimit (1, numPoints, settings.steps);

    for (int p = 0; p < numPoints; ++p)
    {
        const float start = stepStart ((float) p / (float) numPoints, steps);
        const int current = stepStartIndex (start, steps);
        // With 12 steps, point 10 lies before 1/12 and so belongs to the first step, yet it holds
        // the second one's level; the comparison with next protects it. A single step has current
        // == next, and nothing is filled.
        const int next = stepStartIndex (start + 1.0f / (float) steps, steps);

        // Step starts hold the levels and are never touched.
        if (p == current || p == next || current == next)
            continue;

        curve[(size_t) p] = juce::jlimit (-1.0f, 1.0f, shapedValue (p, settings));
    }
}

void StepCurve::writeLocked (float position, float level, bool joinStroke, const Settings& settings)
{
    const int steps = juce::jlimit (1, numPoints, settings.steps);
    const int index = stepStartIndex (position, steps);

    if (joinStroke && lastIndex != -1 && lastIndex != index)
    {
        // Fill the steps passed over since the last write, the short way round the sequence.
        const int distance = std::abs (lastIndex - index);
        // From 120 to 8 the distance is 112, so the stroke runs through the end: span 16,
        // direction +1. A distance of exactly 64 goes directly.
        const bool throughTheEnd = distance > numPoints / 2;
        const int span = throughTheEnd ? numPoints - distance : distance;
        const int direction = (index > lastIndex) != throughTheEnd ? 1 : -1;
        const float startLevel = curve[(size_t) lastIndex];

        for (int u = lastIndex, k = 0; u != index; ++k, u = (u + direction + numPoints) % numPoints)
        {
            const int s = stepStartIndex ((float) u / (float) numPoints, steps);
            if (s == lastIndex || s == index)
                continue;
            const float t = (float) k / (float) span;
            if (t < 0.0f || t > 1.0f)
                break;
            curve[(size_t) s] = t == 1.0f ? level : startLevel + (level - startLevel) * t;
        }
    }

    curve[(size_t) index] = level;
    lastIndex = index;
    rebuild (settings);
}

void StepCurve::setStepLevel (float position, float level, bool joinStroke, const Settings& settings)
{
    const juce::ScopedLock sl (lock);
    writeLocked (position, level, joinStroke, settings);
}

bool StepCurve::trySetStepLevel (float position, float level, bool joinStroke, const Settings& settings)
{
    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked())
        return false;
    writeLocked (position, level, joinStroke, settings);
    return true;
}

float StepCurve::valueIn (const std::array<float, numPoints>& points, double position) noexcept
{
    double wrapped = std::isfinite (position) ? position - std::floor (position) : 0.0;
    // A tiny negative position such as -1e-20 rounds to exactly 1 when wrapped.
    if (wrapped >= 1.0)
        wrapped = 0.0;

    const double x = wrapped * numPoints;
    const int below = juce::jmin (numPoints - 1, (int) std::floor (x));
    const int above = (int) std::ceil (x) % numPoints;
    const float t = (float) (x - std::floor (x));
    const float a = points[(size_t) below], b = points[(size_t) above];
    return juce::jlimit (-1.0f, 1.0f, a + (b - a) * t);
}

float StepCurve::readLocked (double position) const noexcept
{
    return valueIn (curve, position);
}

float StepCurve::getValue (double position) const
{
    const juce::ScopedLock sl (lock);
    return readLocked (position);
}

bool StepCurve::tryGetValue (double position, float& value) const
{
    const juce::ScopedTryLock sl (lock);
    if (! sl.isLocked())
        return false;
    value = readLocked (position);
    return true;
}

void StepCurve::endStroke()
{
    const juce::ScopedLock sl (lock);
    lastIndex = -1;
}

void StepCurve::clear()
{
    const juce::ScopedLock sl (lock);
    curve.fill (0.0f);
}

std::array<float, StepCurve::numPoints> StepCurve::getPoints() const
{
    const juce::ScopedLock sl (lock);
    return curve;
}

void StepCurve::setPoints (const float* values, int numValues)
{
    const juce::ScopedLock sl (lock);
    // Values are stored as given, without a rebuild; valueIn clamps them when they are read.
    for (int i = 0; i < juce::jmin (numValues, numPoints); ++i)
        curve[(size_t) i] = values[i];
}
