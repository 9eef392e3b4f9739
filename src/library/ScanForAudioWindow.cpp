/*
 * Wraps a ScanForAudioUI in a fixed-size floating window that owns its content and frees itself
 * when closed.
 */
#include "library/ScanForAudioWindow.h"
#include "library/ScanForAudioUI.h"

ScanForAudioWindow::ScanForAudioWindow (LibraryManager* library)
    : juce::DocumentWindow ("Scan for Audio",
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::closeButton, true)
{
    // The window takes ownership and, through the true, sizes itself to the content's 350 x 420.
    setContentOwned (new ScanForAudioUI (library), true);
    setUsingNativeTitleBar (false);
    setResizable (false, false);
    setVisible (true);
    setAlwaysOnTop (true);
    centreWithSize (getWidth() + 20, getHeight() + 20);
    setTitleBarHeight (20);
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, true);
    setBackgroundColour (findColour (10000));
    setColour (juce::DocumentWindow::textColourId, findColour (10005));
}

ScanForAudioWindow::~ScanForAudioWindow() { clearContentComponent(); }

// Needs an object made with new; no member may be touched after this.
void ScanForAudioWindow::closeButtonPressed() { delete this; }
