#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <array>
#include <atomic>

/** Sixteen step probabilities, the random source that decides them and the last step that fired.

    The owner cuts musical time into steps and asks, once per new step, whether it fires. The
    owner's audio thread decides and alone draws from `random`; step views read and write single
    probabilities on the message thread. Every shared field is one atomic value, and the steps
    never change in number, so no side can see a torn value or a moved array. */
class ProbabilitySequencer
{
public:
    static constexpr int numSteps = 16;

    /** Sixteen steps at 0, no step fired yet, seeded from the millisecond part of the clock. Any thread. */
    ProbabilitySequencer();
    /** The same with an explicit seed. Any thread. */
    explicit ProbabilitySequencer (juce::int64 seed);

    /** The stored chance of a step, as stored; 0 outside the steps. Any thread. */
    float getProbability (int step) const noexcept;
    /** Stores a step's chance limited to 0..1; a step outside the steps is ignored. Any thread. */
    void setProbability (int step, float probability) noexcept;

    /** Audio thread: decides a step, consuming one draw whatever the step. It fires when its
        stored chance exceeds the draw, so NaN, 0 and steps outside 0..15 never fire. A step that
        fires becomes currentStep. */
    bool decideStep (int step) noexcept;

    /** The step of a position in quarter notes: sixteenths, truncated toward zero, within one
        cycle of four quarter notes; negative before the song start. Non-finite positions count as 0. */
    static int stepAt (double quarterNotes) noexcept;

    /** Writes "prob0" to "prob15" into the owner's scene. Thread that saves the owner's state. */
    void saveScene (juce::ValueTree tree) const;
    /** Reads "prob0" to "prob15"; a missing one reads 0, values are kept as stored. Load-save
        thread, while the owner's processing is skipped. */
    void loadScene (juce::ValueTree tree);

    /** The property name of a step. */
    static juce::Identifier propertyFor (int step);

    std::array<std::atomic<float>, numSteps> probabilities {};
    /** The source of every draw. Audio thread only. */
    juce::Random random;
    /** The step that fired last; -1 until one has. */
    std::atomic<int> currentStep { -1 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProbabilitySequencer)
};
