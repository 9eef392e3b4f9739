/*
 * Turns elapsed samples into an envelope level, with phase, phaseTimeMs and value as the running
 * state. getValueAfter advances that state by a block; processInputLevel and the owner's calls
 * choose the phase. Entering attack or release has a fixed order: set the phase, then let
 * calculatePhaseTimeFromEnv find where that phase's curve meets the current value, so the level
 * goes on from where it is. Lengths and sustain level are derived from the parameters beforehand
 * and kept in atomics, while the slopes are read live.
 */
#include "parameters/ADSR_Generator.h"
#include "parameters/BarPosition.h"

ADSR_Generator::ADSR_Generator()
{
    modType = adsrMod;

    // No message-manager lock here: a state load builds envelopes on its own thread while the
    // message thread may be waiting for that load.
    ParameterSetup::configureAttackRelease (attackParam, releaseParam, attackSlopeParam, releaseSlopeParam);
    ParameterSetup::configure (decayParam, "D", "ms", 0.1f, 5000.0f, 0.3f, 0.1f);
    decayParam.setValue (0.3f);
    ParameterSetup::configure (sustainParam, "S", "dB", -80.0f, 0.0f, ParameterSetup::skewForCentre (-80.0f, 0.0f, -6.0f), 0.66f);
    sustainParam.setParamValue (-12.0f);
    ParameterSetup::configureSlope (decaySlopeParam, 0.7f);

    registerOnMessageThread ([this] {
        for (auto* p : { &releaseSlopeParam, &decaySlopeParam, &attackSlopeParam, &releaseParam,
                         &sustainParam, &attackParam, &decayParam })
            p->addChangeListener (this);
    });

    refreshAllParams();
}

ADSR_Generator::~ADSR_Generator()
{
    detachRegistrations();
}

void ADSR_Generator::refreshLength (MidiParam& param, std::atomic<float>& lengthMs)
{
    lengthMs = deriveLengthMs (param.getValueObject()->units, valueOf (param),
                               sharedData->playHead.getPositionInfo(), lengthMs.load());
}

void ADSR_Generator::refreshSustain()
{
    const float level = deriveSustainLevel (sustainParam.getValueObject()->units, valueOf (sustainParam));
    if (level != sustainLevel.load())
        sustainLevel = level;
}

void ADSR_Generator::refreshAllParams()
{
    refreshLength (attackParam, attackMs);
    refreshLength (decayParam, decayMs);
    refreshLength (releaseParam, releaseMs);
    refreshSustain();
}

void ADSR_Generator::prepareForRate (double newSampleRate)
{
    if (const int rate = (int) newSampleRate; rate >= 1)
    {
        sampleRate = (float) rate;
        refreshAllParams();
    }
}

void ADSR_Generator::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (sampleRate.load() == 0.0f)
        return;

    if (source == &attackParam)
        refreshLength (attackParam, attackMs);
    else if (source == &decayParam)
        refreshLength (decayParam, decayMs);
    else if (source == &releaseParam)
        refreshLength (releaseParam, releaseMs);
    else if (source == &sustainParam)
        refreshSustain();

    // Slopes have no derived value, since getEnvelopeAtTime reads them directly; for them this
    // message is all that happens.
    sendChangeMessage();
}

void ADSR_Generator::processAutomation (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = buffer.getNumSamples();
    const auto position = updatePlayHead (n);
    if (! position.getIsPlaying())
        return;

    if (const double rate = getSharedSampleRate(); rate > 0.0)
        sampleRate = (float) rate;

    // The mean of both channels' levels; a mono block counts its missing channel as silent.
    float level = 0.0f;
    // A mono block at 0.6 therefore counts as 0.3, which does not pass the default trigger level
    // of 0.5.
    if (buffer.getNumChannels() > 0)
        level = 0.5f * (buffer.getRMSLevel (0, 0, n) + (buffer.getNumChannels() > 1 ? buffer.getRMSLevel (1, 0, n) : 0.0f));

    output = processInputLevel (level, n);
}

