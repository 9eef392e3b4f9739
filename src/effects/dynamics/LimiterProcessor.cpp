/*
 * Limits a stereo signal between two ramped gains, taking the settings from the parameters at each
 * processed block. The constructor adds the parameters in the order that param looks them up,
 * prepareToPlay_internal sets both ramps to the current knob values, and processBlock_internal
 * then moves them towards the latest ones. Scene loading and saving go straight to the limiter.
 */
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/dynamics/LimiterUI.h"
#include "parameters/ParameterSetup.h"

namespace
{
// At -100 dB and below the gain is exactly 0; the knobs' minimum of -80 dB still passes 0.0001.
float gainOf (float dB) noexcept { return dB > -100.0f ? std::pow (10.0f, 0.05f * dB) : 0.0f; }

/** A parameter on the range 0..1, given its settings in the table order. */
MidiParam& addParam (ParamList& list, const char* name, const char* shortName, const char* units,
                     float start, float end, float skew, float value, float defaultValue)
{
    auto& p = *list.add (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
    ParameterSetup::configure (p, shortName != nullptr ? juce::String (shortName) : juce::String (name), units, start, end, skew, 0.0f);
    p.getValueObject()->getActiveProps().fullRange.symmetricSkew = false;
    // The value arrives in the parameter's own units, so it is normalised once configure has set
    // the range. It is separate from the default: Threshold starts at 0 dB but defaults to -3.
    p.updateValue (p.toNormalised (value), false, 0.0);
    ParameterSetup::setDefaultFromValue (p, defaultValue);
    return p;
}
}   // namespace

LimiterProcessor::LimiterProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = limiterType;
    enabledParam.updateValue (1.0f, false, 0.0);

    const float gainSkew = ParameterSetup::skewForCentre (-80.0f, 24.0f, 0.0f);
    // Keep these calls in ParamIndex order, because param finds a parameter by its position in the
    // list.
    addParam (params, "PreGain", "Pre", "dB", -80.0f, 24.0f, gainSkew, 0.0f, 0.0f);
    addParam (params, "Threshold", nullptr, "dB", -12.0f, 0.0f, 1.0f, 0.0f, -3.0f);
    addParam (params, "Attack", nullptr, "ms", 0.01f, 400.0f, 0.1f, 1.0f, 0.01f);
    addParam (params, "Release", nullptr, "ms", 0.1f, 5000.0f, ParameterSetup::skewForCentre (0.1f, 5000.0f, 50.0f), 50.0f, 50.0f);
    addParam (params, "PostGain", "Post", "dB", -80.0f, 24.0f, gainSkew, 0.0f, 0.0f);

    initParams();
}

// Stops the work while the limiter and the ramps still exist; the base destructor runs only after
// they are gone.
LimiterProcessor::~LimiterProcessor() { stopBackgroundWork(); }

const juce::String LimiterProcessor::getName() const { return "Limiter"; }

juce::Component* LimiterProcessor::createNativeUI() { return new LimiterUI (*this); }

void LimiterProcessor::loadScene (juce::ValueTree scene) { limiter.loadScene (scene); }
void LimiterProcessor::saveScene (juce::ValueTree scene) { limiter.saveScene (scene); }

LimiterProcessor::Lengths LimiterProcessor::lengthsFor (float attackMs, float releaseMs, double sampleRate) noexcept
{
    Lengths l;
    l.attack = (float) (double) (float) ((double) attackMs / 1000.0 * sampleRate);
    l.release = (float) (double) (float) ((double) releaseMs / 1000.0 * sampleRate);
    // 1 ms at 44.1 kHz is 44.1 samples and a hold of 22; the shortest attack, 0.01 ms, is 0.441
    // samples and a hold of 0.
    l.hold = (int) (l.attack * 0.5f);
    return l;
}

void LimiterProcessor::prepareToPlay_internal (double sampleRate, int maxBlockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, maxBlockSize);
    // The gains start where the knobs are instead of sweeping in from unity.
    KnobGlide::start (preGain, sampleRate, gainOf (ParameterSetup::valueOf (param (preGainIndex))));
    KnobGlide::start (postGain, sampleRate, gainOf (ParameterSetup::valueOf (param (postGainIndex))));
}

void LimiterProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Returning here leaves the buffer, the ramps and the limiter's settings untouched.
    if (isSwitchedOffHere())
        return;

    // Each processed block overwrites the limiter's threshold and lengths, so values set on the
    // limiter directly last only until then.
    const auto lengths = lengthsFor (ParameterSetup::valueOf (param (attackIndex)), ParameterSetup::valueOf (param (releaseIndex)), getSampleRate());
    limiter.attackLength.store (lengths.attack, std::memory_order_relaxed);
    limiter.holdLength.store (lengths.hold, std::memory_order_relaxed);
    limiter.releaseLength.store (lengths.release, std::memory_order_relaxed);
    limiter.threshold.store (ParameterSetup::valueOf (param (thresholdIndex)), std::memory_order_relaxed);

    KnobGlide::applyGain (preGain, gainOf (ParameterSetup::valueOf (param (preGainIndex))), buffer, buffer.getNumChannels());
    limiter.process (buffer);
    // This gain follows the limiter, so the threshold doesn't bound the output: +6 dB lifts a peak
    // held at -3 dB to +3.
    KnobGlide::applyGain (postGain, gainOf (ParameterSetup::valueOf (param (postGainIndex))), buffer, buffer.getNumChannels());

    // The start-of-playback fade blends from the dry copy: make it the limited block, so no over
    // slips past the limiter during the fade.
    const int n = buffer.getNumSamples();
    // Runs after PostGain so that the copy matches the output. A dry buffer shorter than the block
    // is left alone, and only channels present in both are copied.
    if (dryBuffer.getNumSamples() >= n)
        for (int c = 0; c < juce::jmin (buffer.getNumChannels(), dryBuffer.getNumChannels()); ++c)
            dryBuffer.copyFrom (c, 0, buffer, c, 0, n);
}
