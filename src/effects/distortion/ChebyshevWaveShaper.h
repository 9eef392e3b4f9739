#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <vector>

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
    /** The same shaping of input's first two channels, added times amount into sum's instead
        of written over them; input is left as it was. Audio thread; allocates nothing. */
    void addShaped (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& sum, float amount) noexcept;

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

    /** What one input sample's 2 x order filter steps do to the filter's two outputs, y1 (the
        last sub-step's) and y2 (the one before, the sample that is kept), as weights of what
        they depend on. */
    struct SampleStep
    {
        /** Rows y1, y2; columns x1, x2, y1, y2 of the filter state, then the five history samples, oldest first. */
        std::array<std::array<double, 9>, 2> fromState {};
        /** Rows y1, y2; columns y1, y2, then the six latest inputs, oldest first. Within a block x1
            and x2 are the Lagrange curve over the previous five inputs, so this holds from a
            block's second sample on. */
        std::array<std::array<double, 8>, 2> fromInputs {};
        /** From the third sample on the kept outputs alone make a second-order recursion: y2 is
            feedback[0] y2' + feedback[1] y2'' + the seven latest inputs (oldest first) by feedforward. */
        std::array<double, 2> feedback {};
        std::array<double, 7> feedforward {};
        /** y1 at a block's end from the last two kept outputs and the six inputs before the last
            one's (from the third sample on): columns y2, y2', then the inputs. */
        std::array<double, 8> lastY1 {};
    };

    /** One or two channels (the second pointer of each pair null for one) of up to the
        prepared length; the shaped samples are written over the output or added times amount. */
    struct Piece
    {
        std::array<const float*, 2> input;
        std::array<float*, 2> output;
        int length;
        float amount;
        bool add;
    };

    void designSampleStep (int factor);
    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, float amount, bool add) noexcept;
    void processPiece (const Piece& piece) noexcept;
    /** Raises, filters, bends and lowers one piece; the input may be the output. */
    template <int Order>
    void shapeLanes (const Piece& piece) noexcept;

    std::array<History, numChannels> histories {};
    /** b0, b1, b2, a0, a1, a2 of the anti-image low-pass; a0 is 1 and unused. */
    std::array<std::atomic<double>, 6> filterCoefficients {};
    /** Per channel x1, x2, y1, y2. */
    std::array<std::array<double, 4>, numChannels> filterState {};
    /** Lagrange weights of the up step: row k is the sub-sample position k / factor. */
    std::array<std::array<float, 5>, 2 * maxOrder> upWeights {};
    SampleStep sampleStep;
    /** Both channels interleaved: five samples of history, then the block. */
    std::vector<double> window;
    /** Both channels interleaved: the kept filter output of each sample of the block. */
    std::vector<double> kept;
    std::atomic<int> order { 0 };
    int preparedBlock = 0;
    int lastLength = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChebyshevWaveShaper)
};
