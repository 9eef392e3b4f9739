#pragma once

#include <juce_core/juce_core.h>
#include <array>

/** The 128-point curve of a step sequence: step levels sit on the points where steps start, the
    points between are filled by a shape leading from each level towards a destination.
    Every access takes the curve's lock; the audio thread only tries it and never waits. */
class StepCurve
{
public:
    static constexpr int numPoints = 128;

    enum Shape { linear = 1, bezier, quad, exponential };
    enum Destination { toNext = 1, toPrevious, toMaximum, toMinimum, toZero };

    /** How the points between step starts are filled. */
    struct Settings
    {
        int steps = 16;             // 4..64
        int shape = linear;
        float skewPercent = 0.0f;   // -100..100
        float skewNormalised = 0.5f; // 0..1, 0.5 at 0 %
        int destination = toNext;
        float amountPercent = 100.0f;
    };

    StepCurve() = default;

    /** Refills every point between step starts from the step levels. */
    void rebuild (const Settings& settings);

    /** Writes a step level at a position 0..1; with joinStroke, fills the steps passed over since
        the last write the short way round, then rebuilds. */
    void setStepLevel (float position, float level, bool joinStroke, const Settings& settings);

    /** Same, from the audio thread: skips the write when the curve is busy. Returns false then. */
    bool trySetStepLevel (float position, float level, bool joinStroke, const Settings& settings);

    /** The curve's value at any position (wrapped into one sequence), interpolated, -1..1. */
    float getValue (double position) const;

    /** Same, from the audio thread: returns false, leaving value alone, when the curve is busy. */
    bool tryGetValue (double position, float& value) const;

    /** Ends a drawn stroke: the next write is not joined to the last. */
    void endStroke();

    /** Sets every point to 0. */
    void clear();

    /** Copies the points out. */
    std::array<float, numPoints> getPoints() const;

    /** The value of a copy of the points at any position, as getValue reads the curve. */
    static float valueIn (const std::array<float, numPoints>& points, double position) noexcept;

    /** Replaces the first points with the given values; points beyond them keep theirs, values
        beyond 128 are ignored. */
    void setPoints (const float* values, int numValues);

    /** Index of the step that starts at or before a position 0..1 (wrapped into 0..127). */
    static int stepStartIndex (float position, int steps) noexcept;

    /** The position where the step holding a position starts. */
    static float stepStart (float position, int steps) noexcept;

private:
    float shapedValue (int point, const Settings& settings) const noexcept;
    void writeLocked (float position, float level, bool joinStroke, const Settings& settings);
    float readLocked (double position) const noexcept;

    std::array<float, numPoints> curve {};
    int lastIndex = -1;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepCurve)
};
