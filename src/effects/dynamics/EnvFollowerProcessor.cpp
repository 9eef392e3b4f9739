/*
 * Follows the input's loudness with an ADSR envelope, deciding once per block. The block's RMS is
 * turned into dB and compared with the threshold, the result triggers, releases or resets the
 * generator, and the generator is then advanced by the block's length. The new envelope value is
 * published in atomics, and level and envelope go to the display queues, while the audio itself is
 * only read.
 */
#include "effects/dynamics/EnvFollowerProcessor.h"
#include "effects/dynamics/EnvFollowerUI.h"
#include "parameters/ParameterSetup.h"

EnvFollowerProcessor::EnvFollowerProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = envFollowerType;
    enabledParam.updateValue (0.0f, true, 0.0);

    for (auto& v : envelopeValue)
        v.store (0.0f);
    levelQueue = new LockFreeQueue();
    envelopeQueue = new LockFreeQueue();

    auto* mode = params.add (new MidiParam ("Mode", juce::NormalisableRange<float> (0.0f, 1.0f)));
    mode->midiButtonMode = 1;
    mode->setRange (0.0f, 1.0f);
    mode->getValueObject()->integersOnly = true;
    mode->setUnits ({});

    threshold = params.add (new MidiParam ("Threshold", juce::NormalisableRange<float> (0.0f, 1.0f)));
    threshold->setUnits ("dB");
    threshold->setRange (-100.0f, -6.0f);
    // -40 dB lies 60/94, about 0.64, of the way up the straight range; the skew brings it to the
    // middle of the control's travel.
    const float skew = ParameterSetup::skewForCentre (-100.0f, -6.0f, -40.0f);
    auto& props = threshold->getValueObject()->getActiveProps();
    props.fullRange.skew = skew;
    props.currentRange.skew = skew;
    // Defaults are kept as positions on the unskewed range.
    props.defaultValue = 60.0f / 94.0f;
    threshold->updateValue (threshold->toNormalised (-40.0f), false, 0.0);

    struct Linked
    {
        MidiParam* target;
        const char* name;
        const char* shortName;
    };
    const Linked linked[] = {
        { &adsr.attackParam, "Attack", "A" },
        { &adsr.decayParam, "Decay", "D" },
        { &adsr.sustainParam, "Sustain", "S" },
        { &adsr.releaseParam, "Release", "R" },
        { &adsr.attackSlopeParam, "Attack Slope", "A Slope" },
        { &adsr.releaseSlopeParam, "Release Slope", "R Slope" },
    };
    for (const auto& l : linked)
        params.add (new MidiParam (l.name, *l.target))->setName (l.shortName);

    adsr.decaySustainEnabled = true;
    adsr.sendChangeMessage();

    // Comes last, once the whole parameter set has been added.
    initParams();
}

// Background work has to end here, while the envelope and the queues still exist; they are
// destroyed right after this body.
EnvFollowerProcessor::~EnvFollowerProcessor() { stopBackgroundWork(); }

const juce::String EnvFollowerProcessor::getName() const { return "Envelope Follower"; }
bool EnvFollowerProcessor::hasEditor() const { return true; }
void EnvFollowerProcessor::releaseResources() {}

void EnvFollowerProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    // The envelope is advanced by sample counts, so it needs the rate to turn its times into
    // steps.
    adsr.prepareForRate (sampleRate);
}

// A level of 0.01 gives -40 dB. The test for > 0 keeps 0 away from the logarithm and also sends
// NaN to -100.
float EnvFollowerProcessor::levelToDecibels (float level) noexcept
{
    return level > 0.0f ? juce::jmax (20.0f * std::log10 (level), -100.0f) : -100.0f;
}

float EnvFollowerProcessor::channelRms (const juce::AudioBuffer<float>& buffer, int channel) noexcept
{
    const int n = buffer.getNumSamples();
    if (n <= 0 || buffer.hasBeenCleared())
        return 0.0f;
    const auto* data = buffer.getReadPointer (channel);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) data[i] * (double) data[i];
    return (float) std::sqrt (sum / n);
}

float EnvFollowerProcessor::measureLevel (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = buffer.getNumChannels();
    channelLevels[0] = channels > 0 ? channelRms (buffer, 0) : 0.0f;
    // A mono block leaves the second channel's last level in place.
    if (channels > 1)
        channelLevels[1] = channelRms (buffer, 1);
    // The mean is taken of the linear levels, before the change to dB: 0.02 on one side and
    // silence on the other give 0.01, or -40 dB.
    return 0.5f * channelLevels[0] + 0.5f * channelLevels[1];
}

// With a threshold of -40 dB, a block at -30 triggers an idle envelope and further ones leave it
// held; a block at -50 releases it, and later quiet blocks let the release run until its value is
// 0, when it is reset. A level exactly at the threshold changes nothing.
void EnvFollowerProcessor::followLevel (float levelDb, float thresholdDb) noexcept
{
    const auto phase = adsr.phase.load();
    const float value = adsr.value.load();
    const bool gateOpen = adsr.gate.load();
    // An attack counts even while its value is still 0, or the next loud block would trigger it
    // again. In other phases a value of 0 means not held, so a loud block starts the envelope
    // anew.
    const bool rising = phase == ADSR_Generator::attack || value > 0.0f;
    const bool held = phase != ADSR_Generator::idle && phase != ADSR_Generator::release && gateOpen && rising;

    if (levelDb > thresholdDb)
    {
        // A level back above the threshold restarts from silence, also during the release.
        if (! held)
            adsr.trigger();
    }
    else if (levelDb < thresholdDb && phase != ADSR_Generator::idle)
    {
        if (rising && phase != ADSR_Generator::release && gateOpen)
            adsr.releaseFromCurrentLevel();
        else if (phase != ADSR_Generator::attack && value <= 0.0f)
            adsr.resetEnvelope();
    }
}

void EnvFollowerProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A block without samples says nothing about the level: hosts send them to pass parameter
    // changes, and measured as silence it would release a held envelope.
    if (buffer.getNumSamples() <= 0)
        return;

    const float levelDb = levelToDecibels (measureLevel (buffer));
    const float thresholdDb = ParameterSetup::valueOf (*threshold);

    // The decision comes before the advance below, so a trigger or release already shapes this
    // block's value.
    followLevel (levelDb, thresholdDb);

    const float envelope = adsr.getValueAfter (buffer.getNumSamples());
    for (auto& v : envelopeValue)
        v.store (envelope);

    // One entry goes to each queue per block, which keeps the two display histories in step.
    levelQueue->writeTo (&levelDb, 1);
    envelopeQueue->writeTo (&envelope, 1);
}

void EnvFollowerProcessor::parameterValueChanged (int, float)
{
    if (sharedData->currentSampleRate.load() != 0.0)
        sendChangeMessage();
}

juce::Component* EnvFollowerProcessor::createNativeUI() { return new EnvFollowerUI (*this); }
