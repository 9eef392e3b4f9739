#pragma once

#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/LevelHistoryView.h"
#include "ui/style/ParameterValuesKey.h"

/** A compressor's recent past, newest at the right: input and output levels as filled curves in
    the lower (level) area, the gain change as a line in the upper (gain) area. It scrolls while
    the shared transport plays and freezes when it stops or a button is held on it. The threshold
    line and the separator between the areas can be dragged; the zoom button sets the history
    rate (200 per pixel); the info button shows scales, labels and the readouts under the pointer.

    Message thread only. It is the one reader of the compressor's three history queues. */
class CompHistGraph : public LevelHistoryView
{
public:
    /** A graph of the compressor, which outlives it; reads its view settings. */
    explicit CompHistGraph (CompressorProcessor* compressorToShow);
    ~CompHistGraph() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** The y of a gain change in dB in the gain area (increases on the no-change line). */
    float yOfGain (float gainDb) const noexcept override;
    /** The threshold in dB. */
    float thresholdDb() const noexcept;
    /** The gain change the tint measures against: the curve's at 0 dBFS, or at -60 dBFS (the
        level 0.001) for the upward compressor and the downward expander (modes 1 and 2), in
        magnitude within 1..60 dB. */
    static float strongestGainChange (const CompressorProcessor::GainCurve& curve) noexcept;

    CompressorProcessor* compressor;
    /** Keeps the compressor feeding the queues this view reads. */
    CompressorProcessor::QueueReader queueReader { compressor };
    float thresholdDragStart = -1.0f;

protected:
    void drawTraces (juce::Graphics& g, const juce::Path& in, const juce::Path& out, const juce::Path& gain) override;
    void paintBackground (juce::Graphics& g) override;
    void paintOverlays (juce::Graphics& g) override;
    void paintFinish (juce::Graphics& g) override;
    bool effectDrawingChanged() override;

private:
    void paintGrid (juce::Graphics& g, bool gainArea);
    bool nearThreshold (float y) const noexcept;

    ParameterValuesKey shownValues;
    int shownMode = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompHistGraph)
};
