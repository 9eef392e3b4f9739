#pragma once

#include "effects/dynamics/LevelHistoryView.h"
#include "effects/dynamics/QueueReaders.h"
#include "ui/style/ParameterValuesKey.h"

class CurvetteAP;

/** Curvette's level history: input and output RMS levels in the lower band on the curve
    graph's shaped scale, the gain ("GR") in the upper band from +60 to -60 dB, a glow that
    follows the output level, level and gain grids with their labels. The zoom button sets the
    effect's history rate (50 per pixel), the info toggle and the separator persist in the
    effect's settings. The editor lays the curve graph over the level band.

    Message thread only. It is the one reader of the effect's three history queues. */
class HistoryGraph : public LevelHistoryView
{
public:
    /** A graph of the effect, which outlives it; reads its view settings. */
    explicit HistoryGraph (CurvetteAP* effectToShow);
    ~HistoryGraph() override;

    /** +60 dB 4 px from the top, -60 dB and below 16 px above the separator. */
    float yOfGain (float gainDb) const noexcept override;

    CurvetteAP* processor;
    /** Keeps the effect feeding the queues this view reads. */
    QueueReaders::ReaderOf<CurvetteAP> queueReader { processor };
    float& displayFloorDb = rangeDb;
    float& separatorProportion = separator;

protected:
    void drawTraces (juce::Graphics& g, const juce::Path& in, const juce::Path& out, const juce::Path& gain) override;
    void paintBackground (juce::Graphics& g) override;
    void paintOverlays (juce::Graphics& g) override;
    void paintFinish (juce::Graphics& g) override;
    bool effectDrawingChanged() override;

private:
    void paintLevelLabels (juce::Graphics& g);
    void paintGainGrid (juce::Graphics& g);

    ParameterValuesKey shownValues;
    float shownOutputLevel = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryGraph)
};
