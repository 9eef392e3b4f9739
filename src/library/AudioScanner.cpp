/*
 * Finds audio files below a list of folders and enters them in the library as nodes, sorted by
 * length. run waits for the library's reader, then walks the folders in order and passes what
 * isScannable accepts to scanFile. That gathers the facts from disk first, and only then takes the
 * library's lock to find or create the node and fill it.
 */
#include "library/AudioScanner.h"
#include "library/LibraryManager.h"

AudioScanner::AudioScanner (LibraryManager* owner, juce::StringArray folderList)
    : juce::Thread ("Audio Scanner"), library (owner), folders (std::move (folderList))
{
    // Brings both "WAV" and ".wav" to ".wav", the form isScannable compares with. Formats must be
    // registered before a scanner is made, as the list isn't rebuilt later.
    for (auto* format : owner->formatManager)
        for (const auto& extension : format->getFileExtensions())
            if (const auto e = extension.trim().toLowerCase(); e.isNotEmpty())
                extensions.addIfNotAlreadyThere (e.startsWithChar ('.') ? e : "." + e);
}

// The thread has to end while the members that run uses still exist.
AudioScanner::~AudioScanner() { stop(); }

void AudioScanner::stop()
{
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

bool AudioScanner::isScannable (const juce::File& file, const juce::StringArray& lowerCaseExtensions)
{
    return lowerCaseExtensions.contains (file.getFileExtension().toLowerCase())
           && file.getParentDirectory().getFileName() != "Quellan Synth"
           && ! file.getFileNameWithoutExtension().endsWith ("_p");
}

void AudioScanner::run()
{
    // The reader replaces whole trees: a scan before it ends would be thrown away.
    if (! library->waitForReader (*this))
        return;

    for (const auto& folder : folders)
    {
        const juce::File root (folder);
        if (! juce::File::isAbsolutePath (folder) || ! root.isDirectory())
            continue;

        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles,
                                                                juce::File::FollowSymlinks::noCycles))
        {
            if (threadShouldExit())
                return;
            if (isScannable (entry.getFile(), extensions))
                scanFile (entry.getFile());
        }
    }
}

void AudioScanner::scanFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    // One opening serves both the sorting and the metadata, unless the index reads the path
    // otherwise (a Windows-style name); either way no lock is held while the disk is read.
    auto facts = library->readAudioFileFacts (path);
    auto own = facts;
    if (! facts.isValid() || facts.file != file)
    {
        own = {};
        own.file = file;
        if (std::unique_ptr<juce::AudioFormatReader> reader (library->formatManager.createReaderFor (file)); reader != nullptr)
        {
            own.lengthInSamples = reader->lengthInSamples;
            own.sampleRate = reader->sampleRate;
        }
    }
    // A file deleted since it was opened gets no node.
    if (! own.isValid() || ! file.existsAsFile())
        return;

    // 59 whole seconds still make a sample, 60 a track.
    const bool isTrack = own.wholeSeconds() > 59;
    const auto folderName = file.getParentDirectory().getFileName();
    const auto legalName = juce::File::createLegalFileName (file.getFileNameWithoutExtension());

    const juce::ScopedLock sl (library->lock);
    // ValueTree is a handle, so tree is the library's own list, not a copy.
    auto tree = isTrack ? library->tracks : library->samples;
    auto node = tree.getChildWithProperty ("path", path);
    const bool isNew = ! node.isValid();
    // A new node is filled before appendChild attaches it, so the library's listener hears of one
    // added child instead of each property.
    if (isNew)
        node = juce::ValueTree (isTrack ? "Track" : "Sample");

    if (isTrack)
    {
        node.setProperty ("path", path, nullptr);
        node.setProperty ("originalFile", path, nullptr);
        // The order decides who wins: a track's artist is the folder name whatever the metadata
        // set, while a sample's metadata is written last and may replace the values above.
        LibraryManager::fillBasicMetaData (node, facts);
        node.setProperty ("artist", folderName, nullptr);
    }
    else
    {
        node.setProperty ("title", legalName, nullptr);
        node.setProperty ("filename", legalName, nullptr);
        node.setProperty ("path", path, nullptr);
        node.setProperty ("source", path, nullptr);
        node.setProperty ("originalFile", path, nullptr);
        node.setProperty ("artist", folderName, nullptr);
        LibraryManager::fillBasicMetaData (node, facts);
    }

    if (isNew)
        tree.appendChild (node, nullptr);
    if (! isTrack)
        library->sendChangeMessage();
}
