#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LibraryManager;

/** The floating "Scan for Audio" window around a ScanForAudioUI. Made with new by the load menu,
    which keeps no pointer: it deletes itself when closed, or when its library goes. Message thread only. */
class ScanForAudioWindow : public juce::DocumentWindow
{
public:
    /** Builds the window with its content for the library and shows it, centred and on top. */
    explicit ScanForAudioWindow (LibraryManager* library);
    ~ScanForAudioWindow() override;

    /** Deletes the window and its content; the folder edits not scanned are dropped. */
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanForAudioWindow)
};
