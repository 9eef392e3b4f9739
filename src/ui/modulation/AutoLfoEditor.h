#pragma once

#include "ui/modulation/AutoModEditor.h"
#include "ui/modulation/WaveGeneratorGraph.h"
#include "ui/style/TW_Slider.h"

class WaveGenAutomator;

/** The LFO modulator's editor: the wave view, whose handle drags the rate ("Freq") and the
    amplitude, over a row of knobs. Message thread only. */
class AutoLfoEditor : public AutoModEditor
{
public:
    explicit AutoLfoEditor (WaveGenAutomator* lfo);
    ~AutoLfoEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    TW_Slider frequency, amplitude, skew, phase, syncSlider, rangeSlider;
    WaveGeneratorGraph wave;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoLfoEditor)
};
