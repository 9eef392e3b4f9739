#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

/** The audio of one sample player: a stereo buffer at the processing rate, the file it came
    from or was saved to, and a cache of levels for drawing. Files are decoded, converted to
    the processing rate, normalised when short and faded at the edges on the clip's own
    "Clip Loader" thread; the finished audio replaces `buffer` in one short step.

    Locking: `lock` guards `file`, the level cache and every replacement of `buffer`'s
    storage; nobody holds it while decoding or writing files. Audio code reading or writing
    `buffer` holds `audioLock` for its block with a ScopedTryLock and skips the block when it
    is busy; replacing or resizing `buffer` takes `lock` and then `audioLock`. */
class AudioClip : public juce::ChangeBroadcaster,
                  public juce::Thread
{
public:
    AudioClip();
    ~AudioClip() override;

    /** Asks for `fileToLoad` to become the clip's audio; returns at once. A file that holds a
        recording made here (`asRecorded`) is taken as it is: levelling and edge fades would
        change a loop that was saved sample for sample. */
    void loadFileToClip (const juce::File& fileToLoad, bool asRecorded = false);

    /** The loader thread: a requested save while nothing loads, then the newest requested
        file until no request is pending. */
    void run() override;

    /** Writes the clip to `target` (".wav" float WAV, ".aif"/".aiff" AIFF, else FLAC) on the
        calling thread; true on success. A stop request to the clip's own thread (the clip is
        going) abandons the write and leaves any previous file as it was. The written file
        becomes the clip's file unless a load, clear or new audio came meanwhile. */
    bool saveClipToFile (juce::File target);

    /** Writes `audio`, which stands for the clip's audio while another thread is still
        making it, to `target` on the calling thread; true on success. The file becomes the
        clip's as saveClipToFile's does, unless the clip's audio was replaced, cleared or
        loaded since getAudioId() gave `audioId`. */
    bool saveAudioAsFile (const juce::AudioBuffer<float>& audio, juce::File target, int audioId);

    /** Moves on whenever the clip's audio is replaced, cleared or asked to load. Any thread. */
    int getAudioId() const noexcept { return requestCounter.load(); }

    /** Writes the clip to `target` on the clip's own thread; returns at once. False, and
        nothing written, while a load is pending: the audio to save is not known yet. */
    bool saveInBackground (juce::File target);

    /** Empties the clip and cancels a running load; never waits for the loader or a busy lock. */
    void clear();

    /** Rebuilds the whole level cache at `resolution` samples per point and sends a change message. */
    void buildCachedArray (float resolution);
    /** The same, with the levels read from `source` (the same audio, held apart from `buffer`,
        which the audio thread may be writing) rather than from `buffer`. */
    void buildCachedArray (float resolution, const juce::AudioBuffer<float>& source);

    /** Recomputes the cached points covering a region; false (nothing done) when the lock was busy. */
    bool rebuildCacheRegion (int startSample, int numSamples);

    /** Makes `audio` the clip's audio at once (a closed take, a silent bar to record into);
        the previous audio ends up in `audio`, for the caller to free. `room` is how many
        samples per channel `audio`'s storage holds (see allocateSilence). Not the audio thread. */
    void replaceAudio (juce::AudioBuffer<float>& audio, int room = 0);

    /** Gives the clip storage for at least `samples` per channel, keeping its audio; false
        when memory runs out. Not the audio thread. */
    bool growRoom (int samples);

    /** Resizes the audio to `numSamples` within the storage the clip keeps, for its caller to
        write, without allocating or clearing; false, and nothing changed, when the room is too
        small or another thread holds the clip. The level cache is left for the caller to rebuild
        off the audio thread. Audio thread, holding audioLock. */
    bool resizeWithinRoom (int numSamples) noexcept;

    /** Sizes the audio in place to two channels of `numSamples`, to be written straight into
        `buffer`. Not while the audio thread plays the clip. */
    void resizeAudio (int numSamples);

    /** Sizes `audio` to two silent channels of `length` samples, in storage for `room`
        samples when that is more; false when memory runs out. */
    static bool allocateSilence (juce::AudioBuffer<float>& audio, int length, int room = 0);

    /** The clip length in samples; 0 while loading. */
    int getNumSamples() const noexcept;

    /** The clip's file, read under the lock. */
    juce::File getFile() const;

    /** Why the last load was refused, in words for the user, once: the text is forgotten as it
        is taken. Empty after a load that worked, while one runs, and for a file that is simply
        no audio. Any thread but the audio one. */
    juce::String takeLoadProblem();

    std::atomic<bool> isLoading { false };
    /** The audio is a recording made here, or its file was written from the buffer: reloading
        the file must give the same samples. */
    std::atomic<bool> ownRecording { false };
    /** The audio was changed (stacked onto) after it was read from or written to its file.
        Set on the audio thread; the next save clears it. */
    std::atomic<bool> changedSinceFile { false };
    juce::AudioBuffer<float> buffer;
    /** The buffer's length, written with it under audioLock: views and commands ask for the
        clip's length without that lock while a take or a load swaps a new buffer in. */
    std::atomic<int> bufferLength { 0 };
    juce::CriticalSection lock;
    juce::File file;
    std::atomic<float> sampleRate { 0.0f };
    float cacheResolution = 0.0f;
    juce::Array<float> cachedLevelsLeft;
    juce::Array<float> cachedLevelsRight;
    /** Moves on whenever the level cache is built, partly rebuilt or emptied: views that
        draw from the cache know it changed without taking `lock`. */
    std::atomic<int> cacheRevision { 0 };
    /** Moves on whenever `file` changes: views that name the file know it changed without
        taking `lock`. */
    std::atomic<int> fileRevision { 0 };
    juce::CriticalSection audioLock;

    static constexpr int readChunk = 32768;
    static constexpr int convertChunk = 2048;
    static constexpr int writeChunk = 2048;

private:
    struct Levels
    {
        float left = 0.0f, right = 0.0f;
    };

    enum class PassStep
    {
        done,
        cancelled,
        failed
    };

    bool loadPass (const juce::File& source, int requestId, bool asRecorded);
    PassStep convertToRate (juce::AudioBuffer<float>& audio, double fileRate, double targetRate, int requestId);
    void failLoad (int requestId, const juce::String& problem);
    /** Starts the loader thread for the requests just made; when it cannot start, they are
        withdrawn and false is returned. */
    bool startLoader();
    bool stillWanted (int requestId) const noexcept;
    Levels levelsOf (int startSample, int numSamples) const noexcept;
    static Levels levelsOf (const juce::AudioBuffer<float>& audio, int startSample, int numSamples) noexcept;
    void storePoint (int index, Levels levels);
    void emptyUnderLock();
    /** Writes audio to target through a temporary file; true when the target holds it all. */
    bool writeToFile (const juce::AudioBuffer<float>& audio, const juce::File& target);
    /** Writes `audio` to target and makes it the clip's file if the audio is still the one
        `audioId` named; otherwise a change the copy held is marked as unsaved again. */
    bool writeAndAdopt (const juce::AudioBuffer<float>& audio, const juce::File& target, int audioId, bool wasChanged);
    void applyPendingClear();

    std::atomic<int> requestCounter { 0 };
    std::atomic<int> pendingClear { 0 };
    std::atomic<bool> shuttingDown { false };
    bool loaderAccepting = false; // guarded by lock: the running loader will still look for requests
    bool loadAsRecorded = false;  // guarded by lock: how the requested file is to be taken
    juce::File pendingSave;       // guarded by lock: where the loader thread is to save
    juce::String loadProblem;     // guarded by lock: why the last load failed
    int storageRoom = 0;          // guarded by lock and audioLock: samples per channel the buffer's storage holds

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioClip)
};
