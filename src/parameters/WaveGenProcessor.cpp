#include "parameters/WaveGenProcessor.h"
#include "engine/PeriodicWrap.h"
#include "framework/AudioNode.h"
#include "parameters/BarPosition.h"
#include "parameters/ParameterSetup.h"

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
}   // namespace

WaveGenProcessor::WaveGenProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginType = typeCode;
    enabledParam.setValue (1.0f);
    // Sized by setSize, never by JUCE's constructor, which reserves a few bytes less than the
    // block's setSize asks for the same shape.
    renderBuffer.setSize (2, 1024, false, true);

    frequency = addParameter ("Freq", "Freq", "Hz", 0.1f, 10.0f, 0.5f, 1.0f, 0.5f, false);
    juce::NormalisableRange<float> bars (0.015625f, 2.0f);
    bars.skew = ParameterSetup::skewForCentre (0.015625f, 2.0f, 0.25f);   // a quarter of a bar at the middle
    frequency->setQProps (beatQuantized, bars, 0);
    frequency->getValueObject()->getProps (beatQuantized).defaultValue = 0.5f;

    amplitude = addParameter ("Amp", "Amp", "%", 0.0f, 100.0f, 1.0f, 100.0f, 0.9f, false);
    warp = addParameter ("Warp", "Skew", "%", -100.0f, 100.0f, 1.0f, 0.0f, 0.5f, false);
    phase = addParameter ("Phase", "Phase", juce::String::fromUTF8 ("\xc2\xb0"), -180.0f, 180.0f, 1.0f, 0.0f, 0.5f, true);
    tone = addParameter ("Tone", "Tone", "", 0.0f, 24.0f, 1.0f, 0.0f, 0.0f, true);
    toneDepth = addParameter ("Tone Depth", "Tone Depth", "", 4.0f, 128.0f, 0.5f, 4.0f, 0.5f, true);
    pitchOffset = addParameter ("Pitch Offset", "Pitch Offset", "semis", -24.0f, 24.0f, 1.0f, 0.0f, 0.5f, true);

    {
        // Listeners belong to the message thread; the base constructor already held its lock
        // the same way for its own parameters.
        const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
        for (auto* p : { frequency, amplitude, warp, phase, tone, toneDepth, pitchOffset })
            p->addChangeListener (this);
    }

    generator->setWaveType (WaveGenerator::Sine);
    initParams();
}

WaveGenProcessor::~WaveGenProcessor()
{
    stopBackgroundWork();
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
    for (auto* p : { frequency, amplitude, warp, phase, tone, toneDepth, pitchOffset })
        p->removeChangeListener (this);
}

MidiParam* WaveGenProcessor::addParameter (const juce::String& name, const juce::String& learnName, const juce::String& units,
                                           float start, float end, float skew, float initial, float defaultNormalised,
                                           bool wholeNumbers)
{
    auto* p = new MidiParam (name, juce::NormalisableRange<float> (0.0f, 1.0f));
    params.add (p);
    ParameterSetup::configure (*p, learnName, units, start, end, skew, defaultNormalised);
    if (wholeNumbers)
        ParameterSetup::makeWholeNumbers (*p);
    p->setParamValue (initial);
    return p;
}

const juce::String WaveGenProcessor::getName() const { return "LFO"; }
void WaveGenProcessor::releaseResources() {}
juce::AudioProcessorEditor* WaveGenProcessor::createEditor() { return nullptr; }
juce::Component* WaveGenProcessor::createNativeUI() { return nullptr; }

void WaveGenProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    if (renderBuffer.getNumChannels() != 2 || renderBuffer.getNumSamples() != blockSize)
        renderBuffer.setSize (2, blockSize, true, true, false);

    setRateAndBufferSizeDetails (sampleRate, blockSize);
    generator->prepare (sampleRate);
    // The first block ramps from the last gain (silence, for a new LFO) across itself, as it
    // always has; the glide takes over after it.
    amplitudeGlide.setCurrentAndTargetValue (lastGain);
    KnobGlide::holdForFirstBlock (amplitudeGlide, KnobGlide::lengthFor (sampleRate), amplitudeGlideLength);
}

float WaveGenProcessor::getRateInHz (const juce::AudioPlayHead::PositionInfo& transport) const
{
    const float v = ParameterSetup::valueOf (*frequency);

    // The kind in use decides the units; the unit text itself belongs to the message thread.
    switch (frequency->getValueObject()->qType.load())
    {
        case beatQuantized:
            return (float) BarPosition::barsPerCycleToHz (v, transport);
        case pitchQuantized:
        {
            const auto& current = frequency->getValueObject()->getProps (pitchQuantized).currentRange;
            // A range like -24..24 is an offset from middle C; otherwise a MIDI note number.
            const float note = (current.start <= 0.0f && current.end <= 24.0f) ? std::trunc (v + 60.0f) : std::trunc (v);
            return 440.0f * std::pow (2.0f, (note - 69.0f) / 12.0f);
        }
        default:
            return v;
    }
}

void WaveGenProcessor::calculateAngleDelta (const juce::AudioPlayHead::PositionInfo& transport)
{
    const float hz = getRateInHz (transport);
    if (std::isnan (hz))
        return;

    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    generator->setBaseAngleDelta ((float) (juce::jlimit (0.001, 20000.0, (double) hz) / rate) * twoPi);
}

