#pragma once

#include "framework/MySharedData.h"
#include "ui/frame/TW_AudioDevSelector.h"

/** The "Audio & Midi" panel: the device selector in a plain holder with a 10 px margin. It
    edits a device manager it does not own, and holds the shared state so that the process's
    own manager outlives it. While it is open it passes the changes of a manager that the
    shared state does not own (the standalone app's) on to the shared state, which records
    them. Message thread only. */
class AudioSettingsLayout : public juce::Component,
                            private juce::ChangeListener
{
public:
    explicit AudioSettingsLayout (juce::AudioDeviceManager& manager);
    ~AudioSettingsLayout() override;

    void resized() override;

    std::unique_ptr<TW_AudioDevSelector> selector;
    juce::AudioDeviceManager* deviceManager;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettingsLayout)
};
