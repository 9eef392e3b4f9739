#pragma once

#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/SyncRepaintProxy.h"
#include "ui/style/TW_Slider.h"

class ChorusProcessor;

/** The chorus's editor: the LFO's wave graph (a pad for "Freq" and "Depth") over four knobs, and
    two markers over the graph, white at the centre and yellow-green left of it by the current
    delay. Message thread only. */
class ChorusUI : public juce::Component,
                 private SyncRepaintProxy
{
public:
    explicit ChorusUI (ChorusProcessor& processor);
    ~ChorusUI() override;

    void resized() override;
    void paintOverChildren (juce::Graphics&) override;

    /** One knob per parameter, in index order; "Stereo" is not placed. */
    juce::OwnedArray<TW_Slider> sliders;
    std::unique_ptr<WaveGeneratorGraph> graph;

    /** Where the delay marker stands, in pixels from the left. */
    int getDelayMarkerX() const;

private:
    /** Whether the delay marker moved, which the audio thread does; looked at with the display. */
    bool frameChanged() override;
    /** Only the markers' strip. */
    void repaintFrame() override;

    ChorusProcessor& processor;
    int lastMarkerX = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChorusUI)
};
