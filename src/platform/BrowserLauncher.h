#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// juce's own launcher goes through a shell on Linux, so an address could be read as
// shell text. Here the browser is started with an argument list, and only web
// addresses are let through.

/** The argument list that opens an address in the user's default browser: "xdg-open"
    and the address; empty unless it is an http or https address with a host. */
juce::StringArray getBrowserLaunchArguments (const juce::URL& address);

/** Opens an http or https address in the user's default browser without a shell;
    false when the address is refused or xdg-open could not be started. */
bool openInDefaultBrowser (const juce::URL& address);

/** What starts the browser's process from an argument list; true when it started. */
using BrowserProcessStarter = std::function<bool (const juce::StringArray& arguments)>;

/** Test-only: every later opening goes to `starter` instead of a real process; an empty
    function restores the real one. Message thread. */
void setBrowserProcessStarterForTests (BrowserProcessStarter starter);
