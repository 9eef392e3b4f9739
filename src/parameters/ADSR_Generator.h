#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

#include "parameters/ParameterAutomator.h"

/** An attack, decay, sustain and release envelope.

    As a modulator its gate is the level of the audio it is given; loop players and effects own
    one and drive it themselves: they set the phase, ask for the phase time that continues the
    curve from the current level, and advance it block by block. */
class ADSR_Generator : public AutoMod,
                       private juce::ChangeListener,
                       public juce::ChangeBroadcaster
{
public:
    enum EnvPhase : int32_t
    {
        idle = 0,
        attack,
        decay,
        sustain,
        release
    };

    ADSR_Generator();
    ~ADSR_Generator() override;

    /** As a modulator: the block's RMS level opens and closes the gate; the output is the level. */
    void processAutomation (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Restores the parameters and "triggerLevel", then the derived lengths. */
    void loadScene (juce::ValueTree tree) override;

    /** Writes the parameters and "triggerLevel". */
    void saveScene (juce::ValueTree tree) override;

    /** Derives the three lengths and the sustain level from the parameters again. */
    void refreshAllParams();

    /** An owner's preparation: a rate of at least 1 Hz, truncated to whole Hz, becomes the
        envelope's and the lengths are derived again; a lower rate keeps the previous one.
        Message thread. */
    void prepareForRate (double newSampleRate);

    /** The shape of one phase at a time in ms: attack rises 0..1, decay and release fall 1..0,
        sustain is the sustain level. Changes nothing. */
    float getEnvelopeAtTime (EnvPhase phaseToRead, float timeMs) const noexcept;

    /** Advances the envelope by a block and returns its new level. */
    float getValueAfter (int numSamples) noexcept;

    /** The time in the current phase at which its curve passes the current level, so that a phase
        just entered goes on without a jump. Changes nothing. */
    float calculatePhaseTimeFromEnv() const noexcept;

    /** The modulator's gate: opens, closes or leaves the envelope by a block's input level, then
        advances it by the block. Returns the new level. */
    float processInputLevel (float level, int numSamples) noexcept;

    /** A phase length in ms from a time parameter's value and shown units ("ms" or "meas", bars
        at the shared transport's tempo), clamped to 0.1..10000; other units keep the previous length. */
    static float deriveLengthMs (const juce::String& units, float value,
                                 const juce::AudioPlayHead::PositionInfo& transport, float previousMs) noexcept;

    /** A sustain level 0..1 from the sustain parameter's value and units ("dB" or "%"). */
    static float deriveSustainLevel (const juce::String& units, float value) noexcept;

    /** Owner's trigger: restarts the attack from silence. */
    void trigger() noexcept;

    /** Owner's release: enters the release from the current level. */
    void releaseFromCurrentLevel() noexcept;

    /** Owner's reset: idle, gate closed, level 0. */
    void resetEnvelope() noexcept;

    // Derived lengths (ms), clamped to 0.1..10000, and the sustain level (0..1).
    std::atomic<float> attackMs { 1000.0f }, decayMs { 1000.0f }, releaseMs { 1000.0f };
    std::atomic<float> sustainLevel { 0.1f };

    std::atomic<float> inputLevel { 0.0f };   // RMS of the last measured block
    std::atomic<float> triggerLevel { 0.5f }; // gate threshold, linear

    // Envelope state: written by the thread that drives the envelope, read by its views.
    std::atomic<EnvPhase> phase { idle };
    std::atomic<float> value { 0.0f };
    std::atomic<float> phaseTimeMs { 0.0f };
    std::atomic<float> sampleRate { 44100.0f };
    std::atomic<bool> gate { false };
    std::atomic<bool> decaySustainEnabled { true };

    MidiParam attackParam { "Attack", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam decayParam { "Decay", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam sustainParam { "Sustain", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam releaseParam { "Release", juce::NormalisableRange<float> (0.0f, 1.0f) };
    // Slopes read normalised: 0 is -100 %, 0.5 is 0 % (straight), 1 is +100 %.
    MidiParam attackSlopeParam { "Attack Slope", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam decaySlopeParam { "Decay Slope", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam releaseSlopeParam { "Release Slope", juce::NormalisableRange<float> (0.0f, 1.0f) };

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void refreshLength (MidiParam& param, std::atomic<float>& lengthMs);
    void refreshSustain();
    float getPhaseLength (EnvPhase phaseToRead) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ADSR_Generator)
};
