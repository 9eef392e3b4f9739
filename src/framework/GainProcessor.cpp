#include "framework/GainProcessor.h"
#include "framework/GainUI.h"

GainProcessor::GainProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    lastGain = 0.0;
    pluginType = gainType;

    auto* gain = params.add (new MidiParam ("Gain", juce::NormalisableRange<float> (0.0f, 1.0f)));
    gain->setUnits ("dB");
    gain->setRange (-100.0f, 24.0f);

    // 0 dB sits at the centre of the knob.
    auto& props = gain->getValueObject()->getActiveProps();
    props.fullRange.skew = (float) (std::log (0.5) / std::log (100.0 / 124.0));
    props.fullRange.symmetricSkew = false;
    // Defaults are kept as positions on the unskewed range: this one is 0 dB.
    props.defaultValue = 100.0f / 124.0f;
    gain->updateValue (gain->toNormalised (0.0f), false, 0.0);
}

GainProcessor::~GainProcessor() { stopBackgroundWork(); }

const juce::String GainProcessor::getName() const { return "Gain"; }

void GainProcessor::prepareToPlay_internal (double, int) {}

double GainProcessor::targetGainFor (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0, (double) dB * 0.05) : 0.0;
}

void GainProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // No Mix stage of the base honours "Enabled" here: off, the block passes as it came.
    if (enabledParam.getValueObject()->value.load() == 0.0f)
        return;
    auto* gain = getControlParameter (0);
    const float dB = gain != nullptr ? gain->getValueObject()->value.load() : 0.0f;
    const double target = targetGainFor (dB);

    const int n = buffer.getNumSamples();
    if (buffer.getNumChannels() == 0 || n == 0 || buffer.hasBeenCleared())
    {
        lastGain = target;
        return;
    }

    const float step = (float) ((target - lastGain) / n);
    if (step == 0.0f)
    {
        // A gain at rest: the same product as the ramp below takes, sample by sample, in one
        // vector pass, and at unity no pass at all.
        const float g = (float) lastGain;
        lastGain = target;
        if (g != 1.0f)
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), g, n);
        return;
    }
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* data = buffer.getWritePointer (c);
        float g = (float) lastGain;
        for (int i = 0; i < n; ++i)
        {
            data[i] *= g;
            g += step;
        }
    }
    lastGain = target;
}

juce::Component* GainProcessor::createNativeUI()
{
    return new GainUI (*this);
}
