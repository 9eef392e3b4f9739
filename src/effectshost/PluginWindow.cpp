#include "effectshost/PluginWindow.h"

juce::Array<PluginWindow*> activePluginWindows;

PluginWindow::PluginWindow (const juce::String& title, juce::AudioProcessor* shownProcessor)
    : DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::closeButton, false),
      processor (shownProcessor)
{
    activePluginWindows.add (this);
}

PluginWindow::~PluginWindow()
{
    clearContentComponent();
    activePluginWindows.removeFirstMatchingValue (this);
}

void PluginWindow::closeButtonPressed()
{
    delete this;
}

void PluginWindow::closeWindowsFor (juce::AudioProcessor* shownProcessor)
{
    for (int i = activePluginWindows.size(); --i >= 0;)
        if (auto* w = activePluginWindows[i]; w != nullptr && w->processor == shownProcessor)
            delete w;
}

void PluginWindow::closeAll()
{
    // Each deletion shrinks the list, so it is read afresh every time.
    while (! activePluginWindows.isEmpty())
        delete activePluginWindows.getLast();
}

PluginWindow* PluginWindow::getWindowFor (juce::AudioPluginInstance* instance, bool)
{
    if (instance == nullptr)
        return nullptr;

    PluginWindow* window = nullptr;
    for (auto* w : activePluginWindows)
        if (w->processor == instance)
            window = w;

    if (window == nullptr)
    {
        auto* editor = instance->createEditorIfNeeded();
        if (editor == nullptr)
            return nullptr;

        window = new PluginWindow (instance->getName(), instance);
        window->setContentOwned (editor, true);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->addToDesktop();
        window->setVisible (true);
    }

    window->toFront (true);
    return window;
}