void WaveGenProcessor::realignToBar (const juce::AudioPlayHead::PositionInfo& transport)
{
    // A tempo-synced LFO starts each take at the phase the bar position gives it.
    const double barFraction = BarPosition::fractionOfLength (BarPosition::bars (transport), 1.0);
    const double samplesPerBar = BarPosition::samplesPerBar (transport, getSampleRate());
    float target = std::fmod ((float) (barFraction * samplesPerBar) * generator->toneAngleDelta.load()
                                  + generator->phaseAngleTarget.load(),
                              twoPi);
    if (target < 0.0f)
        target += twoPi;
    generator->currentAngle = target;
}

void WaveGenProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    // Within the prepared size this never reallocates; keeping the content would, whenever a
    // block is longer than the last. The block renders all of it.
    renderBuffer.setSize (2, n, false, false, true);

    juce::AudioPlayHead::PositionInfo transport;
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
            transport = *position;

    // Without a play head the rate still holds; only bar-based rates fall back to 120 bpm in 4/4.
    calculateAngleDelta (transport);

    const bool playing = transport.getIsPlaying();
    if (playing != wasPlaying && playing && frequency->getValueObject()->qType.load() == beatQuantized)
        realignToBar (transport);
    wasPlaying = playing;

    auto& gen = *generator;
    auto* left = renderBuffer.getWritePointer (0);
    auto* right = renderBuffer.getWritePointer (1);
    float angle = gen.currentAngle.load();
    const float increment = gen.angleIncrement.load();
    const float volume = gen.volume.load();
    const bool invertRight = gen.stereo.load();

    gen.pan = juce::jlimit (0.01f, 0.99f, gen.pan.load());
    const auto gains = AudioNode::panGains (gen.pan.load());
    gen.leftGain.setTargetValue (gains.first * volume);
    gen.rightGain.setTargetValue (gains.second * volume);

    const WaveGenerator::TableReader table (gen);
    const auto render = [&] (int i, float leftGain, float rightGain) {
        const float v = table.valueAt (angle);
        left[i] = leftGain * v;
        const float r = rightGain * v;
        right[i] = invertRight ? -r : r;
        angle = wrapLikeFmod (angle + increment + twoPi, twoPi);
    };
    int i = 0;
    for (; i < n && (gen.leftGain.isSmoothing() || gen.rightGain.isSmoothing()); ++i)
        render (i, gen.leftGain.getNextValue(), gen.rightGain.getNextValue());
    // Once both gains hold, they stay in registers rather than being stepped in memory.
    for (const float leftGain = gen.leftGain.getTargetValue(), rightGain = gen.rightGain.getTargetValue(); i < n; ++i)
        render (i, leftGain, rightGain);
    gen.currentAngle = angle;

    // "Amp" glides for a fixed time, whatever the block size: a ramp across one block would be a
    // click at the small blocks of a low-latency host.
    const auto [from, to] = KnobGlide::step (amplitudeGlide, juce::jlimit (0.0f, 1.0f, getAmplitudeGain()), n);
    KnobGlide::firstBlockDone (amplitudeGlide, amplitudeGlideLength);
    for (int c = 0; c < 2; ++c)
        renderBuffer.applyGainRamp (c, 0, n, from, to);
    lastGain = to;

    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
        buffer.copyFrom (c, 0, renderBuffer, c, 0, n);
}

float WaveGenProcessor::getAmplitudeGain() const noexcept
{
    const float v = ParameterSetup::valueOf (*amplitude);
    if (amplitudeInDecibels.load (std::memory_order_relaxed))
        return v > -100.0f ? std::pow (10.0f, v / 20.0f) : 0.0f;
    // The position in the range, so any range an embedder gives "Amp" (0..100 %, 0..1) is a gain.
    const auto& range = amplitude->getValueObject()->getActiveProps().fullRange;
    return range.end != range.start ? (v - range.start) / (range.end - range.start) : 0.0f;
}

void WaveGenProcessor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    InternalPlugin::changeListenerCallback (source);

    auto& gen = *generator;
    const auto semitones = [] (float ratio) { return 12.0f * std::log2 (ratio); };

    if (source == warp)
    {
        gen.skew = ParameterSetup::valueOf (*warp) / 100.0f;
        gen.requestRender();
    }
    else if (source == phase)
    {
        gen.phaseAngleTarget = ParameterSetup::valueOf (*phase) / 180.0f * juce::MathConstants<float>::pi;
    }
    else if (source == tone)
    {
        gen.hardSync = true;
        gen.toneRatio = std::pow (2.0f, (ParameterSetup::valueOf (*tone) + semitones (gen.masterPitchOffset.load())) / 12.0f);
        gen.requestRender();
    }
    else if (source == toneDepth)
    {
        gen.blepOvertoneDepth = ParameterSetup::valueOf (*toneDepth);
        gen.requestRender();
    }
    else if (source == pitchOffset)
    {
        // The tone keeps its distance from the master pitch.
        const float distance = semitones (gen.toneRatio.load()) - semitones (gen.masterPitchOffset.load());
        const float offset = ParameterSetup::valueOf (*pitchOffset);
        gen.masterPitchOffset = std::pow (2.0f, offset / 12.0f);
        gen.toneRatio = std::pow (2.0f, (offset + distance) / 12.0f);
        gen.requestRender();
    }
    else if (source != frequency && source != amplitude)
    {
        return;
    }

    // "Freq" and "Amp" are read by every block.
    sendChangeMessage();
}

void WaveGenProcessor::loadScene (juce::ValueTree tree)
{
    generator->loadScene (tree.getOrCreateChildWithName ("WaveGenProcessor", nullptr));
    sendChangeMessage();
}

void WaveGenProcessor::saveScene (juce::ValueTree tree)
{
    generator->saveScene (tree.getOrCreateChildWithName ("WaveGenProcessor", nullptr));
}
