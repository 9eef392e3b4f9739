#pragma once

#include "ui/style/SyncRepaintComponent.h"

#include <array>

class CompressorProcessor;

/** A compressor's static transfer curve, input level across and output level up on one shaped
    dB scale (-60..0 dB), with a fading trail of live operating points, level bars at the edges,
    the latest point's marker and the threshold line. A press sets "Threshold" (vertical) and
    "Ratio" (horizontal) in one gesture each.

    Message thread only. It is the one reader of the compressor's two curve queues. */
class DynamicsCurveGraph : public SyncRepaintComponent
{
public:
    /** A graph of the compressor, which outlives it. */
    explicit DynamicsCurveGraph (CompressorProcessor* compressorToShow);
    ~DynamicsCurveGraph() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The x of an input level and the y of an output level, in dB, on a graph of that size. */
    static float xOfLevel (float dB, float width) noexcept;
    static float yOfLevel (float dB, float height) noexcept;

    CompressorProcessor* compressor;
    juce::Image trailImage { juce::Image::ARGB, 400, 400, true };
    static constexpr int ringSize = 512, numBins = 60;
    juce::Array<float> inLevels, outLevels;
    int readIndex = 0;
    std::array<float, numBins> inHistogram {}, outHistogram {};
    juce::ColourGradient inBar, outBar;
    float floorDb = -60.0f;
    float scaleExponent = 1.5f;
    juce::Path curvePath;

private:
    void rebuildCurve();
    void fadeTrail();
    /** Reads the waiting pairs, marks the histograms and dots them into the trail; the number read. */
    int drawNewPoints (float thresholdY);
    void drawLevelBars();
    void drawMarker (juce::Graphics& g, int numNew);
    void setFromPointer (juce::Point<float> p, bool pressed);

    juce::Image trailCopy;
    bool hasMarker = false;
    juce::Point<float> lastPoint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicsCurveGraph)
};
