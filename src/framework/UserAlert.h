#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** What the user must be told when something of theirs cannot load: an asynchronous native
    alert box with the warning icon, the title "Error" and one OK button. */
namespace UserAlert
{
/** Shows the text; from another thread it is posted to the message thread. Any thread. */
void warn (const juce::String& text);

/** Receives the texts in place of the box when set (tests watch the alerts with it). Set and
    called on the message thread. */
extern std::function<void (const juce::String&)> observer;
}   // namespace UserAlert
