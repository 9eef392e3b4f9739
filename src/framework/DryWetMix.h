#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Crossfades processed audio with its dry copy over the first n samples: the processed signal's
    gain ramps from wet0 to wet1 and the dry signal takes the rest. At unity all along the
    processed audio is left as it is. */
inline void mixWithDry (juce::AudioBuffer<float>& processed, const juce::AudioBuffer<float>& dry,
                        int n, float wet0, float wet1) noexcept
{
    if (wet0 == 1.0f && wet1 == 1.0f)
        return;

    for (int c = 0; c < juce::jmin (processed.getNumChannels(), dry.getNumChannels()); ++c)
    {
        processed.applyGainRamp (c, 0, n, wet0, wet1);
        processed.addFromWithRamp (c, 0, dry.getReadPointer (c), n, 1.0f - wet0, 1.0f - wet1);
    }
}
