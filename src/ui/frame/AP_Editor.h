#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "ui/frame/AP_Layout.h"

/** The editor of every processor: the frame around the component that the
    processor's createNativeUI made. The host owns it. */
class AP_Editor : public juce::AudioProcessorEditor
{
public:
    /** Builds the frame around the processor's component, taking ownership of it. */
    AP_Editor (juce::Component* content, juce::AudioPluginInstance* owner);
    ~AP_Editor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    AP_Layout layout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AP_Editor)
};
