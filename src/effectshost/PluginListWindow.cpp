/*
 * Wraps juce's plug-in list component in a window coloured from the current look and feel. The
 * constructor fills and styles it off the desktop, and showOnDesktop then makes it visible. The
 * close button destroys it, so it must be created with new and have no other owner.
 */
#include "effectshost/PluginListWindow.h"
#include "framework/globals.h"
#include "ui/style/StyleSheet.h"

namespace
{
// findColour asserts on an id the look and feel never registered, so such ids take the fallback.
juce::Colour paletteColour (const juce::LookAndFeel& lookAndFeel, int colourId, juce::Colour fallback)
{
    return lookAndFeel.isColourSpecified (colourId) ? lookAndFeel.findColour (colourId) : fallback;
}
} // namespace

PluginListWindow::PluginListWindow()
    : DocumentWindow ("Available Plugins",
                      juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                      juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                      false)
{
    // No properties file: scan settings are not kept between openings.
    setContentOwned (new juce::PluginListComponent (sharedData->pluginFormats(), sharedData->knownPluginList,
                                                    getCrashGuardFile(), nullptr, true),
                     true);

    setTitleBarHeight (20);
    // Replaces the button pair passed to the base class: close alone remains, on the left.
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, true);
    setResizable (false, false);

    auto& palette = getLookAndFeel();
    setBackgroundColour (paletteColour (palette, StyleSheet::backgroundColourId, getBackgroundColour()));
    setColour (juce::DocumentWindow::textColourId,
               paletteColour (palette, StyleSheet::accentColourId, findColour (juce::DocumentWindow::textColourId)));
}

PluginListWindow::~PluginListWindow()
{
    // The list component listens to the shared list, so it goes while the share is still held.
    clearContentComponent();
}

void PluginListWindow::showOnDesktop()
{
    addToDesktop();
    setVisible (true);
    setAlwaysOnTop (true);
    // The current size is the base: 400 by 300 becomes 420 by 320, and a second call would add 20
    // more.
    centreWithSize (getWidth() + 20, getHeight() + 20);
}

void PluginListWindow::closeButtonPressed()
{
    delete this;
}

juce::File PluginListWindow::getCrashGuardFile()
{
    return settingsDir.getChildFile ("RecentlyCrashedPluginsList");
}
