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
    /** Audio thread: the crossovers forget what they heard; their design stays. */
    void clearState() noexcept { state = {}; }

    /** The most bands processSum takes at once. */
    static constexpr int maxSummed = 32;

    /** Whether processSum can run `width` bands side by side here: 4 everywhere, 8 and 16 where
        the processor has registers that wide. Every width gives each band the same arithmetic. */
    static bool canRunWidth (int width) noexcept;

    /** Audio thread: replaces the first `channels` (1 or 2) channels of n samples by the sum of
        bands[0 .. count - 1] (count at most maxSummed), each filtered with the arithmetic of
        process and scaled by a gain moving linearly from g0[k] to g1[k] across the samples (in
        the steps of AudioBuffer::addFromWithRamp). A band whose gains are both 0 is not heard:
        it keeps its filters' memory and adds nothing. In place is safe (in may equal out).
        The heard bands run `width` to a register (0: the widest canRunWidth allows; one it
        can't run leaves the block as it is), two registers' worth per sample loop over
        stretches of the block, so that their recursions overlap; no band's output is ever
        stored. */
    static void processSum (EQBand* const* bands, int count, const float* g0, const float* g1, const float* const* in, float* const* out,
                            int channels, int n, int width = 0) noexcept;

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
