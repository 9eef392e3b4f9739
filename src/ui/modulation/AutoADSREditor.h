#pragma once

#include "ui/modulation/ADSR_GenGraph.h"
#include "ui/modulation/AutoModEditor.h"
#include "ui/modulation/ModulationViewKit.h"
#include "ui/style/TW_Slider.h"

class ADSR_Generator;

/** The ADSR modulator's editor: the envelope graph, its eight knobs and the trigger level, a
    meter of the input level on which the user drags the level that starts the envelope.
    Message thread only; the levels are atomics the audio thread writes or reads. */
class AutoADSREditor : public AutoModEditor
{
public:
    explicit AutoADSREditor (ADSR_Generator* generator);
    ~AutoADSREditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void enablementChanged() override {}

    /** The trigger meter: input level as a bar over -60..0 dB, the trigger level as a line that
        a drag sets; the slider's own value is never read back from the generator. */
    class TriggerLevel : public modkit::HandSlider,
                         public juce::Timer
    {
    public:
        explicit TriggerLevel (ADSR_Generator* generator);
        ~TriggerLevel() override;
        void paint (juce::Graphics&) override;
        void timerCallback() override { repaint(); }

    private:
        ADSR_Generator* generator;
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TriggerLevel)
    };

    ADSR_Generator* generator;
    ADSR_GenGraph graph;
    TW_Slider attack, decay, sustain, release, attackSlope, decaySlope, releaseSlope, syncSlider;
    TriggerLevel trigger;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoADSREditor)
};
