#pragma once

#include <limits>

/** Counts a view's display frames since its input last arrived, for a view whose picture goes on
    moving for a while after the input stops (a trail that fades, a trace that drifts) and then
    holds still: once the afterglow is over, the view need not be drawn again. A view that has had
    no input yet has no afterglow either: it holds still from its first paint. Message thread only. */
class AfterglowFrames
{
public:
    /** Whether this frame is drawn: while input arrives, and for framesShown frames after. */
    bool draws (bool inputArrived, int framesShown) noexcept
    {
        if (inputArrived)
        {
            quiet = 0;
            return true;
        }
        if (quiet < std::numeric_limits<int>::max())
            ++quiet;
        return quiet <= framesShown;
    }

private:
    int quiet = std::numeric_limits<int>::max();
};
