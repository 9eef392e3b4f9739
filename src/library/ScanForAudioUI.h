#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LibraryManager;

/** The scan window's content: the folders to scan, and "Scan", which rebuilds the library's
    samples and tracks from them. Darkened with "scanning" while the library's scanner runs.
    Holds the library weakly and closes its window when the library goes. Message thread only. */
class ScanForAudioUI : public juce::Component,
                       public juce::Button::Listener,
                       public juce::Timer
{
public:
    explicit ScanForAudioUI (LibraryManager* library);
    ~ScanForAudioUI() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    /** "Scan": stores the folders, stops a running scan, empties the samples and tracks and
        scans the folders again. */
    void buttonClicked (juce::Button*) override;
    /** Repaints while the overlay may change; closes the window once the library has gone. */
    void timerCallback() override;

    juce::WeakReference<LibraryManager> library;
    juce::FileSearchPathListComponent pathList;
    juce::TextButton scanButton;

private:
    bool isScanning() const;
    bool overlayPainted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScanForAudioUI)
};
