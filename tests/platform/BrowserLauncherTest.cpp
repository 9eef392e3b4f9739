/*
 * Feeds sample addresses to getBrowserLaunchArguments and checks that http and https ones, in
 * capitals too, give exactly two arguments, xdg-open and the address, while the refused ones give
 * an empty list. A second test checks that openInDefaultBrowser returns false for a file address.
 */
#include "platform/BrowserLauncher.h"
#include <gtest/gtest.h>

TEST (BrowserLauncher, OnlyWebAddressesReachXdgOpenAsOneArgument)
{
    struct Case { const char* address; bool opened; };
    const Case cases[] = {
        { "https://www.example.com/products/", true },
        { "http://example.com/a?b=c&d=e", true },
        { "HTTPS://example.com/", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "ftp://example.com/", false },
        { "https://", false },
        { "", false },
        { "https://example.com/a b", false },
        { "https://example.com/$(reboot)\n", false },
    };

    for (const auto& c : cases)
    {
        const auto arguments = getBrowserLaunchArguments (juce::URL (c.address));
        if (c.opened)
        {
            ASSERT_EQ (arguments.size(), 2) << c.address;
            EXPECT_EQ (arguments[0], "xdg-open");
            // The expected text is also built by juce::URL, so the comparison holds whatever
            // escaping toString (true) applies to the address.
            EXPECT_EQ (arguments[1], juce::URL (c.address).toString (true)) << c.address;
        }
        else
        {
            EXPECT_TRUE (arguments.isEmpty()) << c.address;
        }
    }

    // Shell text stays inside the one argument: nothing interprets it.
    const auto arguments = getBrowserLaunchArguments (juce::URL ("https://example.com/;rm${IFS}-rf'&&'x"));
    ASSERT_EQ (arguments.size(), 2);
    EXPECT_TRUE (arguments[1].startsWith ("https://example.com/;rm"));
}

TEST (BrowserLauncher, RefusedAddressStartsNothing)
{
    EXPECT_FALSE (openInDefaultBrowser (juce::URL ("file:///etc/passwd")));
}
