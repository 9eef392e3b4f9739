#pragma once

#include "parameters/EnvelopeFollower.h"
#include "parameters/ParameterAutomator.h"

/** The envelope-follower modulator: outputs the level of the audio it is given, 0..1, smoothed
    with attack and release times and curves and held at its peak for the "Hold" time. */
class EnvFollAutomator : public AutoMod,
                         private juce::ChangeListener
{
public:
    EnvFollAutomator();
    ~EnvFollAutomator() override;

    /** Follows the block's level; stands still while its play head is stopped. */
    void processAutomation (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Restores the parameters and the input range ("envRange_min", "envRange_max"). */
    void loadScene (juce::ValueTree tree) override;

    /** Writes the parameters and the input range. */
    void saveScene (juce::ValueTree tree) override;

    /** Sizes the hold window from "Hold" at the shared sample rate (never below one sample). */
    void refreshSmoothWindow();

    EnvelopeFollower follower;

    MidiParam attack { "Attack", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam release { "Release", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam attackSlope { "Attack Slope", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam releaseSlope { "Release Slope", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam hold { "Hold", juce::NormalisableRange<float> (0.0f, 1.0f) };

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    std::atomic<double> holdSizedForRate { 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvFollAutomator)
};
