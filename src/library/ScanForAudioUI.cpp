#include "library/ScanForAudioUI.h"
#include "library/LibraryManager.h"

ScanForAudioUI::ScanForAudioUI (LibraryManager& lib)
    : library (lib)
{
    folderList.setPath (library.foldersToScan);
    folderList.setColour (juce::TextEditor::highlightColourId, findColour (10001));
    addAndMakeVisible (folderList);
    addAndMakeVisible (scanButton);
    setSize (350, 420);
}

ScanForAudioUI::~ScanForAudioUI()
{
    // What the user edited becomes the library's list.
    library.foldersToScan = folderList.getPath();
}

void ScanForAudioUI::resized()
{
    folderList.setBounds (0, 0, getWidth(), getHeight() - 30);
    scanButton.setBounds (getWidth() - 80, getHeight() - 26, 76, 22);
}

ScanForAudioWindow::ScanForAudioWindow (LibraryManager& library)
    : juce::DocumentWindow ("Scan for Audio",
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::closeButton)
{
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, true);
    setTitleBarHeight (20);
    setContentOwned (new ScanForAudioUI (library), true);
    setBackgroundColour (findColour (10000));
    setColour (juce::DocumentWindow::textColourId, findColour (10005));
    centreWithSize (getWidth() + 20, getHeight() + 20);
    setAlwaysOnTop (true);
    setVisible (true);
}

void ScanForAudioWindow::closeButtonPressed()
{
    delete this;
}
