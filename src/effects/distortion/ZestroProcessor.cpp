/*
 * Runs stereo audio through a graphic equaliser, an optional saturation stage and an optional
 * low-pass, in that order. The constructor builds the parameter list, partly from the equaliser's
 * own parameters, and the block reads its two switches from that list by index. Preparation sizes
 * the work buffer and designs the filters; until then preparedBlock is 0 and a block passes
 * through untouched. Each block is checked for invalid samples, copied into the work buffer,
 * processed there and copied back.
 */
#include "effects/distortion/ZestroProcessor.h"
#include "effects/distortion/EmbeddedEffects.h"
#include "effects/distortion/ZestroProcessorUI.h"
#include "effects/time/InvalidSamples.h"
#include "parameters/ParameterSetup.h"

#include <cmath>

namespace
{
void makeToggle (MidiParam& p, juce::Colour colour, float value)
{
    ParameterSetup::setBothRanges (p, 0.0f, 1.0f);
    p.getValueObject()->integersOnly = true;
    p.midiButtonMode = 1;
    p.getValueObject()->setColor (colour, false);
    p.updateValue (value, false, 0.0);
}
}   // namespace

ZestroProcessor::ZestroProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = typeCode;
    enabledParam.updateValue (0.0f, false, 0.0);

    // The order of the additions from here on has to match Index, since processBlock_internal()
    // and the editor find parameters by position.
    params.add (new MidiParam (enabledParam.id, enabledParam));
    params.add (new MidiParam (mixParam.id, mixParam))->getValueObject()->getActiveProps().defaultValue = 1.0f;

    auto* limiter = params.add (new MidiParam ("Use Limiter", juce::NormalisableRange<float> (0.0f, 1.0f)));
    limiter->setName ("Limit");
    makeToggle (*limiter, juce::Colours::teal.withBrightness (0.5f), 0.0f);

    auto* q = graphicEqualiser.getMidiParam (1);
    params.add (new MidiParam (q->getName (100), *q));

    auto* filter = params.add (new MidiParam ("Filter Mix", juce::NormalisableRange<float> (0.0f, 1.0f)));
    filter->setName ("Filter");
    makeToggle (*filter, juce::Colours::purple.withBrightness (0.3f), 1.0f);
    filter->getValueObject()->getActiveProps().defaultValue = 1.0f;

    // The equaliser's parameters: 0 its "Mix", 1 "Q", then one gain per band.
    for (int i = 2; i < graphicEqualiser.getNumParams(); ++i)
    {
        // Equaliser parameter i lands at index i + 3 here: the first band gain, number 2 there,
        // becomes firstBandIndex, 5.
        auto* band = graphicEqualiser.getMidiParam (i);
        params.add (new MidiParam (band->getName (100), *band));
    }

    graphicEqualiser.loadDefaultPreset = false;
    EmbeddedEffects::setUpCompressor (compressor, true);
    initParams();
}

// Stopped here because the equaliser, the compressor and the buffers still exist at this point; by
// the time the base destructor runs, they are gone.
ZestroProcessor::~ZestroProcessor() { stopBackgroundWork(); }

const juce::String ZestroProcessor::getName() const { return "Zestro"; }

void ZestroProcessor::setPlayHead (juce::AudioPlayHead* head) { keepPlayHead (head, { &graphicEqualiser, &compressor }); }

void ZestroProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    preparedBlock = juce::jmax (1, blockSize);
    workBuffer.setSize (2, preparedBlock, false, true, false);
    workBuffer.clear();
    graphicEqualiser.prepareToPlay (sampleRate, preparedBlock);
    compressor.prepareToPlay (sampleRate, preparedBlock);
    EmbeddedEffects::startAtSettledLevels ({ &graphicEqualiser, &compressor, this });

    // Designed here, off the audio thread; the block only runs them.
    const double cutoff = juce::jmin (8000.0, sampleRate * 0.45);
    // The cutoff stays at 8 kHz unless the sample rate is below about 17.8 kHz: at 16 kHz it
    // becomes 7200 Hz, which keeps it under half the sample rate. The reset drops what the filters
    // remember from an earlier run.
    for (auto* f : { &lowPassLeft, &lowPassRight })
    {
        f->coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (sampleRate, (float) cutoff);
        f->reset();
    }
    lowPassReady = true;
}

