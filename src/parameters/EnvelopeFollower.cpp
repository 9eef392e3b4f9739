/*
 * Turns a block of audio into one level from 0 to 1. Each sample goes through dB, the range
 * mapping and the hold ring, then a linear ramp moves towards the held value and the attack or
 * release exponent bends the result. setHold and setRange only store atomics; the ring, the ramp
 * and the direction are touched by process alone and carry over from block to block.
 */
#include "parameters/EnvelopeFollower.h"

#include <cmath>

EnvelopeFollower::EnvelopeFollower()
    : holdWindow ((size_t) maxHoldSamples, 0.0f)
{
}

void EnvelopeFollower::setHold (float holdMs, double sampleRate) noexcept
{
    // 0.3 ms at 44100 Hz is 13.23, cut to 13 samples. A rate of 0 gives 0, which the limit lifts
    // to 1, so the modulo in process never divides by zero.
    const int samples = (int) ((double) holdMs * sampleRate / 1000.0);
    requestedHoldLength = juce::jlimit (1, maxHoldSamples, samples);
}

void EnvelopeFollower::setRange (float minDb, float maxDb) noexcept
{
    envRangeMin = minDb;
    envRangeMax = juce::jmax (minDb, maxDb);
}

float EnvelopeFollower::slopeExponent (float percent) noexcept
{
    // Opposite slopes are reciprocal: +50 gives 1.5, -50 gives 1 / 1.5.
    if (percent > 0.0f)
        return 1.0f + percent / 100.0f;
    if (percent < 0.0f)
        return 1.0f / (1.0f + std::abs (percent) / 100.0f);
    return 1.0f;
}

float EnvelopeFollower::mapLevel (float db) const noexcept
{
    const float low = envRangeMin.load(), high = envRangeMax.load();
    const float width = high - low;
    if (! (width > 1.0e-6f))
        return db >= high ? 1.0f : 0.0f;
    return (juce::jlimit (low, high, db) - low) / width;
}

float EnvelopeFollower::process (const juce::AudioBuffer<float>& buffer, const Settings& settings) noexcept
{
    // A new hold length starts a fresh ring; the window never moves or grows here.
    if (const int requested = requestedHoldLength.load(); requested != holdLength)
    {
        holdLength = requested;
        holdWritePos = 0;
    }

    const float attackExponent = slopeExponent (settings.attackSlopePercent);
    const float releaseExponent = slopeExponent (settings.releaseSlopePercent);
    const int attackSteps = (int) (float) ((double) settings.attackMs * settings.sampleRate / 1000.0);
    const int releaseSteps = (int) (float) ((double) settings.releaseMs * settings.sampleRate / 1000.0);

    // The ring is searched once per block; within the loop held only rises, so a peak that has
    // left the ring lets go at the next block's start.
    float held = *std::max_element (holdWindow.begin(), holdWindow.begin() + holdLength);

    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (n <= 0 || channels == 0)
    {
        heldLevel = held;
        return shapedLevel.load();
    }

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (juce::jmin (1, channels - 1));
    float peak = inputPeak.load();
    float shaped = shapedLevel.load();

    for (int i = 0; i < n; ++i)
    {
        const float x = 0.5f * std::abs (left[i]) + 0.5f * std::abs (right[i]);
        const float db = x > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (x)) : -100.0f;
        peak = juce::jmax (x, (float) (0.975 * (double) peak));

        const float mapped = mapLevel (db);
        holdWindow[(size_t) holdWritePos] = mapped;
        holdWritePos = (holdWritePos + 1) % holdLength;
        held = juce::jmax (mapped, held);

        // On a change of direction the present output is mapped back through the new curve,
        // so the output doesn't jump.
        if (held > shaped && ! attacking)
        {
            attacking = true;
            smoother.reset (attackSteps);
            // Must follow reset, which jumps to the old target. With shaped at 0.25 and an
            // exponent of 2 the ramp restarts at 0.5, which squares back to 0.25.
            smoother.setCurrentAndTargetValue (std::pow (shaped, 1.0f / attackExponent));
        }
        else if (held <= shaped && attacking)
        {
            attacking = false;
            smoother.reset (releaseSteps);
            smoother.setCurrentAndTargetValue (std::pow (shaped, 1.0f / releaseExponent));
        }

        // An unchanged target lets the ramp run on; a new one restarts it from the present value
        // over the full step count.
        smoother.setTargetValue (held);
        const float s = juce::jlimit (0.0f, 1.0f, smoother.getNextValue());
        const float exponent = attacking ? attackExponent : releaseExponent;
        shaped = exponent == 1.0f ? s : std::pow (s, exponent);
    }

    inputPeak = peak;
    heldLevel = held;
    shapedLevel = shaped;
    return shaped;
}
