#include "effects/time/ConvolutionProcessor.h"
#include "effects/time/FIRImpulseFilterUI.h"

ConvolutionProcessor::ConvolutionProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = convolutionType;
    params.add (new MidiParam (mixParam.id, mixParam));
    initParams();
    loadDefaultPreset = false;
    convolution.reset();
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
    convolution.reset();
    currentImpulsePath.clear();
}

void ConvolutionProcessor::resetProcessingState() noexcept { convolution.reset(); }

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

    convolution.loadImpulseResponse (file, juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::yes,
                                     (size_t) getMaxImpulseLength(), juce::dsp::Convolution::Normalise::yes);
    ++impulseRequests;
    currentImpulsePath = file.getFullPathName();
}

void ConvolutionProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    // Zero-latency partitioning: nothing is delayed, so nothing is reported.
    setLatencySamples (0);

    if ((double) preparedSampleRate != sampleRate)
    {
        preparedSampleRate = (int) sampleRate;
        if (currentImpulsePath.isNotEmpty())
            loadImpulseFromFile (juce::File (currentImpulsePath));
    }

    convolution.prepare ({ sampleRate, (juce::uint32) juce::jmax (1, blockSize), 2 });
    prepared = true;
}

void ConvolutionProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Until a response is asked for, the signal passes as it came: the convolution's own unit
    // impulse is resampled from 44.1 kHz and would colour it at other rates.
    if (! prepared || impulseRequests.load (std::memory_order_relaxed) == 0 || buffer.getNumSamples() == 0
        || buffer.getNumChannels() == 0)
        return;

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) juce::jmin (2, buffer.getNumChannels()),
                                        (size_t) buffer.getNumSamples());
    convolution.process (juce::dsp::ProcessContextReplacing<float> (block));
}

juce::Component* ConvolutionProcessor::createNativeUI() { return new FIRImpulseFilterUI (*this); }