// k scales the tanh so that an input of 1 gives y = 1, where the cubic peaks: 1.5 (1 - 1/3) = 1.
// An input of 0.5 gives y of about 0.607 and an output of about 0.80. Past 1 the curve comes down
// again, towards about 0.84 for very large inputs, because y rises to k, about 1.31. Quiet signals
// gain nearly a factor of 2 (1.5 k).
float ZestroProcessor::saturate (float x) noexcept
{
    static const float k = 1.0f / std::tanh (1.0f);
    const float y = k * std::tanh (x);
    return juce::jlimit (-1.0f, 1.0f, 1.5f * (y - y * y * y / 3.0f));
}

bool ZestroProcessor::restartOnInvalidSamples (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    if (! holdsInvalidSamples (buffer, 2, n))
        return false;

    // The equaliser's crossovers and the low-passes feed back their own output: one bad sample
    // would stay in them for good, so they start again from silence.
    buffer.clear();
    graphicEqualiser.resetFilters();
    lowPassLeft.reset();
    lowPassRight.reset();
    return true;
}

void ZestroProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Samples beyond the prepared block are left as they came, because workBuffer has no room for
    // them.
    const int n = juce::jmin (buffer.getNumSamples(), preparedBlock);
    if (n < 1 || buffer.getNumChannels() < 1)
        return;
    // This has to precede the equaliser and the low-passes, so that a bad input sample never
    // enters their feedback. The whole buffer then goes out silent for this block.
    if (restartOnInvalidSamples (buffer, n))
        return;
    const bool limit = params[limiterIndex]->getValue() != 0.0f;
    const bool lowPass = params[filterIndex]->getValue() != 0.0f;

    // A view onto workBuffer's memory with the length of this block; the equaliser sees exactly n
    // samples and no sample memory is allocated.
    juce::AudioBuffer<float> work (workBuffer.getArrayOfWritePointers(), 2, n);
    // A mono buffer feeds its one channel to both sides, as the channel index is capped at 0; the
    // copy back at the end then takes only the left side.
    for (int c = 0; c < 2; ++c)
        work.copyFrom (c, 0, buffer, juce::jmin (c, buffer.getNumChannels() - 1), 0, n);

    graphicEqualiser.processBlock (work, midi);

    if (limit)
        for (int c = 0; c < 2; ++c)
        {
            auto* x = work.getWritePointer (c);
            for (int i = 0; i < n; ++i)
                x[i] = saturate (x[i]);
        }

    // While the switch is off the filters are not run, so they keep the state of the last block
    // they processed.
    if (lowPass && lowPassReady)
    {
        auto* left = work.getWritePointer (0);
        auto* right = work.getWritePointer (1);
        for (int i = 0; i < n; ++i)
        {
            left[i] = lowPassLeft.processSample (left[i]);
            right[i] = lowPassRight.processSample (right[i]);
        }
    }

    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        buffer.copyFrom (c, 0, work, c, 0, n);
}

juce::Component* ZestroProcessor::createNativeUI() { return new ZestroProcessorUI (*this); }

// The child names must stay the same as in loadScene(), which looks the states up by them.
void ZestroProcessor::saveScene (juce::ValueTree scene)
{
    EmbeddedEffects::saveInto (graphicEqualiser, scene, "equaliser");
    EmbeddedEffects::saveInto (compressor, scene, "compressor");
}

void ZestroProcessor::loadScene (juce::ValueTree scene)
{
    EmbeddedEffects::loadFrom (graphicEqualiser, scene, "equaliser");
    EmbeddedEffects::loadFrom (compressor, scene, "compressor");
}
