#pragma once

#include "effects/eq/BiquadSeries.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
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

    /** How many bands processGroup runs side by side: one per lane of the SIMD register. */
    static constexpr int lanes = (int) juce::dsp::SIMDRegister<float>::size();
    /** Audio thread: bands[0 .. count - 1] (count at most lanes) side by side, one per lane,
        each with the same arithmetic as process: the piece `input` (one or two channels) goes
        through each band into outputs[k]. A band whose heard flag is false keeps its memory
        and gets no output. */
    static void processGroup (EQBand* const* bands, int count, const bool* heard, const juce::AudioBuffer<float>& input,
                              juce::AudioBuffer<float>* outputs) noexcept;

    const bool hasLowPass, hasHighPass;
    /** Linear gain, ramped over 10 ms once designed. */
    juce::SmoothedValue<float> gain { 0.0f };

private:
    // The crossovers in the order they run: the low-pass first when the band has one.
    std::array<Coefficients, 2> sections {};
    std::array<biquad_series::State<float>, 2> state {};

    /** The low- and the high-pass coefficients and state, an absent one as a pass-through. */
    Coefficients sectionCoefficients (bool highPass) const noexcept;
    biquad_series::State<float>* sectionState (bool highPass) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQBand)
};
