#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

class LibraryManager;

/** Walks folders on the "Audio Scanner" thread and files each audio file as a "Sample" (under
    60 s) or a "Track" in the library, one node per path, refreshed when met again.

    Files are opened without the library's lock; the lock is taken for one node at a time, so
    nobody waits for the disk. A start-up scan waits until the library's reader has loaded the
    index. Owned by the library's scanner slot only. */
class AudioScanner : public juce::Thread
{
public:
    /** Keeps the folders (absolute paths, scanned in order); the creator starts the thread. */
    AudioScanner (LibraryManager* library, juce::StringArray folders);
    /** Stops the thread: signal, then wait. */
    ~AudioScanner() override;

    /** Signals the thread and waits for it to end; it checks before every file. Not the scanner's thread. */
    void stop();

    /** The scan. Scanner thread. */
    void run() override;

    /** True when a file is one the scanner files: an extension of a registered format (any
        letter case), not a preview ("_p"), not directly inside "Quellan Synth". */
    static bool isScannable (const juce::File& file, const juce::StringArray& lowerCaseExtensions);

    LibraryManager* const library;
    const juce::StringArray folders;

private:
    void scanFile (const juce::File& file);

    juce::StringArray extensions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioScanner)
};
