/*
 * Keeps the library of tracks, samples, presets and packs in one value tree, loads it from index
 * files at start and writes it back on destruction. The constructor starts the reader thread and
 * posts start to the message thread, which connects the web client and launches the folder scan.
 * That scan is held in waitForReader until readerFinished signals. Threads share the trees under
 * lock, and the listener methods at the end turn tree changes into change messages.
 */
#include "library/LibraryManager.h"
#include "framework/TreeFile.h"
#include "framework/globals.h"
#include "library/AudioScanner.h"
#include "library/LibraryReader.h"

namespace
{
/** The library's default folder, scanned at every start. */
juce::File defaultFolder() { return appDir.getChildFile ("Samples"); }

/** Depth first, each node before its children: the first node that passes the test. */
template <typename Test>
juce::ValueTree recursiveSearch (const juce::ValueTree& node, const Test& test)
{
    if (test (node))
        return node;
    for (const auto& child : node)
        if (auto found = recursiveSearch (child, test); found.isValid())
            return found;
    return {};
}
}   // namespace

LibraryManager::LibraryManager() : packDownloader (this)
{
    defaultFolder().getChildFile ("Downloads").createDirectory();

    // Inserted at index 0 each time, so of the four packs comes first and tracks last, which is
    // also the order searches visit them.
    for (auto* tree : { &tracks, &samples, &presets, &packs })
        libraryTree.addChild (*tree, 0, nullptr);
    // Made before the reader starts, so nobody changes the root's children while it loads.
    libraryTree.getOrCreateChildWithName ("directories", nullptr);
    libraryTree.addListener (this);

    libraryReader = std::make_unique<LibraryReader> (this);
    libraryReader->startThread();

    formatManager.registerBasicFormats();
    readSearchPath();

    // start must run on the message thread, which this constructor may not be on; the weak
    // reference turns the call into nothing if the library is gone by then.
    juce::WeakReference<LibraryManager> weakThis (this);
    juce::MessageManager::callAsync ([weakThis] {
        if (auto* library = weakThis.get())
            library->start();
    });
}

LibraryManager::~LibraryManager()
{
    // Cleared first, so a start still queued finds no library.
    masterReference.clear();

    // Workers first, each signalled and waited for: they hold pointers into everything below.
    packDownloader.stop();
    // A scanner still held in waitForReader notices the signal within about 50 ms, so it can be
    // stopped ahead of the reader.
    if (audioScanner != nullptr)
        audioScanner->stop();
    if (libraryReader != nullptr)
        libraryReader->signalThreadShouldExit();
    libraryReader.reset();
    if (mayChangeListeners())
        api.removeChangeListener (this);

    // Written once the workers have been stopped, so the files include their last changes.
    writeIndexFiles();

    libraryTree.removeListener (this);
    audioScanner.reset();
}

bool LibraryManager::mayChangeListeners()
{
    // Without a message manager no message can be on its way to the listeners, so null counts as
    // yes.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->currentThreadHasLockedMessageManager();
}

void LibraryManager::start()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (started.exchange (true))
        return;

    api.addChangeListener (this);
    packDownloader.api.addChangeListener (&packDownloader);

    auto product = juce::String ("Varnock");
    if (product.startsWith ("TW "))
        product = product.substring (3);
    api.addRequest (API_Adaptor::endpoint ("presets/list_packs/").withParameter ("product", product), API_Adaptor::post, {});

    {
        const juce::ScopedLock sl (lock);
        auto directories = libraryTree.getOrCreateChildWithName ("directories", nullptr);
        const auto downloads = defaultFolder().getChildFile ("Downloads").getFullPathName();
        if (! directories.getChildWithProperty ("path", downloads).isValid())
            directories.appendChild (juce::ValueTree ("dir", { { "path", downloads } }), nullptr);
    }

    startScanner (std::make_unique<AudioScanner> (this, startUpScanFolders()));
}

juce::StringArray LibraryManager::startUpScanFolders()
{
    juce::StringArray folders;
    {
        const juce::ScopedLock sl (lock);
        for (const auto& dir : libraryTree.getChildWithName ("directories"))
            if (const auto path = dir["path"].toString(); juce::File::isAbsolutePath (path) && juce::File (path).exists())
                folders.add (path);
    }
    if (downloadDirectory.exists())
        folders.add (downloadDirectory.getFullPathName());
    return folders;
}

