#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** True when the first n samples of the block's first `channels` channels hold a NaN or an
    infinity: one such sample poisons the memory of every recursive stage it reaches. */
inline bool holdsInvalidSamples (const juce::AudioBuffer<float>& buffer, int channels, int n) noexcept
{
    for (int c = 0; c < juce::jmin (channels, buffer.getNumChannels()); ++c)
    {
        const auto* data = buffer.getReadPointer (c);
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (data[i]))
                return true;
    }
    return false;
}
