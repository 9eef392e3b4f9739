#pragma once

#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/LevelTrail.h"
#include "ui/style/ParameterValuesKey.h"
#include "ui/style/SyncRepaintComponent.h"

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
    /** New operating points, a trail still fading, the pointer on the graph, or new values. */
    bool frameChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The x of an input level and the y of an output level, in dB, on a graph of that size. */
    static float xOfLevel (float dB, float width) noexcept;
    static float yOfLevel (float dB, float height) noexcept;

    CompressorProcessor* compressor;
    /** Keeps the compressor feeding the queues this view reads. */
    CompressorProcessor::QueueReader queueReader { compressor };
    /** The operating points' trail and the level bars. */
    LevelTrail trail;
    float floorDb = -60.0f;
    float scaleExponent = 1.5f;
    juce::Path curvePath;

private:
    void rebuildCurve();
    void drawMarker (juce::Graphics& g);
    void setFromPointer (juce::Point<float> p, bool pressed);

    ParameterValuesKey shownValues;
    int shownMode = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicsCurveGraph)
};
