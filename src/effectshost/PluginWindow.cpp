/*
 * Keeps a global list that the constructor and destructor maintain, and finds or closes plug-in
 * windows by searching it. The windows are heap objects that nobody here holds on to: each lives
 * until it is deleted by its close button or by one of the closing functions.
 */
#include "effectshost/PluginWindow.h"

juce::Array<PluginWindow*> activePluginWindows;

PluginWindow::PluginWindow (const juce::String& title, juce::AudioProcessor* shownProcessor)
    : DocumentWindow (title, juce::Colours::black, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false),
      processor (shownProcessor)
{
    activePluginWindows.add (this);
}

PluginWindow::~PluginWindow()
{
    // Deletes the owned editor while its processor still exists, which is why windows must go
    // before their instance.
    clearContentComponent();
    activePluginWindows.removeFirstMatchingValue (this);
}

void PluginWindow::closeButtonPressed()
{
    // No member may be touched after this.
    delete this;
}

void PluginWindow::closeWindowsFor (juce::AudioProcessor* shownProcessor)
{
    // Each delete removes an entry, so counting down is needed: deleting index 1 of 3 moves only
    // index 2, already checked.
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

    for (int i = activePluginWindows.size(); --i >= 0;)
        if (auto* w = activePluginWindows[i]; w->processor == instance && ! w->isGeneric)
        {
            w->toFront (true);
            return w;
        }

    // Also falls back to the generic editor when the instance claims an editor but returns none.
    juce::AudioProcessorEditor* editor = instance->hasEditor() ? instance->createEditorIfNeeded() : nullptr;
    if (editor == nullptr)
        editor = new juce::GenericAudioProcessorEditor (*instance);
    editor->setName (instance->getName());

    auto* window = new PluginWindow (editor->getName(), instance);
    window->setTitleBarHeight (15);
    window->setContentOwned (editor, true);
    window->addToDesktop();
    window->setVisible (true);
    window->setAlwaysOnTop (true);
    window->setBroughtToFrontOnMouseClick (true);
    window->centreWithSize (editor->getWidth() + 10, editor->getHeight() + 10);
    window->toFront (true);
    return window;
}
