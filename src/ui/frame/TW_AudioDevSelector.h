#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

/** JUCE's device selector with up to 16 inputs and outputs, MIDI in and out, stereo pairs and
    the advanced options shown; it hands its own colours down two levels of children.
    Message thread only. */
class TW_AudioDevSelector : public juce::AudioDeviceSelectorComponent
{
public:
    explicit TW_AudioDevSelector (juce::AudioDeviceManager& manager);
    ~TW_AudioDevSelector() override;

    void colourChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TW_AudioDevSelector)
};
