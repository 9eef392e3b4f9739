#pragma once

#include "effects/eq/BiquadSeries.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <array>

/** One band of the graphic equaliser's bank: its upper crossover (a low-pass, absent on the top
    band) and its lower crossover (a high-pass, absent on the bottom band), left and right, and
    its gain ramp. Filters and ramp belong to the audio thread once processing runs. */
struct EQBand
{
    using Coefficients = biquad_series::Coefficients<float>;

    /** Builds the filters the band has; they pass the signal unchanged until designed. */
    EQBand (bool hasLowPass, bool hasHighPass);

    /** Audio thread: new coefficients (b0, b1, b2, a1, a2) for a crossover the band has, kept
        in place with the filter's memory, so a new design never clicks. */
    void setLowPass (const Coefficients& c) noexcept;
    void setHighPass (const Coefficients& c) noexcept;
    /** Audio thread: filters the first one or two channels of the block in place through the
        low-pass, then the high-pass. */
    void process (juce::AudioBuffer<float>& block) noexcept;

    const bool hasLowPass, hasHighPass;
    /** Linear gain, ramped over 10 ms once designed. */
    juce::SmoothedValue<float> gain { 0.0f };

private:
    // The crossovers in the order they run: the low-pass first when the band has one.
    std::array<Coefficients, 2> sections {};
    std::array<biquad_series::State<float>, 2> state {};
    int numSections = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQBand)
};
