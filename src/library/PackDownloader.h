#pragma once

#include "online/API_Adaptor.h"

#include <atomic>
#include <set>

class LibraryManager;

/** Fetches every preset of one pack, with its audio, on the "Pack Downloader" thread, keeping at
    most ten requests outstanding at its own client. For each downloaded "<name>_sample.flac" it
    also fetches the "SFZ" preset of that name into the pack "User".

    The browser's message thread starts and cancels it; `progress` and the pack id are atomics it
    reads while the thread writes them. Every wait checks the exit flag, so a stop is honoured
    within one poll and nothing is ever killed. A member of its library. */
class PackDownloader : public juce::Thread,
                       public juce::ChangeListener
{
public:
    /** The thread is made, not started; the library's start makes it its client's listener. Any thread. */
    explicit PackDownloader (LibraryManager* library);
    /** Stops the thread (signal, then wait) before the client goes. */
    ~PackDownloader() override;

    /** Downloads one pack node of the library (its "plugin", "id" and "presets"); a download of
        another pack running now is stopped first. Message thread. */
    void startPack (juce::ValueTree packNode);
    /** The cancel: signals the thread and empties the client's queue and answers; returns at
        once, the thread ends at its next check. Any thread. */
    void cancel();
    /** Cancels and waits until the thread has ended. Not the downloader's thread. */
    void stop();

    /** The id of the pack given last. Any thread. */
    int getPackId() const noexcept { return packId.load(); }

    void run() override;
    /** The "SFZ" follow-up for finished downloads. Message thread. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Requests queued plus downloads running at the client, at which a further preset waits. */
    static constexpr int maxOutstanding = 11;

    LibraryManager* const library;
    API_Adaptor api;
    /** The library's node of the pack being fetched. Message thread; the thread copies it under the library's lock. */
    juce::ValueTree pack;
    /** Share of the pack's presets already started: i / n. */
    std::atomic<float> progress { 0.0f };

private:
    /** Sleeps in 100 ms steps while the client is too busy (or, when draining, still downloads);
        false when the thread was asked to exit meanwhile. */
    bool waitForClient (bool untilIdle);
    /** True when the answer is a finished "<name>_sample.flac" download not handled before. */
    bool takeSampleDownload (const API_Adaptor::Response& answer, juce::String& presetName);

    std::atomic<int> packId { -1 };
    /** Finished downloads already followed up: path and arrival time. Message thread. */
    std::set<juce::String> handledDownloads;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackDownloader)
};
