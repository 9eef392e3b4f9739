#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LibraryManager;

/** The panel that lists the library's folders to scan for audio, with a "Scan" button. The
    scan itself comes with the library's scanner; until then the button has nothing to start.
    Message thread only. */
class ScanForAudioUI : public juce::Component
{
public:
    /** A panel on the library (not owned), 350 x 420. */
    explicit ScanForAudioUI (LibraryManager& library);
    ~ScanForAudioUI() override;

    void resized() override;

    juce::FileSearchPathListComponent folderList;
    juce::TextButton scanButton { "Scan" };

private:
    LibraryManager& library;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanForAudioUI)
};

/** The "Scan for Audio" window around a ScanForAudioUI; its close button deletes it, and one
    still open at shutdown goes with the application. */
class ScanForAudioWindow : public juce::DocumentWindow,
                           private juce::DeletedAtShutdown
{
public:
    /** Shows itself centred and always on top; it deletes itself when closed. */
    explicit ScanForAudioWindow (LibraryManager& library);
    void closeButtonPressed() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanForAudioWindow)
};
