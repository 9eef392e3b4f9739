#pragma once

#include "parameters/ParameterAutomator.h"

/** The meta modulator: a knob whose position, -100..100 %, is the output (-1..+1). */
class MetaAutomator : public AutoMod
{
public:
    MetaAutomator();

    /** Output = "Meta" / 100. */
    void processAutomation (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Restores "Meta" with the scene. */
    void loadScene (juce::ValueTree tree) override;

    /** Stores "Meta" with the scene. */
    void saveScene (juce::ValueTree tree) override;

    MidiParam meta { "Meta", juce::NormalisableRange<float> (0.0f, 1.0f) };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MetaAutomator)
};
