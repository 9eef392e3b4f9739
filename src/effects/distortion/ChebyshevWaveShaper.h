#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** Adds the harmonics of one order (2 to 5) to a stereo block: the block is raised to 2 x order
    times its rate, low-passed at its own Nyquist frequency, bent by the order's Chebyshev
    polynomial without its lowest term, and brought back to its rate in place.

    The order is set once, before the shaper is shared with the audio thread; the shaper works
    in its own small state, so the block never allocates, locks or waits. */
class ChebyshevWaveShaper
{
public:
    ChebyshevWaveShaper() = default;

    /** Sets the order and designs the anti-image filter for it. Before the shaper is shared. */
    void setOrder (int n);
    /** The order set; only 2 to 5 produce output. Any thread. */
    int getOrder() const noexcept { return order.load (std::memory_order_relaxed); }
    /** Takes blocks of up to maxBlockSize samples from now on (longer ones in pieces) and resets. Not the audio thread. */
    void prepare (int maxBlockSize);
    /** Clears the interpolators' and the filter's memories. Not while a block runs. */
    void reset() noexcept;

    /** Shapes the first two channels of buffer in place. Another order than 2..5, or an
        unprepared shaper, leaves it untouched. A change of block length restarts the
        interpolators. Audio thread; allocates nothing. */
    void processBlock (juce::AudioBuffer<float>& buffer) noexcept;

    /** The polynomial of the order at x: 2x^2, 4x^3, 8x^4 - 8x^2, 16x^5 - 20x^3; x otherwise. */
    static float shape (int order, float x) noexcept;

    static constexpr int maxOrder = 5;
    static constexpr int numChannels = 2;

private:
    /** Five-point Lagrange memory of one channel; the newest sample is last. */
    struct History
    {
        std::array<float, 5> x {};
        /** The last two oversampled samples of the previous block, for the down step. */
        std::array<float, 2> tail {};
    };

    void processPiece (juce::AudioBuffer<float>& buffer, int start, int n) noexcept;
    /** Raises, filters, bends and lowers the first C channels of io, n samples each, in place. */
    template <int C>
    void shapeChannels (float* const* io, int n) noexcept;
    /** shapeChannels<2> for SSE2, both channels at once. */
    void shapePair (float* left, float* right, int n) noexcept;

    std::array<History, numChannels> histories {};
    /** b0, b1, b2, a0, a1, a2 of the anti-image low-pass; a0 is 1 and unused. */
    std::array<std::atomic<double>, 6> filterCoefficients {};
    /** Per channel x1, x2, y1, y2. */
    std::array<std::array<double, 4>, numChannels> filterState {};
    /** Lagrange weights of the up step: row k is the sub-sample position k / factor. */
    std::array<std::array<float, 5>, 2 * maxOrder> upWeights {};
    std::atomic<int> order { 0 };
    int preparedBlock = 0;
    int lastLength = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChebyshevWaveShaper)
};
