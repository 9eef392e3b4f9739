#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "library/PackDownloader.h"
#include "online/API_Adaptor.h"

#include <array>
#include <atomic>
#include <memory>

class LibraryReader;
class AudioScanner;

/** The process's content library: samples, tracks, presets and packs, with the folders it
    scans. One exists per shared state. It loads its index files on the "Library Reader"
    thread, refreshes samples and tracks on the "Audio Scanner" thread, merges the web
    service's pack records and writes the five index files when it goes.

    Locking: `lock` guards the four content trees and "directories". Workers take it only for
    one tree or one node at a time, so the message thread never waits longer than one update.
    Tree listeners may be called on a worker thread under `lock`; they must not wait for the
    message thread. */
class LibraryManager : public juce::ChangeBroadcaster,
                       public juce::ChangeListener,
                       public juce::ValueTree::Listener
{
public:
    /** The product whose presets are the "Samples" tree. */
    static constexpr const char* samplePlayerProduct = "Vazezo Zurari";
    /** The index files, in reading order; "Settings" is read by the constructor. */
    static constexpr std::array<const char*, 4> contentNames { "Samples", "Tracks", "Presets", "Packs" };

    /** Builds the library, starts its reader and posts its start to the message thread: it may
        be constructed on a host thread under a lock, so it never waits for that thread. */
    LibraryManager();
    /** Stops the workers (signal, then wait), writes the index files and releases the rest.
        Any thread but the workers'. */
    ~LibraryManager() override;

    /** Registers with the web client, asks for the pack list and starts the start-up scan;
        runs once, on the message thread. */
    void start();
    /** True where change listeners may be added or removed: on the message thread, or with no
        message manager at all. A library may go on a host thread, where its clients' listener
        lists are left to die with them. */
    static bool mayChangeListeners();

    /** True once start has run. */
    bool hasStarted() const noexcept { return started.load(); }

    //==============================================================================
    // Look-ups. Any thread but the audio one; each takes `lock`.

    /** A product's preset list: "Samples" for the loop player, else the product's child of
        "Presets", appended when missing. */
    juce::ValueTree getPresetsListFor (const juce::String& product);
    /** The first node of the whole index, depth first, whose property equals the value. */
    juce::ValueTree getNodeWithProp (const juce::Identifier& property, const juce::var& value);
    /** The node whose "path", else whose "audioFile", names the file; invalid when none does. */
    juce::ValueTree getItemWithPath (const juce::String& path);
    /** True while the pack downloader runs for the pack of this id. */
    bool isDownloadingPack (int id) const;

    //==============================================================================
    // Packs (LibraryManagerPacks.cpp).

    /** Merges one pack record into a product's list; a record without "id" or "name" is ignored. */
    void updatePackMeta (const juce::String& product, juce::ValueTree pack);
    /** The product's pack of that id; when unknown, asks the web service and returns an invalid tree. */
    juce::ValueTree getPackMeta (const juce::String& product, int id);
    /** The product's pack of that name, a placeholder made when unknown; asks the web service
        while it has no "id". Never invalid. */
    juce::ValueTree getPackMeta (const juce::String& product, const juce::String& name);
    /** Message thread: answers of the library's client (pack records, pack lists, archives). */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    // Scanning (LibraryManagerScan.cpp).

    /** What a scanned node learns from its audio file. */
    struct AudioFileFacts
    {
        juce::File file;
        juce::int64 lengthInSamples = 0;
        double sampleRate = 0.0;

        bool isValid() const noexcept { return sampleRate > 0.0; }
        /** The length in seconds as the index keeps it: the sample count as a float, over the rate. */
        double seconds() const noexcept { return (double) (float) lengthInSamples / sampleRate; }
        /** Whole seconds, truncated: more than 59 makes a track. */
        juce::int64 wholeSeconds() const noexcept { return (juce::int64) ((double) lengthInSamples / sampleRate); }
    };

    /** Opens the file a node's "path" names (a Windows path read the way the index always
        has: backslashes as "/", a leading "C:" dropped) and reads its length; invalid when
        nothing there opens. Takes no lock. Any thread but the audio one. */
    AudioFileFacts readAudioFileFacts (const juce::String& nodePath);
    /** Writes the basic properties a node lacks from what its file told. Caller holds `lock`
        when the node is in a tree. */
    static void fillBasicMetaData (juce::ValueTree& node, const AudioFileFacts& facts);
    /** Fills the missing basic properties of a scanned node from the file its "path" names; the
        flag is unused. Any thread; opens the file without `lock`, takes it only to write. */
    void buildBasicMetaData (juce::ValueTree node, bool unused);
    /** Puts a scanner into the slot and starts it; the previous one is stopped first. Message thread. */
    void startScanner (std::unique_ptr<AudioScanner> scanner);
    /** Stops the scanner in the slot, if any, and waits for it to end. Message thread. */
    void stopScanner();
    /** True while the scanner in the slot runs. Message thread. */
    bool isScanning() const;
    /** The scanner in the slot, or null. Message thread. */
    AudioScanner* getScanner() const noexcept { return audioScanner.get(); }
    /** True once the reader has finished. Any thread. */
    bool isIndexLoaded() const { return readerDone.wait (0); }
    /** Waits until the reader has finished, or the waiting thread is asked to exit; false then. */
    bool waitForReader (juce::Thread& waiter);
    /** True once the reader has finished with one index file (loaded it, found none, or removed
        a broken one): only such files may be replaced. Any thread. */
    bool mayWriteIndex (int contentIndex) const noexcept { return indexReady[(size_t) contentIndex].load(); }

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeParentChanged (juce::ValueTree&) override;
    void valueTreeRedirected (juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;

    //==============================================================================
    PackDownloader packDownloader;
    /** The folders chosen in the scan window. Message thread. */
    juce::FileSearchPath searchPath;
    juce::ValueTree libraryTree { "Library" };
    juce::ValueTree samples { "Samples" }, tracks { "Tracks" }, presets { "Presets" }, packs { "Packs" };
    std::unique_ptr<LibraryReader> libraryReader;
    /** The library's own web client. */
    API_Adaptor api;
    juce::AudioFormatManager formatManager;
    juce::CriticalSection lock;

private:
    friend class LibraryReader;

    /** The reader's hand-over: a content tree replaced from its file, under `lock`. */
    void takeLoadedTree (int contentIndex, const juce::ValueTree& loaded);
    void readerFinished();
    void readSearchPath();
    void writeIndexFiles();
    /** The start-up scan's folders: "directories" that exist, then the downloads folder. */
    juce::StringArray startUpScanFolders();
    /** Installs an archive the library's client downloaded; false when it is none. */
    bool installArchive (const API_Adaptor::Response& answer);
    /** Merges a pack-list answer; false when its request named no product. */
    bool takePackList (const API_Adaptor::Response& answer);

    std::unique_ptr<AudioScanner> audioScanner;
    std::array<std::atomic<bool>, 4> indexReady {};
    juce::WaitableEvent readerDone { true };
    std::atomic<bool> started { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (LibraryManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryManager)
};
