#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** Crossfades processed audio with its dry copy over the first n samples: the processed signal's
    gain ramps from wet0 to wet1 and the dry signal takes the rest, heard at `dryGains` (left,
    right; further channels the right's). At unity all along the processed audio is left as it is. */
inline void mixWithDry (juce::AudioBuffer<float>& processed, const juce::AudioBuffer<float>& dry,
                        int n, float wet0, float wet1, std::array<float, 2> dryGains = { 1.0f, 1.0f }) noexcept
{
    if (wet0 == 1.0f && wet1 == 1.0f)
        return;

    for (int c = 0; c < juce::jmin (processed.getNumChannels(), dry.getNumChannels()); ++c)
    {
        processed.applyGainRamp (c, 0, n, wet0, wet1);
        const float g = dryGains[(size_t) juce::jmin (c, 1)];
        if (g != 0.0f)
            processed.addFromWithRamp (c, 0, dry.getReadPointer (c), n, (1.0f - wet0) * g, (1.0f - wet1) * g);
    }
}
