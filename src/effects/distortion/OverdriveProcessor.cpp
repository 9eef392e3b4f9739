#include "effects/distortion/OverdriveProcessor.h"
#include "effects/distortion/EmbeddedEffects.h"
#include "effects/distortion/OverdriveUI.h"
#include "parameters/ParameterSetup.h"

#include <cmath>

OverdriveProcessor::OverdriveProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    // Off until the user, a preset or the host turns it on; the editor frame's switch shows it.
    enabledParam.updateValue (0.0f, false, 0.0);
    pluginType = typeCode;

    params.add (new MidiParam (enabledParam.id, enabledParam));
    params.add (new MidiParam (mixParam.id, mixParam))->getValueObject()->getActiveProps().defaultValue = 1.0f;

    auto* pre = params.add (new MidiParam ("Pre Gain", juce::NormalisableRange<float> (0.0f, 1.0f)));
    pre->setName ("Pre Gain");
    configurePreGain();
    pre->setParamValue (0.0f);

    auto* fattenParam = params.add (new MidiParam ("Fatten", juce::NormalisableRange<float> (0.0f, 1.0f)));
    ParameterSetup::configure (*fattenParam, "Fatten", "%", 0.0f, 100.0f, ParameterSetup::skewForCentre (0.0f, 100.0f, 25.0f), 0.0f);
    fattenParam->setParamValue (0.0f);

    for (const char* name : { "Dist B", "Dist C", "Dist D", "Dist E" })
    {
        auto* d = params.add (new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)));
        ParameterSetup::configure (*d, name, "%", 0.0f, 100.0f, 1.0f, 0.0f);
        d->setParamValue (0.0f);
    }

    const std::pair<int, const char*> bands[] = { { 1, "Lo" }, { 2, "Mid" }, { 3, "Mid-Hi" }, { 4, "Hi" } };
    for (const auto& [index, learnName] : bands)
    {
        auto* inner = equaliser.getMidiParam (index);
        params.add (new MidiParam (inner->getName (100), *inner))->setName (learnName);
    }
    for (auto index : { CompressorProcessor::thresholdIndex, CompressorProcessor::ratioIndex })
    {
        auto& inner = compressor.param (index);
        params.add (new MidiParam (inner.getName (100), inner))->setName (inner.getName (100));
    }

    auto* post = params.add (new MidiParam ("Gain", juce::NormalisableRange<float> (0.0f, 1.0f)));
    ParameterSetup::configure (*post, "Post Gain", "dB", 0.0f, 24.0f, 1.0f, 0.0f);
    post->setParamValue (0.0f);

    for (int k = 0; k < numShapers; ++k)
        shapers[(size_t) k].setOrder (k + 2);

    EmbeddedEffects::setUpCompressor (compressor, false);
    equaliser.loadDefaultPreset = false;

    usesBaseMix = true;
    initParams();
}

OverdriveProcessor::~OverdriveProcessor() { stopBackgroundWork(); }

const juce::String OverdriveProcessor::getName() const { return "Overdrive 5"; }

void OverdriveProcessor::configurePreGain()
{
    auto& pre = *params[preGainIndex];
    pre.setUnits ("dB");
    ParameterSetup::setBothRanges (pre, -100.0f, 24.0f);
    auto& props = pre.getValueObject()->getActiveProps();
    props.fullRange.skew = props.currentRange.skew = ParameterSetup::skewForCentre (-100.0f, 24.0f, 0.0f);
    props.fullRange.symmetricSkew = props.currentRange.symmetricSkew = false;
    props.defaultValue = preGainDefault;
}

void OverdriveProcessor::setPlayHead (juce::AudioPlayHead* head) { keepPlayHead (head, { &compressor, &equaliser }); }

void OverdriveProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    preparedBlock = juce::jmax (1, blockSize);
    for (auto* b : { &harmonicsSum, &mainBuffer })
    {
        b->setSize (2, preparedBlock, false, true, false);
        b->clear();
    }
    for (auto& s : shapers)
        s.prepare (preparedBlock);
    compressor.prepareToPlay (sampleRate, preparedBlock);
    equaliser.prepareToPlay (sampleRate, preparedBlock);
    EmbeddedEffects::startAtSettledLevels ({ &compressor, &equaliser, this });
}

//==============================================================================
void OverdriveProcessor::fatten (float* x, int n, float exponent) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float a = std::pow (std::abs (x[i]), exponent);
        x[i] = x[i] < 0.0f ? -a : a;
    }
}

void OverdriveProcessor::addHarmonics (int n) noexcept
{
    // Each shaper reads the fattened signal and adds its weighted harmonics straight into the
    // sum, which joins the signal only once every shaper has read it.
    const juce::AudioBuffer<float> input (mainBuffer.getArrayOfWritePointers(), 2, n);
    juce::AudioBuffer<float> sum (harmonicsSum.getArrayOfWritePointers(), 2, n);
    sum.clear();
    for (int k = 0; k < numShapers; ++k)
    {
        const float amount = params[distBIndex + k]->getValue();
        if (amount != 0.0f)
            shapers[(size_t) k].addShaped (input, sum, amount);
    }
    for (int c = 0; c < 2; ++c)
        mainBuffer.addFrom (c, 0, sum, c, 0, n);
}

void OverdriveProcessor::drive (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    // Pre-gain.
    const double preDb = ParameterSetup::valueOf (*params[preGainIndex]);
    const float g = preDb <= -100.0 ? 0.0f : (float) std::pow (10.0, 0.05 * preDb);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), g, n);

    for (int c = 0; c < 2; ++c)
        mainBuffer.copyFrom (c, 0, buffer, juce::jmin (c, buffer.getNumChannels() - 1), 0, n);

    // Fattening: f = 0 is the identity, 1 bends by the exponent 0.34.
    const float f = params[fattenIndex]->getValue();
    if (f != 0.0f)
        for (int c = 0; c < 2; ++c)
            fatten (mainBuffer.getWritePointer (c), n, 1.0f - 0.66f * f);

    addHarmonics (n);
}

void OverdriveProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = juce::jmin (buffer.getNumSamples(), preparedBlock);
    if (enabledParam.getValueObject()->value.load() == 0.0f || n < 1 || buffer.getNumChannels() < 1)
        return;

    drive (buffer, n);

    juce::AudioBuffer<float> main (mainBuffer.getArrayOfWritePointers(), 2, n);
    equaliser.processBlock (main, midi);
    compressor.processBlock (main, midi);

    const float postDb = ParameterSetup::valueOf (*params[postGainIndex]);
    main.applyGain (postDb <= -100.0f ? 0.0f : std::pow (10.0f, 0.05f * postDb));

    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        buffer.copyFrom (c, 0, main, c, 0, n);
}

//==============================================================================
juce::Component* OverdriveProcessor::createNativeUI() { return new OverdriveUI (*this); }

void OverdriveProcessor::saveScene (juce::ValueTree scene)
{
    EmbeddedEffects::saveInto (compressor, scene, "compressor");
    EmbeddedEffects::saveInto (equaliser, scene, "equaliser");
}

void OverdriveProcessor::loadScene (juce::ValueTree scene)
{
    EmbeddedEffects::loadFrom (compressor, scene, "compressor");
    EmbeddedEffects::loadFrom (equaliser, scene, "equaliser");
    configurePreGain();
}
