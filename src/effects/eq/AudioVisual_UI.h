#pragma once

#include "effects/eq/AudioVisualAP.h"
#include "effects/eq/FFTGraphView.h"
#include "effects/eq/OscScope.h"
#include "effects/eq/Spectrogram.h"
#include "ui/style/ColorShiftingComponent.h"

/** The editor of the audio-visual analyser: the scope ("Input"), the spectrum ("FFT") or the
    spectrogram ("Histogram"), one at a time, chosen by a small selector on top.
    Message thread only; the effect must outlive it. */
class AudioVisual_UI : public ColorShiftingComponent,
                       public juce::ChangeListener
{
public:
    explicit AudioVisual_UI (AudioVisualAP* effectToShow);
    ~AudioVisual_UI() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    /** Shows the view of a selector id (1 scope, 2 spectrum, 3 spectrogram) and hides the others. */
    void showView (int id);

    AudioVisualAP* effect;
    FFTGraphView spectrumView;
    OscScope scope;
    Spectrogram spectrogram;
    juce::ComboBox viewSelector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioVisual_UI)
};
