#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "online/API_Adaptor.h"

/** The process's content library: samples, tracks, presets and packs, with the
    folders it scans. One exists per shared state. Its reader thread, scanner and
    pack requests grow here later. */
class LibraryManager
{
public:
    /** Builds the empty library and posts its start to the message thread: it may be
        constructed on a host thread under a lock, so it never waits for that thread. */
    LibraryManager();
    /** Stops the library's work. */
    ~LibraryManager();

    /** Starts the library's work; runs once, on the message thread. */
    void start();
    /** True once start has run. */
    bool hasStarted() const noexcept { return started.load(); }

    juce::ValueTree samplesTree { "samples" }, tracksTree { "tracks" },
                    presetsTree { "presets" }, packsTree { "packs" };

    /** The sample or track whose "path" or "audioFile" names the given file; invalid when none does. */
    juce::ValueTree getItemWithPath (const juce::String& path) const;

    /** The library's own web client; InternalPlugin listens to it. */
    API_Adaptor apiAdaptor;

    /** Guards the sample and track trees while a scan changes them; held only briefly. */
    juce::CriticalSection lock;
    /** The folders the user asks the library to scan for audio. Message thread. */
    juce::FileSearchPath foldersToScan;

private:
    std::atomic<bool> started { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (LibraryManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryManager)
};
