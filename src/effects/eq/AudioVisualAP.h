#pragma once

#include "effects/eq/FFT_History.h"
#include "effects/eq/FFTProcessor.h"

/** "AudioVisual": leaves the audio untouched and shows it as an oscilloscope, a live spectrum
    and a spectrogram of the current bar. No parameters of its own and no scene.

    Threads: the audio thread only feeds the analyser (a copy into its queue and bar); the
    history's thread is started when the effect is prepared, never from the audio thread. */
class AudioVisualAP : public InternalPlugin
{
public:
    /** Builds the analyser at 4096 points with bar capture on, and its history. Message thread. */
    AudioVisualAP();
    /** Stops the history's thread first, then lets the analyser go. */
    ~AudioVisualAP() override;

    /** "AudioVisual". */
    const juce::String getName() const override;
    void releaseResources() override;
    void reset() override;
    bool hasEditor() const override;
    /** A null play head is ignored; otherwise the effect's and the analyser's. */
    void setPlayHead (juce::AudioPlayHead* playHead) override;
    /** Prepares the analyser and starts the history's thread. Message thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Feeds the analyser; the block passes bit for bit. Audio thread; no lock, no allocation. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A new AudioVisual_UI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** Reads nothing; sends a change message. */
    void loadScene (juce::ValueTree scene) override;
    /** Writes nothing. */
    void saveScene (juce::ValueTree scene) override;

    static constexpr INTERNAL_PLUGIN_TYPE audioVisualType = 21;

    FFTProcessor analyser;
    FFT_History history { analyser };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioVisualAP)
};
