#include "library/LibraryReader.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"

LibraryReader::LibraryReader (LibraryManager* owner)
    : juce::Thread ("Library Reader"), library (owner)
{
}

LibraryReader::~LibraryReader()
{
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

juce::ValueTree LibraryReader::readIndexFile (const juce::File& file, bool& fileIsUsable)
{
    fileIsUsable = true;
    if (! file.existsAsFile())
        return {};

    // The binary form reads almost any bytes as some tree: one is taken only when it is the
    // whole file and carries the type the library writes there.
    juce::ValueTree tree;
    if (juce::FileInputStream in (file); in.openedOk())
    {
        // The tree is read a few bytes at a time: unbuffered, each would be a call into the system.
        juce::BufferedInputStream buffered (in, 1 << 16);
        tree = juce::ValueTree::readFromStream (buffered);
        if (! buffered.isExhausted() || tree.getType().toString() != file.getFileName())
            tree = {};
    }

    // A file we cannot read gives nothing to lose; once it is gone a fresh one may take its place.
    if (! tree.isValid())
        fileIsUsable = file.deleteFile();
    return tree;
}

void LibraryReader::run()
{
    for (int i = 0; i < (int) LibraryManager::contentNames.size(); ++i)
    {
        if (threadShouldExit())
            return;

        bool usable = false;
        const auto loaded = readIndexFile (libraryDir.getChildFile (LibraryManager::contentNames[(size_t) i]), usable);
        if (loaded.isValid())
            library->takeLoadedTree (i, loaded);
        else if (usable)
            library->indexReady[(size_t) i] = true;
    }
    library->readerFinished();
}
