#include "platform/BrowserLauncher.h"
#include <thread>

namespace
{
BrowserProcessStarter& starterForTests()
{
    static BrowserProcessStarter starter;
    return starter;
}
}   // namespace

void setBrowserProcessStarterForTests (BrowserProcessStarter starter)
{
    starterForTests() = std::move (starter);
}

juce::StringArray getBrowserLaunchArguments (const juce::URL& address)
{
    const auto text = address.toString (true);
    const auto scheme = address.getScheme().toLowerCase();

    if ((scheme != "http" && scheme != "https") || address.getDomain().isEmpty())
        return {};

    // One argument, so blanks or control characters could only ever reach xdg-open
    // as part of the address; refusing them keeps odd text out of the browser too.
    for (auto c : text)
        if (juce::CharacterFunctions::isWhitespace (c) || c < 0x20 || c == 0x7f)
            return {};

    return { "xdg-open", text };
}

bool openInDefaultBrowser (const juce::URL& address)
{
    const auto arguments = getBrowserLaunchArguments (address);
    if (arguments.isEmpty())
        return false;

    if (auto& starter = starterForTests())
        return starter (arguments);

    auto process = std::make_shared<juce::ChildProcess>();
    if (! process->start (arguments, 0))
        return false;

    // xdg-open hands the address to the browser and ends at once; waiting for it
    // away from the caller's thread reaps it without holding anyone up. Not juce::Thread::launch:
    // in JUCE 7.0.5 a launched function that ends at once deletes its thread while startThread
    // still holds that thread's lock, as a failing xdg-open would.
    std::thread ([process] { process->waitForProcessToFinish (30000); }).detach();
    return true;
}
