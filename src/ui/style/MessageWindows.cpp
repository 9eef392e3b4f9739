#include "ui/style/MessageWindows.h"

namespace
{
MessageWindows::Presenter& presenterSlot()
{
    static MessageWindows::Presenter presenter;
    return presenter;
}
} // namespace

void MessageWindows::setPresenter (Presenter presenter)
{
    JUCE_ASSERT_MESSAGE_THREAD
    presenterSlot() = std::move (presenter);
}

void MessageWindows::show (const juce::String& text)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr)
        return;

    if (! mm->isThisTheMessageThread())
    {
        juce::MessageManager::callAsync ([text] { show (text); });
        return;
    }

    if (auto& presenter = presenterSlot())
        presenter (text);
    else
        DBG ("Message window: " << text);
}
