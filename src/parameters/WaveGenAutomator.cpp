/*
 * Computes one LFO value per block from the song position instead of adding up phase from block to
 * block. calculateAngleDelta hands the generator its angle step, and processAutomation reads the
 * step back to turn elapsed samples into cycles, then applies phase and skew, reads the wave and
 * scales it into output. Changes of phase and skew reach the generator through
 * changeListenerCallback, not through the block code.
 */
#include "parameters/WaveGenAutomator.h"
#include "parameters/BarPosition.h"

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
}   // namespace

WaveGenAutomator::WaveGenAutomator()
{
    modType = lfoMod;
    generator->blepEnabled = false;
    generator->requestRender();

    ParameterSetup::configure (frequency, "Freq", "Hz", 0.1f, 10.0f, 0.5f, 0.5f);
    // In bars per cycle: from 1/64 of a bar to two bars.
    juce::NormalisableRange<float> bars (0.015625f, 2.0f);
    bars.skew = ParameterSetup::skewForCentre (0.015625f, 2.0f, 0.5f);
    frequency.setQProps (beatQuantized, bars, 0);
    frequency.getValueObject()->getProps (beatQuantized).defaultValue = 0.5f;
    frequency.setParamValue (1.0f);

    ParameterSetup::configure (amplitude, "Amp", "%", 0.0f, 100.0f, 1.0f, 0.5f);
    amplitude.setParamValue (50.0f);
    ParameterSetup::configure (offset, "Offset", "", 0.0f, 1.0f, 1.0f, 0.0f);
    offset.setParamValue (0.0f);
    ParameterSetup::configure (phase, "Phase", juce::String::fromUTF8 ("\xc2\xb0"), -180.0f, 180.0f, 1.0f, 0.5f);
    phase.setParamValue (0.0f);
    ParameterSetup::configure (skew, "Skew", "%", -100.0f, 100.0f, 1.0f, 0.5f);
    skew.setParamValue (0.0f);

    registerOnMessageThread ([this] {
        for (auto* p : { &frequency, &amplitude, &skew, &phase })
            p->addChangeListener (this);
    });
}

WaveGenAutomator::~WaveGenAutomator()
{
    // The listeners point at this object, so they have to go before its members do.
    detachRegistrations();
}

bool WaveGenAutomator::isTempoSynced() const noexcept
{
    // The beat kind in use is what shows "meas"; reading the kind avoids sharing the unit text
    // with the message thread.
    return frequency.getValueObject()->qType.load() == beatQuantized;
}

float WaveGenAutomator::rateInHz (float value, bool tempoSynced, const juce::AudioPlayHead::PositionInfo& transport) noexcept
{
    return tempoSynced ? (float) BarPosition::barsPerCycleToHz (value, transport) : value;
}

void WaveGenAutomator::calculateAngleDelta()
{
    const double rate = getSharedSampleRate();
    if (rate <= 0.0)
        return;

    const float hz = rateInHz (valueOf (frequency), isTempoSynced(), sharedData->playHead.getPositionInfo());
    generator->setBaseAngleDelta ((float) (hz / rate) * twoPi);
}

void WaveGenAutomator::processAutomation (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto position = updatePlayHead (buffer.getNumSamples());
    calculateAngleDelta();

    const double rate = getSharedSampleRate();
    const double samplesPerBar = BarPosition::samplesPerBar (position, rate);
    const float step = generator->toneAngleDelta.load();

    const bool unipolar = ! isBipolar();
    if (generator->offset.load() != (unipolar ? 1.0f : 0.0f))
        generator->offset = unipolar ? 1.0f : 0.0f;

    // The phase is a function of the song position alone.
    double cycles = 0.0;
    // Elapsed samples over samples per cycle: with 96000 samples to a bar and 48000 to a cycle,
    // 2.25 bars are 4.5 cycles, so c = 0.5. A step of 0 would divide by zero; the phase then rests
    // at its offset.
    if (step > 0.0f)
        cycles = BarPosition::bars (position) * samplesPerBar / (twoPi / step);
    // Whole cycles are dropped in double, before the cast to float would cost precision late in a
    // song. Truncation is towards zero, so a negative song position gives a negative c.
    const double c = cycles - (double) (juce::int64) cycles;

    // Halved when unipolar because the offset of 1 doubles the peak: at 100 %, a wave of -1..1
    // gives 0..0.5, against -0.5..0.5 when bipolar.
    const float volume = juce::jlimit (0.0f, 1.0f, valueOf (amplitude) / 100.0f * (unipolar ? 0.5f : 1.0f));
    generator->volume = volume;

    float angle = std::fmod ((float) c * twoPi + generator->phaseAngleTarget.load() + twoPi, twoPi);
    // fmod keeps the sign: c = -0.9 with a phase of -180 degrees comes to -0.8 pi, which becomes
    // 1.2 pi here.
    if (angle < 0.0f)
        angle += twoPi;
    generator->currentAngle = angle;

    if (const float warp = generator->skew.load(); warp != 0.0f)
    {
        // Shifts the angle by up to 1 radian either way at full skew; at -100 %, angle 0 becomes
        // -1 and wraps to 2 pi - 1.
        angle = std::fmod (angle + warp * std::cos (angle), twoPi);
        if (angle < 0.0f)
            angle += twoPi;
    }

    const double v = generator->getValueAt (angle);
    output = (float) ((v + (double) generator->offset.load()) * 0.5 * (double) volume);
}

void WaveGenAutomator::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &frequency)
    {
        calculateAngleDelta();
    }
    else if (source == &amplitude)
    {
        generator->volume = juce::jlimit (0.0f, 1.0f, valueOf (amplitude) / 100.0f);
    }
    else if (source == &skew)
    {
        generator->skew = valueOf (skew) / 100.0f;
        generator->requestRender();
    }
    else if (source == &phase)
    {
        const double rate = getSharedSampleRate();
        if (rate > 0.0)
            generator->prepare (rate);
        generator->phaseAngleTarget = valueOf (phase) / 180.0f * juce::MathConstants<float>::pi;
    }
}

void WaveGenAutomator::loadScene (juce::ValueTree tree)
{
    for (auto* p : { &frequency, &amplitude, &offset, &phase, &skew, &range, &sync })
        p->loadScene (tree);

    const auto child = tree.getChildWithName ("WaveGenProcessor");
    // saveScene writes the generator's keys straight into the tree, so a scene without the child
    // is read from the tree itself.
    generator->loadScene (child.isValid() ? child : tree);
    // Set again in case the loaded keys turned it on.
    generator->blepEnabled = false;
    calculateAngleDelta();
}

void WaveGenAutomator::saveScene (juce::ValueTree tree)
{
    for (auto* p : { &frequency, &amplitude, &skew, &phase, &offset, &range, &sync })
        p->saveScene (tree);

    generator->saveScene (tree);
}
