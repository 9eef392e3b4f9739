#include "ui/modulation/ModToolbar.h"
#include "framework/InternalPlugin.h"
#include "ui/frame/AP_Layout.h"

ModToolbar::ModToolbar (InternalPlugin* p) : processor (p)
{
    recordButton.setClickingTogglesState (true);
    recordButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::red);
    recordButton.setAlwaysOnTop (true);
    recordButton.onClick = [this] {
        if (auto* plugin = processor.get())
            plugin->recordingAutomation = recordButton.getToggleState();
    };
    addAndMakeVisible (recordButton);

    modsButton.onClick = [this] {
        if (auto* header = findParentComponentOfClass<AP_Layout>())
            header->showAutomation (nullptr, -1);
    };
    addAndMakeVisible (modsButton);

    setSize (430, 210);
    if (p != nullptr)
    {
        p->modsChanged.addChangeListener (this);
        p->addChangeListener (this);
    }
    startTimer (100);
    refreshUI();
}

ModToolbar::~ModToolbar()
{
    if (auto* p = processor.get())
    {
        p->modsChanged.removeChangeListener (this);
        p->removeChangeListener (this);
    }
}

void ModToolbar::timerCallback() { refreshUI(); }

void ModToolbar::refreshUI()
{
    if (auto* p = processor.get())
        recordButton.setToggleState (p->recordingAutomation.load(), juce::dontSendNotification);
}

void ModToolbar::resized()
{
    recordButton.setBounds (4, 4, 40, juce::jmax (0, getHeight() - 8));
    modsButton.setBounds (48, 4, 50, juce::jmax (0, getHeight() - 8));
}

void ModToolbar::paint (juce::Graphics& g)
{
    g.setColour (findColour (10001));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}
