#include "effects/eq/AudioVisualAP.h"
#include "effects/eq/AudioVisual_UI.h"

AudioVisualAP::AudioVisualAP()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    analyser.setResolution (4000);
    // Sized at once rather than when the change message arrives, so a first editor finds frames of the new size.
    history.refreshFrames();
    analyser.setBarCapture (true);
    pluginType = audioVisualType;
    initParams();
}

AudioVisualAP::~AudioVisualAP()
{
    stopBackgroundWork();
    history.signalThreadShouldExit();
    history.notify();
    history.waitForThreadToExit (-1);
}

const juce::String AudioVisualAP::getName() const { return "AudioVisual"; }
void AudioVisualAP::releaseResources() {}
void AudioVisualAP::reset() {}
bool AudioVisualAP::hasEditor() const { return true; }

void AudioVisualAP::setPlayHead (juce::AudioPlayHead* newPlayHead) { keepPlayHead (newPlayHead, { &analyser }); }

void AudioVisualAP::prepareToPlay_internal (double sampleRate, int maxBlockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, maxBlockSize);
    analyser.prepareToPlay (sampleRate, maxBlockSize);
    if (! history.isThreadRunning())
        history.startThread();
}

void AudioVisualAP::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! (sharedData->currentSampleRate.load (std::memory_order_relaxed) > 0.0))
        return;
    // The analyser's own hook only reads the block; its strips would fade the audio in.
    analyser.processBlock_internal (buffer, midi);
}

juce::Component* AudioVisualAP::createNativeUI() { return new AudioVisual_UI (this); }

void AudioVisualAP::loadScene (juce::ValueTree) { sendChangeMessage(); }
void AudioVisualAP::saveScene (juce::ValueTree) {}
