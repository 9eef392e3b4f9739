/*
 * Gates the sound once per block: the shared position gives a slot, a new slot lets the sequencer
 * decide whether the envelope is triggered or released, and the envelope's value becomes the
 * volume of the strip that processes the block. lastSlot and decided carry the slot from one block
 * to the next, so a step is decided once however many blocks it spans.
 */
#include "effects/dynamics/GaterProcessor.h"
#include "effects/dynamics/GaterMachineUI.h"

GaterProcessor::GaterProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = gaterType;
    // "Enabled" off mixes the dry block back in; on, "Mix" stays at 100 %.
    usesBaseMix = true;
    holdMixAtMaximum();

    auto* attack = params.add (new MidiParam ("Attack", envelope.attackParam));
    attack->setName ("Attack");
    auto* release = params.add (new MidiParam ("Release", envelope.releaseParam));
    release->setName ("Release");

    // One swell per fired step: the envelope falls idle as soon as the attack completes.
    envelope.decaySustainEnabled = false;
    envelope.sendChangeMessage();

    initParams();
}

// Runs while the strip, sequence and envelope still exist, as members are destroyed only after
// this body.
GaterProcessor::~GaterProcessor() { stopBackgroundWork(); }

const juce::String GaterProcessor::getName() const { return "Chance Gate"; }
bool GaterProcessor::hasEditor() const { return true; }
void GaterProcessor::releaseResources() {}

void GaterProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);
    envelope.prepareForRate (sampleRate);
    // The strip sizes its meters on first use; done here, the first block allocates nothing.
    gateStrip.refreshIfNeeded();
}

void GaterProcessor::holdMixAtMaximum() noexcept
{
    mixParam.updateValue (1.0f, false, 0.0);
}

double GaterProcessor::readSharedPosition() const noexcept
{
    const auto info = sharedData->playHead.getPositionInfo();
    const double ppq = info.getPpqPosition().orFallback (0.0);
    return std::isfinite (ppq) ? ppq : 0.0;
}

// Slots count on past the end of the sequence and wrap around it: with sixteen steps, slot 18
// plays step 2.
void GaterProcessor::beginStep (int slot) noexcept
{
    const int step = slot % ProbabilitySequencer::numSteps;
    if (sequencer.decideStep (step))
        envelope.trigger();
    else
        envelope.releaseFromCurrentLevel();
}

void GaterProcessor::applyGate (juce::AudioBuffer<float>& buffer, float level) noexcept
{
    // The volume must be set before the strip runs, so that this block gets its own level.
    gateStrip.volume.updateValue (level, false, 0.0);
    gateStrip.processAudio (buffer);
}

void GaterProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    holdMixAtMaximum();

    const int slot = ProbabilitySequencer::stepAt (readSharedPosition());
    // The test is for any difference, so a jump backwards decides a step too, while a position
    // that stands still decides nothing more.
    if (! decided || slot != lastSlot)
        beginStep (slot);
    lastSlot = slot;
    decided = true;

    applyGate (buffer, envelope.getValueAfter (buffer.getNumSamples()));
}

juce::Component* GaterProcessor::createNativeUI() { return new GaterMachineUI (*this); }

void GaterProcessor::saveScene (juce::ValueTree scene) { sequencer.saveScene (scene); }
void GaterProcessor::loadScene (juce::ValueTree scene) { sequencer.loadScene (scene); }