void ADSR_Generator::saveScene (juce::ValueTree tree)
{
    for (auto* p : { &attackParam, &decayParam, &sustainParam, &releaseParam, &attackSlopeParam,
                     &decaySlopeParam, &releaseSlopeParam, &range, &sync })
        p->saveScene (tree);

    tree.setProperty ("triggerLevel", (double) triggerLevel.load(), nullptr);
}

void ADSR_Generator::loadScene (juce::ValueTree tree)
{
    for (auto* p : { &attackParam, &decayParam, &sustainParam, &releaseParam, &attackSlopeParam,
                     &decaySlopeParam, &releaseSlopeParam, &range, &sync })
        p->loadScene (tree);

    triggerLevel = (float) (double) tree.getProperty ("triggerLevel", (double) triggerLevel.load());
    refreshAllParams();
}

float ADSR_Generator::getPhaseLength (EnvPhase phaseToRead) const noexcept
{
    switch (phaseToRead)
    {
        case attack:  return attackMs.load();
        case decay:   return decayMs.load();
        case release: return releaseMs.load();
        case idle:
        case sustain:
        default:      return 0.0f;
    }
}

float ADSR_Generator::getEnvelopeAtTime (EnvPhase phaseToRead, float timeMs) const noexcept
{
    if (phaseToRead == sustain)
        return sustainLevel.load();
    if (phaseToRead != attack && phaseToRead != decay && phaseToRead != release)
        return 0.0f;

    const double length = getPhaseLength (phaseToRead);
    const double x = juce::jlimit (0.0, 1.0, length > 0.0 ? (double) timeMs / length : 1.0);
    // bend is 0 at both ends, so a slope shapes only the way between them. With a slope in 0..1
    // the curve never turns back, and the search in calculatePhaseTimeFromEnv relies on that.
    const double bend = x - x * x;

    // The slope is mirrored for the attack so that a higher one hangs lower in every phase: half
    // way through, slopes of 0, 0.5 and 1 give 0.75, 0.5 and 0.25 in attack, decay and release
    // alike.
    if (phaseToRead == attack)
        return (float) (x * x + 2.0 * (1.0 - (double) attackSlopeParam.getValue()) * bend);

    const double s = phaseToRead == decay ? decaySlopeParam.getValue() : releaseSlopeParam.getValue();
    return (float) (1.0 - (x * x + 2.0 * s * bend));
}

float ADSR_Generator::getValueAfter (int numSamples) noexcept
{
    // A rate of 0 would stop time for good; the default rate keeps the envelope moving.
    const float rate = sampleRate.load() > 0.0f ? sampleRate.load() : 44100.0f;
    float time = phaseTimeMs.load() + (float) numSamples * 1000.0f / rate;
    const float sustainNow = sustainLevel.load();
    float next = value.load();

    switch (phase.load())
    {
        case idle:
            phaseTimeMs = time;
            return next;

        case attack:
            if (time >= attackMs.load())
            {
                // The overshoot moves into the decay: with a 100 ms attack, a time of 105 starts
                // the decay at 5 ms. One call ends at most one phase; if the rest is longer than
                // the whole decay, getEnvelopeAtTime clamps it to the curve's end.
                time -= attackMs.load();
                if (decaySustainEnabled.load())
                {
                    phase = decay;
                    next = sustainNow + (1.0f - sustainNow) * getEnvelopeAtTime (decay, time);
                }
                else
                {
                    phase = idle;
                    next = 0.0f;
                }
            }
            else
            {
                next = getEnvelopeAtTime (attack, time);
            }
            break;

        case decay:
            // Past its length the curve stays at its end, so one block returns the sustain level
            // while still in decay. The next block finds the value within 0.001 of it and enters
            // sustain.
            if (time >= decayMs.load() && (double) (value.load() - sustainNow) <= 0.001)
            {
                time = 0.0f;
                phase = sustain;
                next = sustainNow;
            }
            else
            {
                next = sustainNow + (1.0f - sustainNow) * getEnvelopeAtTime (decay, time);
            }
            break;

        case sustain:
            next = sustainNow;
            break;

        case release:
            // The release curve falls from 1, not from the sustain level. Released at 0.25 on a
            // straight slope, it is entered at about three quarters and takes only the last
            // quarter of its length.
            if (time >= releaseMs.load())
            {
                phase = idle;
                gate = false;
                time = 0.0f;
                next = 0.0f;
            }
            else
            {
                next = getEnvelopeAtTime (release, time);
            }
            break;

        default:
            break;
    }

    phaseTimeMs = time;
    value = next;
    return next;
}

