#pragma once

#include <juce_data_structures/juce_data_structures.h>

class LibraryManager;

/** Loads the library's index files on the "Library Reader" thread, once, at start-up. Each file
    is read without the library's lock and handed over under it, so nobody waits for the disk.
    Owned by its library only. */
class LibraryReader : public juce::Thread
{
public:
    /** Any thread; the creator starts the thread. */
    explicit LibraryReader (LibraryManager* library);
    /** Signals the thread and waits for it to end: it checks between files, never killed. */
    ~LibraryReader() override;

    /** Reads "Samples", "Tracks", "Presets" and "Packs" from the library folder. Reader thread. */
    void run() override;

    /** Reads one index file: the tree it holds, or an invalid tree when the file is missing or
        broken (not wholly one tree, or a tree not named like the file). A file that cannot be opened or holds no tree is deleted. Any thread. */
    static juce::ValueTree readIndexFile (const juce::File& file, bool& fileIsUsable);

private:
    LibraryManager* library;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryReader)
};
