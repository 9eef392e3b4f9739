#pragma once

#include "parameters/ParameterAutomator.h"
#include "parameters/WaveGenerator.h"

#include <memory>

/** The LFO modulator. Its phase follows the song position, so an LFO on the host's transport lands
    on the same value at the same bar every time; its rate is free (Hz) or a number of bars per
    cycle ("meas"). The wave generator gives it only its shape. */
class WaveGenAutomator : public AutoMod,
                         private juce::ChangeListener
{
public:
    WaveGenAutomator();
    ~WaveGenAutomator() override;

    /** Output = (wave at the song's phase + offset) x 0.5 x volume. */
    void processAutomation (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Restores the parameters, then the generator's keys (from a "WaveGenProcessor" child when present). */
    void loadScene (juce::ValueTree tree) override;

    /** Writes the parameters and the generator's keys. */
    void saveScene (juce::ValueTree tree) override;

    /** Sets the generator's per-sample phase steps from "Freq"; nothing while the rate is unknown. */
    void calculateAngleDelta();

    /** The LFO rate in Hz for a "Freq" value: bars per cycle at the transport's tempo when
        tempoSynced, else the value itself; never slower than 1/256 Hz in bars. */
    static float rateInHz (float value, bool tempoSynced, const juce::AudioPlayHead::PositionInfo& transport) noexcept;

    std::shared_ptr<WaveGenerator> generator { std::make_shared<WaveGenerator>() };

    MidiParam frequency { "Freq", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam amplitude { "Amp", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam offset { "Offset", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam phase { "Phase", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam skew { "Skew", juce::NormalisableRange<float> (0.0f, 1.0f) };

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    bool isTempoSynced() const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGenAutomator)
};
