#include "framework/GainProcessor.h"
#include "framework/GainUI.h"

GainProcessor::GainProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    lastGain = 0.0;
    glide.setCurrentAndTargetValue (0.0f);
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

void GainProcessor::prepareToPlay_internal (double sampleRate, int)
{
    // The glide carries on from the last gain used; the first block ramps across itself, so a
    // new effect fades in from silence over it, as it always has.
    glide.setCurrentAndTargetValue ((float) lastGain);
    KnobGlide::holdForFirstBlock (glide, KnobGlide::lengthFor (sampleRate), glideLength);
}

double GainProcessor::targetGainFor (float dB) noexcept
{
    return dB > -100.0f ? std::pow (10.0, (double) dB * 0.05) : 0.0;
}

void GainProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // No Mix stage of the base honours "Enabled" here: off, the block passes as it came.
    if (isSwitchedOffHere())
        return;
    auto* gain = getControlParameter (0);
    const float dB = gain != nullptr ? gain->getValueObject()->value.load() : 0.0f;
    const double target = targetGainFor (dB);

    // The gain glides for a fixed time, whatever the block size: a ramp across one block would
    // be a click at the small blocks of a low-latency host. Unprepared, it has no length and
    // ramps across the block.
    const int n = buffer.getNumSamples();
    const auto [from, to] = KnobGlide::step (glide, (float) target, n);
    KnobGlide::firstBlockDone (glide, glideLength);
    lastGain = to;
    if (buffer.getNumChannels() == 0 || n == 0 || buffer.hasBeenCleared())
        return;

    const float step = (to - from) / (float) n;
    if (step == 0.0f)
    {
        // A gain at rest: the same product as the ramp below takes, sample by sample, in one
        // vector pass, and at unity no pass at all.
        if (from != 1.0f)
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), from, n);
        return;
    }
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* data = buffer.getWritePointer (c);
        float g = from;
        for (int i = 0; i < n; ++i)
        {
            data[i] *= g;
            g += step;
        }
    }
}

juce::Component* GainProcessor::createNativeUI()
{
    return new GainUI (*this);
}
