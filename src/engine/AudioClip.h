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

    /** Asks for `fileToLoad` to become the clip's audio; returns at once. The flag is unused. */
    void loadFileToClip (const juce::File& fileToLoad, bool unused = false);

    /** The loader thread: loads the newest requested file until no request is pending. */
    void run() override;

    /** Writes the clip to `target` (".wav" float WAV, ".aif"/".aiff" AIFF, else FLAC); true on success. */
    bool saveClipToFile (juce::File target);

    /** Empties the clip and cancels a running load; never waits for the loader or a busy lock. */
    void clear();

    /** Rebuilds the whole level cache at `resolution` samples per point and sends a change message. */
    void buildCachedArray (float resolution);

    /** Recomputes the cached points covering a region; false (nothing done) when the lock was busy. */
    bool rebuildCacheRegion (int startSample, int numSamples);

    /** Makes `audio` the clip's audio at once (a closed take, a silent bar to record into);
        the previous audio ends up in `audio`, for the caller to free. Not the audio thread. */
    void replaceAudio (juce::AudioBuffer<float>& audio);

    /** Sizes `audio` to two silent channels of `length` samples; false when memory runs out. */
    static bool allocateSilence (juce::AudioBuffer<float>& audio, int length);

    /** The clip length in samples; 0 while loading. */
    int getNumSamples() const noexcept;

    /** The clip's file, read under the lock. */
    juce::File getFile() const;

    /** Path from a saved scene with Windows separators turned into a usable path. */
    static juce::String cleanFilePath (juce::String path);

    std::atomic<bool> isLoading { false };
    juce::AudioBuffer<float> buffer;
    juce::CriticalSection lock;
    juce::File file;
    std::atomic<float> sampleRate { 0.0f };
    float cacheResolution = 0.0f;
    juce::Array<float> cachedLevelsLeft;
    juce::Array<float> cachedLevelsRight;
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

    bool loadPass (const juce::File& source, int requestId);
    PassStep convertToRate (juce::AudioBuffer<float>& audio, double fileRate, double targetRate, int requestId);
    void failLoad (int requestId);
    bool stillWanted (int requestId) const noexcept;
    Levels levelsOf (int startSample, int numSamples) const noexcept;
    void storePoint (int index, Levels levels);
    void emptyUnderLock();
    void applyPendingClear();

    std::atomic<int> requestCounter { 0 };
    std::atomic<int> pendingClear { 0 };
    std::atomic<bool> shuttingDown { false };
    bool loaderAccepting = false; // guarded by lock: the running loader will still look for requests

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioClip)
};
