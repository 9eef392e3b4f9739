#include "effects/dynamics/SlidingRMS.h"

void SlidingRMS::prepare (int maxWindow)
{
    const int capacity = juce::jmax (1, maxWindow);
    samples.assign ((size_t) capacity, 0.0f);
    squares.assign ((size_t) capacity, 0.0f);
    window = juce::jlimit (1, capacity, window);
    inverseWindow = 1.0 / window;
    pos = 0;
    sum = 0.0;
}

void SlidingRMS::setWindow (int newWindow) noexcept
{
    newWindow = juce::jlimit (1, getCapacity(), newWindow);
    if (newWindow == window)
        return;
    window = newWindow;
    inverseWindow = 1.0 / window;
    std::fill (samples.begin(), samples.begin() + window, 0.0f);
    std::fill (squares.begin(), squares.begin() + window, 0.0f);
    pos = 0;
    sum = 0.0;
}

float SlidingRMS::getPeak() const noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < window; ++i)
        if (std::abs (samples[(size_t) i]) > std::abs (peak))
            peak = samples[(size_t) i];
    return peak;
}
