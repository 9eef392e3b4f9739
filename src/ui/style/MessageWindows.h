#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** Where any code asks for a short-lived message window ("Mapped ...").

    The look and feel installs the presenter that builds the real window; until one is
    installed the text only goes to the log. Showing happens on the message thread. Any other
    thread, the audio thread included, drops its text into a fixed ring of slots that the
    message thread drains when it polls its deferred work: the caller never allocates, never
    takes a lock and never waits. A full ring drops the notice.
*/
class MessageWindows
{
public:
    using Presenter = std::function<void (const juce::String&)>;

    /** How many notices may wait for the message thread at once. */
    static constexpr int queueSlots = 16;
    /** The longest notice in UTF-8 bytes, its terminator included; longer ones are cut short. */
    static constexpr int maxTextBytes = 160;

    /** Installs the function that puts a message window on screen (null: log only).
        Message thread, or a thread holding its lock. */
    static void setPresenter (Presenter presenter);

    /** Shows a message window with the text. Any thread; off the message thread it neither
        allocates nor waits, and returns false when the ring was full and the notice dropped. */
    static bool show (const juce::String& text);
    /** The same for a plain UTF-8 text, which costs no juce::String on a real-time thread. */
    static bool show (const char* utf8Text) noexcept;

    /** Presents every notice waiting in the ring. Message thread; the deferred-work poll calls it. */
    static void deliverPending();
};

/** Shows a short notice in a message window. Any thread; see MessageWindows::show. */
void displayMessageWindow (const juce::String& text);
