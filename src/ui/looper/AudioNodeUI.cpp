#include "ui/looper/AudioNodeUI.h"
#include "framework/AudioNode.h"

AudioNodeUI::AudioNodeUI (AudioNode* n, juce::String name) : node (n), pan (&n->pan), mute (&n->mute)
{
    setName (name);
    meter = std::make_unique<AudioLevelIndicator> (n, juce::String());
    addAndMakeVisible (*meter);
    addAndMakeVisible (pan);
    addAndMakeVisible (mute);
    setSize (100, 100);
}

AudioNodeUI::~AudioNodeUI() = default;

void AudioNodeUI::resized()
{
    const int w = getWidth(), h = getHeight();
    meter->setBounds (0, 0, w / 2, h);
    pan.setBounds (w / 2, 0, w / 2, h / 2);
    mute.setBounds (w / 2, h / 2, w / 2, juce::jmin (20, h / 2));
}

juce::String AudioNodeUI::getTooltip()
{
    return "Mixing Control\nThe typical mixing controls for an audio node, see the mixer for more";
}
