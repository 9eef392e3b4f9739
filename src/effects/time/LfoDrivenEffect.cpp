/*
 * Keeps an embedded LFO in step with the effect around it. Preparation sizes a private stereo
 * block and settles the gains of both processors; each audio block then renders the LFO into that
 * storage and hands the caller a view of it. Scenes, play head and the rate parameter are passed
 * through to the same LFO.
 */
#include "effects/time/LfoDrivenEffect.h"

LfoDrivenEffect::LfoDrivenEffect()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    lfo.loadDefaultPreset = false;
    usesBaseMix = true;
    lfoBlock.clear();
}

// Stops the work in the destructor's body, while the LFO and its buffers still exist; members are
// destroyed only afterwards.
LfoDrivenEffect::~LfoDrivenEffect() { stopBackgroundWork(); }

void LfoDrivenEffect::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    InternalPlugin::setPlayHead (newPlayHead);
    lfo.setPlayHead (newPlayHead);
}

void LfoDrivenEffect::loadScene (juce::ValueTree tree) { lfo.loadScene (tree); }
void LfoDrivenEffect::saveScene (juce::ValueTree tree) { lfo.saveScene (tree); }

MidiParam* LfoDrivenEffect::addSyncedRate (juce::NormalisableRange<float> measures, BeatQuantizations::Beat beat)
{
    auto* freq = params.add (new MidiParam ("Freq", *lfo.frequency));
    freq->setName ("Freq");
    freq->setUnits ("Hz");
    freq->setRange (0.1f, 10.0f);
    freq->updateValue (0.1f, true, 0.0);
    freq->setQProps (beatQuantized, measures, 0);
    freq->getValueObject()->setBeatQuant (beat);
    return freq;
}

void LfoDrivenEffect::prepareLfo (double sampleRate, int blockSize)
{
    maxBlockSize = juce::jmax (1, blockSize);
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    lfoBlock.setSize (2, maxBlockSize, false, true, false);
    // Preparing again at an unchanged size leaves the old samples in place, so they are cleared
    // explicitly.
    lfoBlock.clear();
    lfo.prepareToPlay (sampleRate, blockSize);
    startAtSettledLevels (lfo);
    startAtSettledLevels (*this);
}

void LfoDrivenEffect::startAtSettledLevels (InternalPlugin& effect) noexcept
{
    // Without this the first blocks would glide from silence and from fully dry.
    for (auto* node : { &effect.inNode, &effect.outNode })
    {
        node->calculateCurrentVolume();
        node->gainLeft.setCurrentAndTargetValue (node->gainLeft.getTargetValue());
        node->gainRight.setCurrentAndTargetValue (node->gainRight.getTargetValue());
    }
    const bool on = effect.enabledParam.getValueObject()->value.load() != 0.0f;
    // The mix is a percentage: 35 starts at 0.35, while a disabled effect starts at 0, fully dry.
    effect.mixSmoother.setCurrentAndTargetValue (on ? effect.mixParam.getValueObject()->value.load() / 100.0f : 0.0f);
}

juce::AudioBuffer<float>& LfoDrivenEffect::runLfo (int n, juce::MidiBuffer& midi) noexcept
{
    // Hosts hand a play head per block; the LFO reads the same transport as the effect.
    if (lfo.getPlayHead() != getPlayHead())
        lfo.juce::AudioProcessor::setPlayHead (getPlayHead());

    // A request for 700 samples on a 512-sample block renders 512, so callers must respect the
    // returned view's length. The view shares the block's memory, and the next call overwrites it.
    n = juce::jlimit (0, lfoBlock.getNumSamples(), n);
    lfoView.setDataToReferTo (lfoBlock.getArrayOfWritePointers(), 2, 0, n);
    lfo.processBlock (lfoView, midi);
    return lfoView;
}

void LfoDrivenEffect::runEmbedded (InternalPlugin& effect, juce::AudioBuffer<float>& buffer, int n, juce::MidiBuffer& midi) noexcept
{
    // A view of the first n samples: a reference buffer keeps its channel list in place.
    juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), juce::jmin (2, buffer.getNumChannels()), 0,
                                   juce::jmin (n, buffer.getNumSamples()));
    // The view aliases the caller's buffer, so output lands in place and samples from n on stay
    // untouched.
    effect.processBlock (view, midi);
}
