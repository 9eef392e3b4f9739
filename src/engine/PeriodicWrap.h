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

/** x mod period in [0, period) for a positive period: a floored modulo, so that places before
    a timeline's zero (a count-in before bar one) lie on the same grid as those after it. */
template <typename T>
inline T floorMod (T x, T period) noexcept
{
    const T r = std::fmod (x, period);
    return r < T (0) ? r + period : r;
}