//==============================================================================
void LibraryManager::readSearchPath()
{
    const auto file = libraryDir.getChildFile ("Settings");
    if (! file.existsAsFile())
    {
        libraryDir.createDirectory();
        // An empty file reads back as an invalid tree, so a first start adds nothing to the search
        // path.
        file.create();
    }

    auto settings = readTreeFromFile (file);
    if (! settings.isValid())
        return;

    for (const auto& entry : settings.getChildWithName ("PathList"))
    {
        const auto path = entry["path"].toString();
        // A folder missing now is left out of searchPath, so the next writeIndexFiles drops it
        // from the settings too.
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).exists())
            continue;
        // The platform's own comparison: on Linux two spellings are two folders.
        const juce::File folder (path);
        bool known = false;
        for (int i = 0; i < searchPath.getNumPaths(); ++i)
            known = known || searchPath[i] == folder;
        if (! known)
            searchPath.add (folder);
    }
}

void LibraryManager::takeLoadedTree (int contentIndex, const juce::ValueTree& loaded)
{
    const juce::ScopedLock sl (lock);
    auto target = libraryTree.getOrCreateChildWithName (contentNames[(size_t) contentIndex], nullptr);
    // Copied into the existing node rather than swapped for it, so handles already given out keep
    // pointing at live data.
    target.copyPropertiesAndChildrenFrom (loaded, nullptr);
    indexReady[(size_t) contentIndex] = true;
}

void LibraryManager::readerFinished()
{
    readerDone.signal();
    sendChangeMessage();
}

bool LibraryManager::waitForReader (juce::Thread& waiter)
{
    // Waits in 50 ms slices to notice an exit request; the last line still returns false if the
    // request came along with the signal.
    while (! readerDone.wait (50))
        if (waiter.threadShouldExit())
            return false;
    return ! waiter.threadShouldExit();
}

void LibraryManager::writeIndexFiles()
{
    // A plain file of this name would keep createDirectory from making the folder.
    if (libraryDir.existsAsFile())
        libraryDir.deleteFile();
    libraryDir.createDirectory();

    for (int i = 0; i < (int) contentNames.size(); ++i)
    {
        // A file the reader never took in still holds the only copy of its index.
        if (! mayWriteIndex (i))
            continue;
        // A deep copy is taken under the lock and written outside it, so other threads don't wait
        // for the disk.
        juce::ValueTree copy;
        {
            const juce::ScopedLock sl (lock);
            copy = libraryTree.getChildWithName (contentNames[(size_t) i]).createCopy();
        }
        writeTreeToFile (copy, libraryDir.getChildFile (contentNames[(size_t) i]));
    }

    juce::ValueTree settings ("settings");
    settings.getOrCreateChildWithName ("Library", nullptr);
    auto pathList = settings.getOrCreateChildWithName ("PathList", nullptr);
    for (int i = 0; i < searchPath.getNumPaths(); ++i)
        pathList.appendChild (juce::ValueTree ("pathType", { { "path", searchPath[i].getFullPathName() } }), nullptr);
    writeTreeToFile (settings, libraryDir.getChildFile ("Settings"));
}

//==============================================================================
juce::ValueTree LibraryManager::getPresetsListFor (const juce::String& product)
{
    const juce::ScopedLock sl (lock);
    if (product == samplePlayerProduct)
        return samples;
    if (product.isEmpty())
        return {};
    // Asking for an unknown product adds an empty child, which counts as a tree change and
    // notifies listeners.
    return presets.getOrCreateChildWithName (product, nullptr);
}

juce::ValueTree LibraryManager::getNodeWithProp (const juce::Identifier& property, const juce::var& value)
{
    const juce::ScopedLock sl (lock);
    return recursiveSearch (libraryTree, [&] (const juce::ValueTree& node) {
        // Without hasProperty a void value would match every node lacking the property. The result
        // is a handle into the live tree, so reading it later needs the lock again.
        return node.hasProperty (property) && node[property] == value;
    });
}

juce::ValueTree LibraryManager::getItemWithPath (const juce::String& path)
{
    // A node with this path goes before one whose audioFile matches, wherever they stand in the
    // tree.
    if (auto node = getNodeWithProp ("path", path); node.isValid())
        return node;
    return getNodeWithProp ("audioFile", path);
}

bool LibraryManager::isDownloadingPack (int id) const
{
    return packDownloader.isThreadRunning() && packDownloader.getPackId() == id;
}

//==============================================================================
void LibraryManager::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) { sendChangeMessage(); }
// ChangeBroadcaster merges calls made before its message is delivered, so a scan's burst of
// inserts doesn't flood listeners.
void LibraryManager::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { sendChangeMessage(); }
void LibraryManager::valueTreeParentChanged (juce::ValueTree&) { sendChangeMessage(); }
void LibraryManager::valueTreeRedirected (juce::ValueTree&) { sendChangeMessage(); }
void LibraryManager::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { sendChangeMessage(); }
void LibraryManager::valueTreeChildOrderChanged (juce::ValueTree&, int, int) { sendChangeMessage(); }
