#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** Runs a component's set-up while the calling thread holds the message-manager lock. When the
    lock cannot be gained (the calling thread was asked to exit while waiting for it), the set-up
    is posted to the message thread instead and runs there while the component still exists.
    Any thread. */
void runLockedOrPosted (juce::Component& owner, std::function<void()> setUp);
