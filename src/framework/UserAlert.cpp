#include "framework/UserAlert.h"

std::function<void (const juce::String&)> UserAlert::observer;

void UserAlert::warn (const juce::String& text)
{
    // Windows belong to the message thread; a load on its own thread only posts the alert.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([text] { warn (text); });
        return;
    }

    if (observer != nullptr)
    {
        observer (text);
        return;
    }
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error", text, nullptr);
}
