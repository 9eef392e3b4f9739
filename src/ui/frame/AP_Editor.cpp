#include "ui/frame/AP_Editor.h"
#include "framework/InternalPlugin.h"

AP_Editor::AP_Editor (juce::Component* content, juce::AudioPluginInstance* owner)
    : AudioProcessorEditor (owner),
      layout (content, dynamic_cast<InternalPlugin*> (owner))
{
    addAndMakeVisible (layout);
    const auto contentBounds = content != nullptr ? content->getBounds() : juce::Rectangle<int>();
    setSize (juce::jmax (400, contentBounds.getWidth()),
             AP_Layout::headerHeight + juce::jmax (300, contentBounds.getHeight()));
}

AP_Editor::~AP_Editor() = default;

void AP_Editor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void AP_Editor::resized()
{
    layout.setBounds (getLocalBounds());
}
