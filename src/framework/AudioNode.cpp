/*
 * Applies volume, pan and mute to an audio buffer in place and measures the result. On each block
 * processAudio turns the controls into left and right target gains, moves two ramps towards them
 * and scales the samples, then feeds the scaled signal to the RMS meters and, when scopeReads
 * allows it, to two queues. The meter window and ramp length follow the shared sample rate,
 * checked from the audio call itself. Calling startAtTargets first skips the glide.
 */
#include "framework/AudioNode.h"
#include "framework/MySharedData.h"
#include "ui/style/IconPaths.h"
#include "ui/style/StyleSheet.h"

namespace
{
void makeToggle (MidiParam& p)
{
    p.midiButtonMode = 1;
    p.setRange (0.0f, 1.0f);
    p.getValueObject()->integersOnly = true;
    p.getValueObject()->getProps (unquantized).defaultValue = 0.0f;
}
}   // namespace

AudioNode::AudioNode (const juce::String& n) : name (n)
{
    // Volume: -80..6 dB with -12 dB at the middle of the control's travel.
    volume.setRange (-80.0f, 6.0f);
    // The skew comes to about 2.95: -12 dB lies 68 dB up an 86 dB range, and (68 / 86) ^ 2.95 is
    // 0.5.
    volume.getValueObject()->getProps (unquantized).fullRange.skew = (float) (std::log (0.5) / std::log (68.0 / 86.0));
    volume.getValueObject()->getProps (unquantized).fullRange.symmetricSkew = false;
    volume.setUnits ("dB");
    volume.updateValue (volume.toNormalised (0.0f), false, 0.0);
    // Defaults are kept as positions on the unskewed range.
    volume.getValueObject()->getProps (unquantized).defaultValue = 80.0f / 86.0f;

    pan.setRange (-100.0f, 100.0f);
    pan.setUnits ("%");
    pan.updateValue (0.5f, false, 0.0);
    pan.getValueObject()->getProps (unquantized).defaultValue = 0.5f;

    solo.setName ("S");
    solo.updateValue (0.0f, false, 0.0);
    makeToggle (solo);

    mute.updateValue (0.0f, false, 0.0);
    makeToggle (mute);

    levelQueueLeft = new LockFreeQueue();
    levelQueueRight = new LockFreeQueue();
    levelQueueLeft->setTotalSize (levelQueueSize);
    levelQueueRight->setTotalSize (levelQueueSize);

    mute.getValueObject()->icon = mute.getValueObject()->onIcon = IconPaths::mute();
    if (auto* lf = StyleSheet::getDefault())
    {
        mute.getValueObject()->setColor (lf->findColour (StyleSheet::muteColourId), false);
        solo.getValueObject()->setColor (lf->findColour (StyleSheet::soloColourId), false);
    }
}

AudioNode::~AudioNode() = default;

// 0 dB gives 1. The volume control's lowest setting, -80 dB, still gives 0.0001; only -100 dB and
// below is true zero.
float AudioNode::decibelsToGain (float dB) noexcept
{
    // NaN fails the comparison and is silence too.
    if (! (dB > -100.0f))
        return 0.0f;
    return std::pow (10.0f, dB / 20.0f);
}

std::pair<float, float> AudioNode::panGains (float p) noexcept
{
    // The limits keep both divisions away from zero. At 0.99 the left gets 6 - 300 = -294 dB,
    // which decibelsToGain turns into silence.
    p = juce::jlimit (0.01f, 0.99f, std::isnan (p) ? 0.5f : p);
    return { decibelsToGain (6.0f - 3.0f / (1.0f - p)), decibelsToGain (6.0f - 3.0f / p) };
}

