#pragma once

#include "parameters/WaveGenerator.h"
#include "ui/modulation/XY_Graph.h"
#include "ui/style/WaveformComboBox.h"

#include <memory>

/** The wave view of a shared generator: one cycle of its wave, with a chooser of the wave type
    in the top-left corner. A pad for the two parameters it is linked to. Message thread only. */
class WaveGeneratorGraph : public XY_Graph,
                           private juce::ChangeListener
{
public:
    explicit WaveGeneratorGraph (std::shared_ptr<WaveGenerator> generator);
    ~WaveGeneratorGraph() override;

    /** Takes over the generator's wave type when it differs from the one shown. */
    void refreshUI();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The wave-type chooser; a change broadcaster whose pick the graph applies to the generator. */
    WaveformComboBox waveSelector;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    std::shared_ptr<WaveGenerator> generator;
    int shownType = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGeneratorGraph)
};
