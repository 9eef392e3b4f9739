/*
 * Wraps JUCE's device selector in a padded panel, pushes its colours down to the nested controls,
 * and forwards device changes when the shared state is not already listening.
 */
#include "ui/frame/AudioSettingsLayout.h"

// Zero minimum channels allows running without inputs or outputs.
TW_AudioDevSelector::TW_AudioDevSelector (juce::AudioDeviceManager& manager)
    : juce::AudioDeviceSelectorComponent (manager, 0, 16, 0, 16, true, true, true, false)
{
}

TW_AudioDevSelector::~TW_AudioDevSelector() = default;

void TW_AudioDevSelector::colourChanged()
{
    // Explicit colours are not inherited by child components, so they are copied two levels down.
    for (auto* child : getChildren())
    {
        copyAllExplicitColoursTo (*child);
        child->setColour (juce::Slider::thumbColourId, juce::Colours::green);
        for (auto* grandChild : child->getChildren())
        {
            copyAllExplicitColoursTo (*grandChild);
            grandChild->setColour (juce::Slider::thumbColourId, juce::Colours::green);
        }
    }
}

AudioSettingsLayout::AudioSettingsLayout (juce::AudioDeviceManager& manager)
    : selector (std::make_unique<TW_AudioDevSelector> (manager)), deviceManager (&manager)
{
    addAndMakeVisible (*selector);
    setRepaintsOnMouseActivity (true);
    setSize (400, 500);
    setOpaque (false);
    // The shared state already listens to its own manager; registering here too would handle each
    // change twice.
    if (deviceManager != sharedData->deviceManager.get())
        deviceManager->addChangeListener (this);
}

AudioSettingsLayout::~AudioSettingsLayout()
{
    // Harmless when the constructor did not register, since JUCE ignores unknown listeners.
    deviceManager->removeChangeListener (this);
}

void AudioSettingsLayout::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sharedData->followAudioDevice (*deviceManager);
}

void AudioSettingsLayout::resized()
{
    selector->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    selector->sendLookAndFeelChange();
    selector->setBounds (10, 10, getWidth() - 20, getHeight() - 20);
}
