#pragma once

#include <juce_dsp/juce_dsp.h>
#include <array>
#include <memory>

/** One band of the graphic equaliser's bank: its upper crossover (a low-pass, absent on the top
    band) and its lower crossover (a high-pass, absent on the bottom band), left and right, and
    its gain ramp. Filters and ramp belong to the audio thread once processing runs. */
struct EQBand
{
    using Filter = juce::dsp::IIR::Filter<float>;

    /** Builds the filters the band has; they pass the signal unchanged until designed. */
    EQBand (bool hasLowPass, bool hasHighPass);

    std::array<std::unique_ptr<Filter>, 2> lowPass, highPass;
    /** Linear gain, ramped over 10 ms once designed. */
    juce::SmoothedValue<float> gain { 0.0f };

    /** Audio thread: copies five normalised coefficients (b0, b1, b2, a1, a2) into a filter pair. */
    static void setCoefficients (std::array<std::unique_ptr<Filter>, 2>& pair, const std::array<float, 5>& c) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQBand)
};
