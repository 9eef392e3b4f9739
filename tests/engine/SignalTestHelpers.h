#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>
#include <vector>

namespace signal_helpers
{
/** A sine of `cycles` whole cycles over `length` samples, or of `frequency` Hz at `rate`. */
inline std::vector<float> sine (int length, double frequency, double rate, float amplitude = 1.0f, double phase = 0.0)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate + phase);
    return x;
}

/** Amplitude of the component at `cycles` cycles per `length` samples (one DFT bin, scaled so a unit sine reads 1). */
inline double binAmplitude (const float* x, int length, double cycles)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double w = juce::MathConstants<double>::twoPi * cycles * i / length;
        re += x[i] * std::cos (w);
        im -= x[i] * std::sin (w);
    }
    return 2.0 * std::sqrt (re * re + im * im) / length;
}

/** Frequency from the first and last rising zero crossings (linearly interpolated) between `start` and `end`. */
inline double measureFrequency (const float* x, int start, int end, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int i = start + 1; i < end; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (i - 1) + (double) -x[i - 1] / (double) (x[i] - x[i - 1]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * rate / (last - first);
}

inline double toDb (double gain) { return 20.0 * std::log10 (juce::jmax (gain, 1.0e-12)); }
} // namespace signal_helpers
