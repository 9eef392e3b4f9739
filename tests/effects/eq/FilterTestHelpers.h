#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <utility>
#include <functional>

namespace filter_testing
{
using Process = std::function<void (juce::AudioBuffer<float>&)>;

/** Runs a sine of the given frequency through `process` in blocks of `block` samples for
    `settle` samples, then returns the gain of channel `channel` at that frequency in dB, found by
    correlating a whole number of periods of the output with the input's sine and cosine (so
    offsets and other frequencies, rounding noise included, do not count). Every channel
    carries the sine; a large amplitude keeps very deep cuts above the filters' snap to zero. */
inline double sineGainDb (const Process& process, double rate, int block, double hz, int settle, int minimumMeasure = -1, int channel = 0, int channels = 2,
                          float amplitude = 1.0f)
{
    if (minimumMeasure < 0)
        minimumMeasure = (int) (rate / 10.0);
    // Samples in a whole number of periods: rate * p / hz with p = hz / gcd (rate, hz).
    const auto r = (long long) rate, f = (long long) hz;
    long long a = r, b = f;
    while (b != 0)
        a = std::exchange (b, a % b);
    const long long unit = r / a;
    const int measure = (int) (unit * ((minimumMeasure + unit - 1) / unit));

    juce::AudioBuffer<float> buffer (channels, block);
    double re = 0.0, im = 0.0;
    juce::int64 t = 0;
    const juce::int64 total = settle + measure;
    const double w = juce::MathConstants<double>::twoPi * hz / rate;
    while (t < total)
    {
        const int n = (int) juce::jmin ((juce::int64) block, total - t);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, n);
        for (int i = 0; i < n; ++i)
        {
            const float x = amplitude * (float) std::sin (w * (double) (t + i));
            for (int c = 0; c < channels; ++c)
                view.setSample (c, i, x);
        }
        process (view);
        for (int i = 0; i < n; ++i)
            if (t + i >= settle)
            {
                const double y = view.getSample (channel, i);
                re += y * std::sin (w * (double) (t + i));
                im += y * std::cos (w * (double) (t + i));
            }
        t += n;
    }
    const double level = 2.0 * std::sqrt (re * re + im * im) / measure;
    return 20.0 * std::log10 (level / amplitude);
}

/** Fills a block with a sine that goes on from sample `start`. */
inline void fillSine (juce::AudioBuffer<float>& b, double hz, double rate, juce::int64 start, float amplitude = 1.0f)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const float x = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) (start + i) / rate);
        for (int c = 0; c < b.getNumChannels(); ++c)
            b.setSample (c, i, x);
    }
}

constexpr double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
constexpr int blocks[] = { 1, 64, 512, 4096, 5000 };
}   // namespace filter_testing