float ADSR_Generator::calculatePhaseTimeFromEnv() const noexcept
{
    const auto current = phase.load();
    const float level = value.load();

    if (current == attack)
    {
        const float length = attackMs.load();
        // The curve at time 0 is not above 0, so without this an attack from silence would begin
        // one hundredth in.
        if (level == 0.0f)
            return 0.0f;
        if (level == 1.0f)
            return length;
        // Takes the first of 101 points that lies past the level. At 0.5 on a straight 200 ms
        // attack, 100 ms gives exactly 0.5 and does not count, so the result is 102 ms.
        for (int i = 0; i <= 100; ++i)
        {
            const float t = (float) i * length / 100.0f;
            if (getEnvelopeAtTime (attack, t) > level)
                return t;
        }
        return length;
    }

    if (current == release)
    {
        const float length = releaseMs.load();
        if (level == 0.0f)
            return length;
        for (int i = 0; i <= 100; ++i)
        {
            const float t = (float) i * length / 100.0f;
            if (getEnvelopeAtTime (release, t) < level)
                return t;
        }
        return length;
    }

    return 0.0f;
}

float ADSR_Generator::processInputLevel (float level, int numSamples) noexcept
{
    inputLevel = level;

    const auto current = phase.load();
    // The attack is left out because it starts at 0; any other running phase that has come down to
    // 0 is over.
    if (current != idle && current != attack && value.load() <= 0.0f)
    {
        gate = false;
        phase = idle;
    }

    const auto now = phase.load();
    // Release is left out, or each further quiet block would look up its time again instead of
    // letting it run on.
    const bool holding = now == attack || now == decay || now == sustain;

    if (level > triggerLevel.load() && (now == idle || now == release || ! gate.load()))
    {
        phase = attack;
        gate = true;
        phaseTimeMs = calculatePhaseTimeFromEnv();
    }
    else if (gate.load() && level < triggerLevel.load() && holding)
    {
        phase = release;
        phaseTimeMs = calculatePhaseTimeFromEnv();
    }

    return getValueAfter (numSamples);
}

void ADSR_Generator::trigger() noexcept
{
    // Cleared first, because the phase time below is looked up from this value and must come out
    // as 0.
    value = 0.0f;
    phase = attack;
    gate = true;
    phaseTimeMs = calculatePhaseTimeFromEnv();
}

void ADSR_Generator::releaseFromCurrentLevel() noexcept
{
    // The gate is left as it is; it closes once the release has run out.
    phase = release;
    phaseTimeMs = calculatePhaseTimeFromEnv();
}

void ADSR_Generator::resetEnvelope() noexcept
{
    phase = idle;
    gate = false;
    value = 0.0f;
}

float ADSR_Generator::deriveLengthMs (const juce::String& units, float value,
                                      const juce::AudioPlayHead::PositionInfo& transport, float previousMs) noexcept
{
    // Two bars of 4/4 at 120 bpm give 2 * 4 * 60 / 120 * 1000 = 4000 ms; four bars at 60 bpm give
    // 16000, cut to 10000.
    double length = previousMs;
    if (units == "ms")
        length = value;
    else if (units == "meas")
        length = (double) value * BarPosition::quartersPerBar (transport) * 60.0 / BarPosition::tempo (transport) * 1000.0;

    // An infinite or NaN length falls back to the previous one; the clamp alone would turn
    // infinity into 10000.
    return (float) juce::jlimit (0.1, 10000.0, std::isfinite (length) ? length : (double) previousMs);
}

float ADSR_Generator::deriveSustainLevel (const juce::String& units, float value) noexcept
{
    // -12 dB gives about 0.25 and 66 % gives 0.66; with other units the value is taken as the
    // level itself. The parameter's lowest -80 dB still gives 0.0001, not 0.
    float level = value;
    if (units == "dB")
        level = juce::Decibels::decibelsToGain (value);
    else if (units == "%")
        level = value / 100.0f;
    return juce::jlimit (0.0f, 1.0f, level);
}
