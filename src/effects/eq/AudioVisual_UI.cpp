/*
 * Stacks the three views over the same full area and leaves one visible, so switching needs no new
 * layout. The selector's item ids are the ids showView compares against, so both must change
 * together.
 */
#include "effects/eq/AudioVisual_UI.h"

AudioVisual_UI::AudioVisual_UI (AudioVisualAP* effectToShow)
    : effect (effectToShow), spectrumView (&effectToShow->analyser), scope (effectToShow), spectrogram (&effectToShow->history)
{
    getProperties().set ("miniview", true);
    // The selector goes in last and so stays in front of the views, which cover the whole editor.
    for (auto* view : std::initializer_list<juce::Component*> { &spectrumView, &scope, &spectrogram, &viewSelector })
        addAndMakeVisible (view);

    viewSelector.addItem ("Input", 1);
    viewSelector.addItem ("FFT", 2);
    viewSelector.addItem ("Histogram", 3);
    viewSelector.setSelectedId (1, juce::dontSendNotification);
    viewSelector.onChange = [this] { showView (viewSelector.getSelectedId()); };
    showView (1);
    setSize (600, 300);
}

AudioVisual_UI::~AudioVisual_UI() = default;

void AudioVisual_UI::showView (int id)
{
    scope.setVisible (id == 1);
    spectrumView.setVisible (id == 2);
    spectrogram.setVisible (id == 3);
}

void AudioVisual_UI::resized()
{
    viewSelector.setBounds (getWidth() / 2 - 30, 4, 60, 17);
    for (auto* view : std::initializer_list<juce::Component*> { &spectrumView, &scope, &spectrogram })
        view->setBounds (getLocalBounds());
}
