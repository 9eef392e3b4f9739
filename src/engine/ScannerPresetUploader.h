#pragma once

#include "framework/MySharedData.h"
#include "online/API_Adaptor.h"

#include <functional>

class SamplePlayer;

/** The administrators' content tool: walks the desktop folder "Vazezo Zurari" and turns every
    audio file there into a loop-player preset: loads it into its player, uploads the audio,
    names and saves the preset, uploads it, adds it to the library and loads it back. It
    reports only through message windows.

    Its player owns it and stops it before going, so the scan never outlives the player; it
    still holds the player weakly. Everything it does to the player and to trees runs on the
    message thread; its own thread only walks the folder, waits and uploads, and looks for an
    exit request between steps. */
class ScannerPresetUploader : public juce::Thread,
                              public juce::ChangeBroadcaster
{
public:
    /** A scan into this player; start it with startThread. */
    explicit ScannerPresetUploader (SamplePlayer& player);
    /** Stops the scan, waiting for a running upload to end. */
    ~ScannerPresetUploader() override;

    void run() override;

    /** The folder scanned: the desktop's "Vazezo Zurari". */
    static juce::File getScanFolder();
    /** The audio files of a folder and its subfolders, in walk order, links not followed. */
    static juce::Array<juce::File> findAudioFiles (const juce::File& folder);

    /** The pack the audio is uploaded in. */
    static constexpr const char* packName = "Vazezo Zurari";
    /** How long a file may take to load before it counts as failed. */
    static constexpr int loadTimeoutMs = 60000;
    static constexpr int loadPollMs = 50;

    /** The scanner's own client, for the audio upload. */
    API_Adaptor apiAdaptor;

private:
    /** Runs fn on the player on the message thread and returns its result; void when the
        player has gone or the scan is asked to stop first. */
    juce::var onPlayer (std::function<juce::var (SamplePlayer&)> fn);
    /** Loads the file and waits for it; false when it did not load in time or the scan stops. */
    bool loadAndWait (const juce::File& file);
    void scanFile (const juce::File& file);
    void makePreset (const juce::String& title, const juce::var& id);

    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::WeakReference<SamplePlayer> player;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScannerPresetUploader)
};
