/*
 * Turns an audio file into a convolution applied to the signal. Loading passes the file and a
 * length limit to the hand-over, whose own thread does the slow work; each processed block goes
 * through the same hand-over, which switches to a finished response by itself. The remembered path
 * ties the calls together: preparing at a new rate uses it to load the file again.
 */
#include "effects/time/ConvolutionProcessor.h"
#include "effects/time/FIRImpulseFilterUI.h"

ConvolutionProcessor::ConvolutionProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = convolutionType;
    params.add (new MidiParam (mixParam.id, mixParam));
    initParams();
    loadDefaultPreset = false;
}

ConvolutionProcessor::~ConvolutionProcessor()
{
    stopBackgroundWork();
    apiAdaptor.removeChangeListener (this);
}

const juce::String ConvolutionProcessor::getName() const { return "Impulse Tester"; }

void ConvolutionProcessor::releaseResources() {}

bool ConvolutionProcessor::hasEditor() const { return true; }

void ConvolutionProcessor::reset()
{
    // With the path empty, saveScene writes no file and a later change of rate loads nothing
    // again.
    handover.requestReset();
    currentImpulsePath.clear();
}

void ConvolutionProcessor::resetProcessingState() noexcept { handover.resetNow(); }

void ConvolutionProcessor::setPlayHead (juce::AudioPlayHead* head) { keepPlayHead (head); }

int ConvolutionProcessor::getMaxImpulseLength() const noexcept
{
    // The instance's own rate: several instances may run at different rates in one process.
    return (int) (3.0 * (double) currentSampleRate);
}

void ConvolutionProcessor::loadImpulseFromFile (juce::File file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    handover.load (file, (size_t) getMaxImpulseLength());
    ++impulseRequests;
    // Set as soon as the request is handed over, so it can name a response that is not in use yet.
    currentImpulsePath = file.getFullPathName();
}

void ConvolutionProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    // Zero-latency partitioning: nothing is delayed, so nothing is reported.
    setLatencySamples (0);

    handover.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, blockSize), 2 });
    prepared = true;

    // preparedSampleRate starts at 0, so the first call also loads a path set before any
    // preparation; a repeat at 48000 leaves the response alone.
    if ((double) preparedSampleRate != sampleRate)
    {
        preparedSampleRate = (int) sampleRate;
        if (currentImpulsePath.isNotEmpty())
            loadImpulseFromFile (juce::File (currentImpulsePath));
    }
}

void ConvolutionProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Until the first response has arrived, the signal passes as it came.
    if (! prepared || buffer.getNumSamples() == 0 || buffer.getNumChannels() == 0)
        return;

    // The hand-over was prepared for two channels, so further channels stay as they came.
    handover.process (juce::dsp::AudioBlock<float> (buffer.getArrayOfWritePointers(), (size_t) juce::jmin (2, buffer.getNumChannels()),
                                                    (size_t) buffer.getNumSamples()));
}

juce::Component* ConvolutionProcessor::createNativeUI() { return new FIRImpulseFilterUI (*this); }
