#pragma once

#include "ui/style/MessageWindows.h"

namespace testing_helpers
{
/** Collects what the message thread presents as message windows, for the length of one test. */
struct PresentedNotices
{
    PresentedNotices()
    {
        MessageWindows::setPresenter ([this] (const juce::String& text) { shown.add (text); });
    }
    ~PresentedNotices() { MessageWindows::setPresenter (nullptr); }
    juce::StringArray shown;
};
}   // namespace testing_helpers
