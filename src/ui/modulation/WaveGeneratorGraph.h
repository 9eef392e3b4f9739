#pragma once

#include "parameters/WaveGenerator.h"
#include "ui/modulation/XY_Graph.h"
#include "ui/style/WaveformComboBox.h"

#include <memory>

/** The running wave of a generator: a window of the wave centred on its current phase scrolls
    past the centre line, the part already played lit, the part to come darkened. A wave-shape
    selector shows in the top-right corner while the pointer is over the graph. A linked Y
    parameter also scales the drawn amplitude.

    Message thread only. The generator's phase and increment are atomics that the audio thread
    writes; each paint reads each of them once, and the wave lookups take no lock. */
class WaveGeneratorGraph : public XY_Graph,
                           private juce::ChangeListener
{
public:
    /** Shares the generator (may be null) and shows its wave type in the selector. */
    explicit WaveGeneratorGraph (std::shared_ptr<WaveGenerator> generator);
    ~WaveGeneratorGraph() override;

    /** Makes the selector show the generator's wave type. */
    void refreshUI();

    /** The wave window as drawn, in value units: x the point index, y minus the value. Empty
        without a generator or with fewer than two points. */
    juce::Path makeWavePath() const;
    /** The values that stay visible: (-1.2, 0.2) for a unipolar generator, else (-1.2, 1.2). */
    juce::Range<float> getVisibleRange() const;

    void refreshGraph() override;
    /** When the generator's phase, step, shape or polarity, or the handle, changed. */
    bool frameChanged() override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::shared_ptr<WaveGenerator> waveGen;
    WaveformComboBox waveSelector;
    /** Points sampled along the wave: the width after the first resize. */
    int pointCount = 0;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** What the last asked frame drew from, besides the wave table, whose arrival repaints. */
    std::tuple<HandleKey, float, float, int, float> drawnFrame {};
    /** Whether an event of the graph or of the selector is still over either. */
    bool isPointerOverGraph (const juce::MouseEvent&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGeneratorGraph)
};
