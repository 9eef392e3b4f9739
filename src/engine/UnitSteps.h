#pragma once

#include <cmath>
#include <juce_core/juce_core.h>

/** The walk itself, one rounded step at a time: what walkUnitSteps must match to the bit. */
inline bool walkUnitStepsOneByOne (double lower, double upper, int room, double& p, int& num) noexcept
{
    for (num = 1; num <= room; ++num)
    {
        p += 1.0;
        if (p >= upper || p < lower)
            return true;
    }
    num = room;
    return false;
}

/** Walks a play position p forward in steps of exactly 1, as `p += 1.0` taken one step at a time
    would, through at most `room` steps and up to the first that leaves [lower, upper). Returns
    true when a step leaves; `num` is the steps taken, that one included, and p ends after them.

    Within one binade at or above 1 every p + k is exact, so the step-by-step sum is p + k and the
    leaving step is found at once; elsewhere a step may round, and they are taken one at a time. */
inline bool walkUnitSteps (double lower, double upper, int room, double& p, int& num) noexcept
{
    if (room <= 0)
    {
        num = 0;
        return false;
    }

    if (p >= 1.0 && std::ilogb (p) == std::ilogb (p + (double) room))
    {
        if (p + 1.0 < lower)
        {
            num = 1;
            p += 1.0;
            return true;
        }
        if (p + (double) room < upper)
        {
            num = room;
            p += (double) room;
            return false;
        }
        int k = juce::jlimit (1, room, (int) std::ceil (upper - p));
        while (k > 1 && p + (double) (k - 1) >= upper)
            --k;
        while (p + (double) k < upper)
            ++k;
        num = k;
        p += (double) k;
        return true;
    }

    return walkUnitStepsOneByOne (lower, upper, room, p, num);
}
