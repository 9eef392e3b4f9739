// The library's side of scanning: the scanner slot and the basic metadata of scanned nodes.
#include "library/AudioScanner.h"
#include "library/LibraryManager.h"

LibraryManager::AudioFileFacts LibraryManager::readAudioFileFacts (const juce::String& nodePath)
{
    // For example "C:\Loops\kick.wav" becomes "C:/Loops/kick.wav" and then "/Loops/kick.wav". A
    // path without any backslash is left as it is, even when it starts with "C:".
    auto path = nodePath;
    if (path.containsChar ('\\'))
    {
        path = path.replaceCharacter ('\\', '/');
        if (path.startsWith ("C:"))
            path = path.replace ("C:/", "/");
    }
    // juce::File expects an absolute path, so a relative or empty one is turned away before the
    // file object is made.
    if (! juce::File::isAbsolutePath (path))
        return {};

    AudioFileFacts facts;
    facts.file = juce::File (path);
    if (! facts.file.existsAsFile())
        return {};
    // When no registered format can read the file the reader is null and the rate stays 0, which
    // isValid then reports as a failure.
    if (std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (facts.file)); reader != nullptr)
    {
        facts.lengthInSamples = reader->lengthInSamples;
        facts.sampleRate = reader->sampleRate;
    }
    return facts.isValid() ? facts : AudioFileFacts {};
}

void LibraryManager::fillBasicMetaData (juce::ValueTree& node, const AudioFileFacts& facts)
{
    if (! facts.isValid())
        return;
    const auto setIfMissing = [&node] (const juce::Identifier& key, const juce::var& value) {
        // A property that exists but is empty counts as present and is kept.
        if (! node.hasProperty (key))
            node.setProperty (key, value, nullptr);
    };
    const auto name = facts.file.getFileNameWithoutExtension();
    setIfMissing ("filename", name);
    setIfMissing ("name", name);
    setIfMissing ("title", name);
    setIfMissing ("source", facts.file.getFullPathName());
    // 441000 samples at 44100 Hz give 10.0 here and in "duration".
    setIfMissing ("length", facts.seconds());
    setIfMissing ("duration", facts.seconds());
    setIfMissing ("artist", facts.file.getParentDirectory().getFileName());
}

void LibraryManager::buildBasicMetaData (juce::ValueTree node, bool)
{
    juce::String path;
    {
        const juce::ScopedLock sl (lock);
        path = node["path"].toString();
    }
    // The lock is free while the file is read, so another thread may fill the node meanwhile; its
    // values survive because only missing properties are written.
    const auto facts = readAudioFileFacts (path);
    const juce::ScopedLock sl (lock);
    fillBasicMetaData (node, facts);
}

void LibraryManager::startScanner (std::unique_ptr<AudioScanner> scanner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopScanner();
    // The assignment destroys the previous scanner, so its thread must have ended first. A null
    // argument just empties the slot.
    audioScanner = std::move (scanner);
    if (audioScanner != nullptr)
        audioScanner->startThread();
}

void LibraryManager::stopScanner()
{
    // The stopped scanner stays in the slot, so getScanner still returns it until another takes
    // its place.
    if (audioScanner != nullptr)
        audioScanner->stop();
}

bool LibraryManager::isScanning() const
{
    return audioScanner != nullptr && audioScanner->isThreadRunning();
}
