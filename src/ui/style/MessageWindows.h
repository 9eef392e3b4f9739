#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** Where code outside the interface asks for a short-lived message window ("Mapped ...").

    The look and feel installs the presenter that builds the real window; until one is
    installed the text only goes to the log. Showing happens on the message thread: a call
    from another thread is posted there, so callers never take the message-manager lock.
*/
class MessageWindows
{
public:
    using Presenter = std::function<void (const juce::String&)>;

    /** Installs the function that puts a message window on screen (null: log only). */
    static void setPresenter (Presenter presenter);

    /** Shows a message window with the text; posted to the message thread when called elsewhere. */
    static void show (const juce::String& text);
};
