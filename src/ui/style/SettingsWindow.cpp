#include "ui/style/SettingsWindow.h"

juce::Array<SettingsWindow*> activeSettingsWindows;

SettingsWindow::SettingsWindow (const juce::String& title)
    : DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton, false)
{
    activeSettingsWindows.add (this);
}

SettingsWindow::~SettingsWindow()
{
    activeSettingsWindows.removeFirstMatchingValue (this);
}

void SettingsWindow::closeButtonPressed()
{
    delete this;
}
