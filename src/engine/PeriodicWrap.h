#pragma once

#include <cmath>

/** std::fmod (x, period) for a positive period, without its cost in the usual case of a
    position or phase that has stepped at most one period past the end: there x - period is exact
    (x lies between one and two periods), so the result is the same to the bit. Any thread. */
template <typename T>
inline T wrapLikeFmod (T x, T period) noexcept
{
    if (x >= T (0) && x < period)
        return x;
    if (x >= period && x < period + period)
        return x - period;
    return std::fmod (x, period);
}
