#include "ui/frame/AP_Layout.h"
#include "framework/InternalPlugin.h"

AP_Layout::AP_Layout (juce::Component* c, InternalPlugin* processor)
    : plugin (processor),
      content (c),
      beatControl (processor != nullptr ? &processor->placeholderBeatParam : nullptr),
      switchControl (processor != nullptr ? &processor->placeholderSwitchParam : nullptr)
{
    addAndMakeVisible (beatControl);
    addAndMakeVisible (switchControl);
    if (content != nullptr)
        addAndMakeVisible (*content);
}

AP_Layout::~AP_Layout() = default;

void AP_Layout::paint (juce::Graphics& g)
{
    g.fillAll (findColour (10000));
}

void AP_Layout::resized()
{
    auto area = getLocalBounds();
    auto header = area.removeFromTop (headerHeight);
    switchControl.setBounds (header.removeFromRight (headerHeight).reduced (4));
    beatControl.setBounds (header.removeFromRight (headerHeight).reduced (4));
    if (content != nullptr)
        content->setBounds (area);
}
