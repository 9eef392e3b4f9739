/*
 * Turns a musical position into one of sixteen steps and decides by a random draw whether that
 * step fires. Edits pass through a limiting setter, while loading stores values directly, so
 * decisions must cope with whatever a scene held. Saving and loading cover the probabilities
 * alone, not the random state or the last fired step.
 */
#include "effects/dynamics/ProbabilitySequencer.h"

#include <cmath>

ProbabilitySequencer::ProbabilitySequencer()
    : ProbabilitySequencer ((juce::int64) juce::Time::getCurrentTime().getMilliseconds())
{
}

ProbabilitySequencer::ProbabilitySequencer (juce::int64 seed)
{
    for (auto& p : probabilities)
        p.store (0.0f);
    random.setSeed (seed);
}

float ProbabilitySequencer::getProbability (int step) const noexcept
{
    return juce::isPositiveAndBelow (step, numSteps) ? probabilities[(size_t) step].load (std::memory_order_relaxed) : 0.0f;
}

void ProbabilitySequencer::setProbability (int step, float probability) noexcept
{
    if (! juce::isPositiveAndBelow (step, numSteps))
        return;
    // NaN needs its own test, since jlimit's comparisons would let it through.
    const float p = std::isnan (probability) ? 0.0f : juce::jlimit (0.0f, 1.0f, probability);
    probabilities[(size_t) step].store (p, std::memory_order_relaxed);
}

bool ProbabilitySequencer::decideStep (int step) noexcept
{
    const float p = getProbability (step);
    // The draw lies in 0 to just below 1, so a chance of 1 fires every time.
    const float r = random.nextFloat();
    // NaN compares false, so a broken stored value never fires.
    const bool fires = p > r;
    if (fires)
        currentStep.store (step, std::memory_order_relaxed);
    return fires;
}

int ProbabilitySequencer::stepAt (double quarterNotes) noexcept
{
    if (! std::isfinite (quarterNotes))
        return 0;
    // fmod first: the product with 4 of a huge position would not fit an int.
    const double withinCycle = std::fmod (quarterNotes, (double) numSteps / 4.0);
    // Position 5.25 wraps to 1.25 and gives step 5; -0.5 gives -2.
    return (int) (4.0 * withinCycle) % numSteps;
}

juce::Identifier ProbabilitySequencer::propertyFor (int step)
{
    return juce::Identifier ("prob" + juce::String (step));
}

void ProbabilitySequencer::saveScene (juce::ValueTree tree) const
{
    for (int i = 0; i < numSteps; ++i)
        tree.setProperty (propertyFor (i), (double) probabilities[(size_t) i].load(), nullptr);
}

void ProbabilitySequencer::loadScene (juce::ValueTree tree)
{
    for (int i = 0; i < numSteps; ++i)
        probabilities[(size_t) i].store ((float) (double) tree.getProperty (propertyFor (i), 0));
}
