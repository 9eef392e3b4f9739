#pragma once

#include "parameters/ParameterAutomator.h"
#include "parameters/StepCurve.h"

/** The step sequencer: a repeating sequence of 4 to 64 steps, drawn in its editor or recorded from
    the moves of a parameter. Once per block it outputs the curve's value at its position in the
    sequence, which its play head gives. */
class SeqAutomator : public AutoMod,
                     private juce::ChangeListener
{
public:
    SeqAutomator();
    ~SeqAutomator() override;

    /** Outputs the curve at the sequence position; records the target's moves while recording. */
    void processAutomation (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Restores the parameters and the curve ("autoData"). */
    void loadScene (juce::ValueTree tree) override;

    /** Writes the parameters and the curve ("autoData", 128 values). */
    void saveScene (juce::ValueTree tree) override;

    /** Refills the points between step starts. */
    void rebuildAutomation();

    /** Writes a step level at a position 0..1 (joined to the last write while drawing). */
    void setAutomationData (float position, float value);

    /** The curve's value at a position (wrapped into the sequence), -1..1. */
    float getAutoVal (double position) const;

    /** Where a transport position falls in the sequence, always in [0, 1). */
    double getSequencePosition (const juce::AudioPlayHead::PositionInfo& position) const;

    /** The shape settings as the parameters give them now. */
    StepCurve::Settings getCurveSettings() const;

    /** Starts recording a parameter's moves as offsets from its present value. */
    void startRecording (MidiParam* parameter);

    /** Stops recording; the sequence is kept as recorded. */
    void stopRecording();

    std::atomic<bool> recording { false };
    std::atomic<bool> recorded { false };
    std::atomic<bool> drawing { false };
    StepCurve curve;
    std::atomic<MidiParam*> target { nullptr };
    std::atomic<float> baseline { -1.0f };

    MidiParam steps { "Steps", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam shape { "Shape", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam skew { "Skew", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam dest { "Dest", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam amount { "Amt", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam length { "Len", juce::NormalisableRange<float> (0.0f, 1.0f) };

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void record (double position, bool playing);

    float lastCurveValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeqAutomator)
};