void AudioNode::refreshIfNeeded() noexcept
{
    const int sampleRate = (int) sharedData->currentSampleRate.load();
    const int blockSize = sharedData->currentBlockSize.load();

    // The window size doubles as the record of the last sample rate: 48000 Hz means 4800 samples,
    // so a window that was not changed is noticed here and tried again.
    if (blockSize == lastBlockSize && rmsLeft.getWinSize() == sampleRate / 10)
        return;

    // A window that a meter is reading right now is set again next block.
    lastBlockSize = blockSize;
    rmsLeft.setWinSize (sampleRate / 10);
    rmsRight.setWinSize (sampleRate / 10);

    rampSteps = (int) std::floor (rampLengthMs / 1000.0f * (float) sampleRate);
    for (auto* ramp : { &gainLeft, &gainRight })
    {
        // A running ramp restarts from where it is; a ramp at rest stays put.
        const float current = ramp->getCurrentValue();
        // Both values are read before the reset, which jumps the ramp to its target and would lose
        // the current gain.
        const float target = ramp->getTargetValue();
        ramp->reset (rampSteps);
        ramp->setCurrentAndTargetValue (current);
        ramp->setTargetValue (target);
    }
}

void AudioNode::calculateCurrentVolume() noexcept
{
    refreshIfNeeded();

    float left = 0.0f, right = 0.0f;
    // While muted the targets stay 0, so the sound ramps down instead of being cut.
    if (mute.getValueObject()->value.load() == 0.0f)
    {
        const auto gains = panLaw.get (pan.getValue(), panGains);
        const float v = volumeGain.get (volume.getValueObject()->value.load(), decibelsToGain) * trim.load();
        left = gains.first * v;
        right = gains.second * v;
    }

    gainLeft.setTargetValue (left);
    gainRight.setTargetValue (right);
}

void AudioNode::startAtTargets() noexcept
{
    calculateCurrentVolume();
    for (auto* ramp : { &gainLeft, &gainRight })
        ramp->setCurrentAndTargetValue (ramp->getTargetValue());
}

void AudioNode::processAudio (juce::AudioBuffer<float>& buffer) noexcept
{
    calculateCurrentVolume();

    if (sharedData->currentSampleRate.load() <= 0.0)
        return;

    // Both ramps move on before the channel check, so they keep time even when the buffer is mono
    // or has no channels.
    const int n = buffer.getNumSamples();
    const float startLeft = gainLeft.getCurrentValue();
    const float endLeft = gainLeft.skip (n);
    const float startRight = gainRight.getCurrentValue();
    const float endRight = gainRight.skip (n);

    if (buffer.getNumChannels() == 0 || n <= 0)
        return;

    // applyGainRamp leaves a buffer marked clear alone; the meters still see it.
    const bool scoped = scopeReads.open (n, levelQueueSize);
    buffer.applyGainRamp (0, 0, n, startLeft, endLeft);
    rmsLeft.push (buffer.getReadPointer (0), n);
    if (scoped)
        levelQueueLeft->writeTo (buffer.getReadPointer (0), n);

    if (buffer.getNumChannels() > 1)
    {
        buffer.applyGainRamp (1, 0, n, startRight, endRight);
        rmsRight.push (buffer.getReadPointer (1), n);
        if (scoped)
            levelQueueRight->writeTo (buffer.getReadPointer (1), n);
    }
}

void AudioNode::processMidi (juce::MidiBuffer& midiIn, juce::MidiBuffer& midiOut)
{
    if (midiIn.isEmpty())
        return;
    for (auto* p : { &volume, &pan, &mute, &solo })
        p->processMidi (midiIn, midiOut, {}, -1.0f);
}

// Any channel other than 0 or 1 gives the mean of the two levels: 0.6 and 0.2 give 0.4.
float AudioNode::getOutputLevel (int channel)
{
    if (channel == 0)
    {
        rmsLeft.update();
        return (float) rmsLeft.getRMS();
    }
    if (channel == 1)
    {
        rmsRight.update();
        return (float) rmsRight.getRMS();
    }
    rmsLeft.update();
    rmsRight.update();
    return (float) ((rmsLeft.getRMS() + rmsRight.getRMS()) * 0.5);
}

// Stores the four controls only; trim is not written here.
void AudioNode::saveScene (juce::ValueTree tree)
{
    for (auto* p : { &volume, &pan, &mute, &solo })
        p->saveScene (tree);
}

void AudioNode::loadScene (juce::ValueTree tree)
{
    for (auto* p : { &volume, &pan, &mute, &solo })
        p->loadScene (tree);
}
