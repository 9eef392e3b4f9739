#pragma once

#include "effects/eq/LockFreeQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>

/** The fading trail of live operating points (detector level across, level after the gain up,
    on the shaped dB scale of the dynamics graphs) and the two level bars at its edges, kept in
    one picture that a curve graph draws over itself. Each frame fades and shrinks the old marks,
    dots the pairs that arrived in the effect's two queues and lights the bars' bins from them.

    Message thread only: its owner is the one reader of the two queues. */
class LevelTrail
{
public:
    static constexpr int ringSize = 512, numBins = 60;

    LevelTrail();

    /** Rescales the picture to a graph of w x h and rebuilds the bars' gradients (61 stops,
        bottom to top); smaller than 30 x 30 keeps everything. */
    void resize (int w, int h);
    /** Multiplies every alpha by 0.9 and shrinks the picture by 0.5 % about (w / 2, 0.9 h). */
    void fade (float w, float h);

    /** The colour of new point k of n, centred at a place of the graph. */
    using DotColour = std::function<juce::Colour (int k, int n, juce::Point<float> centre)>;
    /** Reads the waiting pairs of the two queues into the rings, decays and marks the bins and
        dots each pair, 4 px wide, on a graph of w x h; returns the number read. */
    int drawNewPoints (LockFreeQueue& inQueue, LockFreeQueue& outQueue, float w, float h, const DotColour& colour);
    /** Colours bin k of each bar with alpha bin[k] and its hue turned by hueTurn x bin[k] (the
        top stop transparent) and paints the bars 4 px wide at the left and right edges. */
    void drawLevelBars (juce::Colour colour, float hueTurn, float w, float h);

    juce::Image image { juce::Image::ARGB, 400, 400, true };
    juce::Array<float> inLevels, outLevels;
    int readIndex = 0;
    std::array<float, numBins> inBins {}, outBins {};
    juce::ColourGradient inBar, outBar;
    float floorDb = -60.0f;
    float scaleExponent = 1.5f;
    /** The newest pair as fractions of the width (input) and height (output). */
    juce::Point<float> lastPoint;
    bool hasPoint = false;

    /** Whether a frame now would draw what the last one drew: no pair waits in the queues and
        the old marks have faded out. */
    bool isStill (const LockFreeQueue& inQueue, const LockFreeQueue& outQueue) const noexcept
    {
        return fadesLeft == 0 && inQueue.getNumReady() == 0 && outQueue.getNumReady() == 0;
    }

private:
    /** Each fade keeps 0.9 of every alpha, and 0.9^60 of full alpha rounds to nothing. */
    static constexpr int fadesToClear = 60;
    /** A trail that has marked nothing yet has nothing to fade. */
    int fadesLeft = 0;
    juce::Image copy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelTrail)
};
