#pragma once

#include "engine/AudioClip.h"
#include "engine/LoopRecordHelper.h"
#include "engine/RecordBuffer.h"
#include "engine/Resampler.h"
#include "engine/skipFader.h"
#include "framework/InternalPlugin.h"
#include "parameters/ADSR_Generator.h"
#include "parameters/DeferredNotifier.h"

#include <array>
#include <atomic>
#include <vector>

class SamplePlayerMidiAdaptor;
class ScannerPresetUploader;

/** One loop or sample player: one pad of the looper. It plays its clip in time with the
    host's bars, loops, launches on the bar, jumps to cues and slices, and declicks every
    jump and stop through its fader.

    Threads: the constructor, the transport commands and the queries run on the message
    thread (or the load-save thread where said); processBlock_internal and the private
    block steps run on the audio thread. What both sides touch is atomic, or passes through
    the trigger FIFO (message thread to audio thread) or the deferred notifier (audio
    thread to message thread). */
class SamplePlayer : public InternalPlugin
{
public:
    /** A jump to perform: clip position (samples), sample offset in the block, trigger level. */
    struct PlayTriggerPosition
    {
        float position = 0.0f;
        float offset = 0.0f;
        float gain = 1.0f;
        /** False where the jump lands on what already follows without a seam. */
        bool declick = true;
        /** The old place and the new cross over a raised cosine, so the output never steps
            faster than the music on either side: where the loop follows the host's play head. */
        bool crossfade = false;
    };

    /** Launch states. Only Playing counts as playing. */
    enum PlayState : int
    {
        Idle = 0,
        Playing = 2,
        RecordStopPending = 8,
        Stopped = 9
    };

    /** Parameter positions; the adaptor, the looper and the editors address them by these. */
    enum ParamIndex : int
    {
        launchParam = 0,
        recordParam = 1,
        playParam = 2,
        stopParam = 3,
        stackParam = 4,
        clearParam = 5,
        firstCueParam = 6,
        firstClearCueParam = 14,
        volumeParam = 22,
        panParam = 23,
        muteParam = 24,
        soloParam = 25,
        stackDecayParam = 26,
        attackParam = 27,
        decayParam = 28,
        sustainParam = 29,
        releaseParam = 30,
        tempoParam = 31,
        pitchParam = 32,
        speedParam = 33,
        freqParam = 34,
        measureLengthParam = 35,
        sliceTriggerParam = 36,
        sliceLengthParam = 37,
        sliceOffsetParam = 38,
        resyncParam = 39,
        syncPositionParam = 40,
        syncLockParam = 41,
        numPlayerParams = 42
    };

    static constexpr int numCues = 8;
    /** Room for play() calls between two blocks; more are dropped, the newest ones first. */
    static constexpr int triggerFifoSize = 32;
    /** Jumps one block can hold: the FIFO's, the pad's, the cues' and the slices'. */
    static constexpr int maxBlockTriggers = 256;

    /** Message thread (or a loader holding the message-manager lock). */
    SamplePlayer();
    /** Message thread. */
    ~SamplePlayer() override;

    //==============================================================================
    // Identity and plumbing (SamplePlayer.cpp). Any thread unless said.

    /** "Vazezo Zurari". */
    const juce::String getName() const override;
    void releaseResources() override;
    bool hasEditor() const override;
    /** Keeps a non-null play head as the sign that a transport is there; the transport itself
        is always read from the shared play head inside the block. Host or looper thread. */
    void setPlayHead (juce::AudioPlayHead* head) override;
    /** True while a state loads or the clip loads. Any thread, no lock. */
    bool isLoading() override;
    /** A new transport strip for this player, owned by the caller. Message thread. */
    juce::Component* createNativeUI() override;
    /** Stores the index and renames the chain's display name. Message thread. */
    void setIndex (int newIndex);
    /** The clip's title from the metadata, or the player's name. Message thread. */
    juce::String getTrackTitle();

    //==============================================================================
    // Audio loading (SamplePlayerLoading.cpp). Message thread, or the thread that applies a
    // state while it holds the message-manager lock.

    /** Starts reading a file into the clip; the same file is never read twice, a preview gives
        way to a full-quality sibling, and new audio resets cues, pan, slicing and "Enabled". */
    void loadAudio (juce::File file) override;
    /** Merges an answer to clip/get_audio_info/ into the asset record, and keeps the id the
        service gave an uploaded clip. */
    void API_InfoFinished (API_Adaptor::Response response) override;
    /** Loads a finished download: a preset file by name, anything else as audio. A failed
        download changes nothing. */
    void API_DownloadFinished (API_Adaptor::Response response) override;

    //==============================================================================
    // The load menu (SamplePlayerLoadMenu.cpp). Message thread.

    /** Menu ids of the load menu's fixed entries and of library items. */
    enum LoadMenuId : int
    {
        openFileId = 217,
        scanForAudioId = 219,
        browseOnlineId = 220,
        scanDesktopFolderId = 223,
        firstSampleId = 100000,
        firstTrackId = 200000
    };
    /** "Samples" and "Tracks" of the library, each grouped by artist and sorted by title, then
        "Open File", "Scan for Audio" and "Browse Online". */
    juce::PopupMenu getLoadMenu();
    /** Carries out a load-menu choice; ids it does not know (0 included) do nothing. */
    void loadMenuCallback (int id);
    /** Opens the "Load Audio" file chooser; its choice is loaded, a cancel loads nothing. */
    void triggerLoadDialog();
    /** Loads a library sample or track: its file when it has one, else its download (full
        audio before preview), which loads once it arrives. False when nothing could start. */
    bool loadLibraryItem (juce::ValueTree item);
    /** Starts the administrators' desktop-folder scan into this player, unless one runs. */
    void startFolderScan();
    /** The running or finished folder scan, or null. */
    ScannerPresetUploader* getFolderScanner() const noexcept { return folderScanner.get(); }

    //==============================================================================
    // Clip metadata and the asset record (SamplePlayerMetadata.cpp). Message thread.

    /** Describes the clip's file in the meta tree: names, tags, duration, loop points, tempo. */
    void createBasicMetaData();
    /** Asks the web service for the clip's record, by the asset's id or by the file's name. */
    void refreshAssetMeta (bool sendNow) override;
    /** Queues the clip's file for upload when the service does not know it yet; the upload
        runs on the web client's thread, so no caller waits for it. Any thread but the audio
        thread. */
    void uploadAssets (bool unused) override;
    /** The loop length in bars a clip of this many seconds suggests, taking it as one bar of
        four beats and folding the tempo by octaves into 80..180 bpm; 1 for no length. */
    static double estimateBars (double seconds);

    //==============================================================================
    // State and pad colour (SamplePlayerState.cpp). Message thread.

    /** Clip loaded, not recording, and state Playing. Any thread, no lock. */
    bool isPlaying() const noexcept;
    /** A download of the player's web client runs. */
    bool isDownloading();
    /** Sets "Measure Length Base" and resyncs under "Sync Lock". */
    void setSyncedLength (float measures);
    /** Mean level around a clip position, for pads. */
    float getCachedRMS (int position, int resolution, int channel);
    /** What the pad shows: recording, playing and how loud, loading, holding audio, empty. */
    juce::Colour getStateColour();
    /** The clip length in samples; 0 while it loads or is missing. Any thread. */
    int getClipLength() const noexcept;
    /** The clip's file path when that file exists and is not a folder, else empty. Message thread. */
    juce::String getLoadedFilePath() const;
    /** A host or the looper has handed the player a play head. Any thread. */
    bool hasPlayHead() const noexcept { return playHeadGiven.load() != nullptr; }
    /** The smoothed play rate of the last block. Any thread. */
    float readSmoothedRate() const noexcept { return smoothedRate.load (std::memory_order_relaxed); }

    //==============================================================================
    // Transport and sync (SamplePlayerTransport.cpp).

    /** Sizes every buffer and the fader for the rate; host thread, not during processing. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Queues a start at a clip position (-1: the first cue). Message thread only: it is the
        trigger FIFO's one producer. */
    void play (int position, float unused1 = 0.0f, bool unused2 = false);
    /** Loop mode on or off. Message or load-save thread. */
    void setLooping (bool on);
    /** Re-derives the play mode from the clip length and sets the envelope up for it. Message
        or load-save thread. */
    void refreshMode();
    /** The rate factor that makes the clip last its bars at the host's tempo. Any thread. */
    double calculateSyncTempo() const noexcept;
    /** Resets the rate parameters and fits "Tempo" to the host. Audio or message thread. */
    void resync() noexcept;
    //==============================================================================
    // Recording and stacking (SamplePlayerRecording.cpp).

    /** Starts a new take into an emptied clip once its buffers are ready. Message thread;
        from the audio thread it is posted there. */
    void recordNewClip();
    /** Readies an idle player for a take: emptied, one silent bar with room for the take to
        become the clip in place, and room in the record buffer. False when memory runs out.
        Message thread. */
    bool readyForTake();
    /** Starts the take readyForTake readied, at sample `offset` of the coming block, so a
        press acts on its own sample whatever the message thread is doing. Audio thread. */
    void startReadyTake (int offset) noexcept;
    /** Ends a stacking pass at once, a loop take at its bar, any other take at once. Any thread. */
    void triggerStopRecording();
    /** Closes the take: at once on the audio thread, at the audio thread's next block from
        any other, so the one writer of the take also ends it. */
    void stopRecording();
    /** Stacking on or off; `restart` moves the record position to the play position. While a
        take records, stacking waits for its end. Any thread; from the audio thread, an empty
        player's silent bar is made on the message thread. */
    void setStacking (bool on, bool restart);
    /** The tempo the clip's length suggests, taking it as one bar of four beats; 120 when it
        has no length, 0 for clips over a minute. Any thread. */
    float getBPM() const;

    //==============================================================================
    // Stop, clear and state (SamplePlayerTransport.cpp).

    /** Fades the player out at the audio thread's next block, ends stacking and releases the
        envelope. Any thread. */
    void stop() noexcept;
    /** Stops and empties the player: parameters neutral, flags off, clip and take gone; from
        the audio thread the emptying is posted. Any thread. */
    void clear() noexcept;
    /** Locks the tempo controls while "Sync Lock" holds a loop or a long track. Message thread. */
    void refreshState();
    /** Recording, or a clip that holds or names audio. Message thread (it may ask the disk). */
    bool isLoaded();

    //==============================================================================
    // Scene (SamplePlayerScene.cpp). Never the audio thread.

    /** Writes the player into the "samplePlayer" child of `tree`: its chain, envelope, strip
        and sound settings, play mode, cue and loop points, entrance settings and the clip's
        file, which a recorded or changed clip is first given in the media folder. Runs on the
        thread that builds the state; waits for no other thread. */
    void saveScene (juce::ValueTree tree) override;
    /** Restores what saveScene wrote; the clip's audio arrives later, from its loader thread.
        Values from the tree are clamped first. The load-save thread (a looper's under its
        message-manager lock); adding chain slots waits for the message thread. */
    void loadScene (juce::ValueTree tree) override;
    /** Where a clip without a file is saved: the media folder / the signed-in user's id /
        the metadata's "pack" / its "title" as a ".wav", each part a legal file name, never
        an existing file. Invalid when no such file can lie inside the media folder. */
    juce::File getRecordedClipFile();

    //==============================================================================
    // Block processing (SamplePlayerAudio.cpp).

    /** Plays the clip for one block into the working buffer. Audio thread. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** 0: a player's output is what it plays, never its input, also while it loads; the
        looper's "Thru" carries the live input. */
    float bypassInputGain (int) const noexcept override { return 0.0f; }
    /** A block the player does not play, while it loads or its clip is busy: a take goes on
        through it all the same, as the clock does, and the block is silent. Audio thread. */
    void processWhileLoading (juce::AudioBuffer<float>& buffer) noexcept override;
    /** "Stack Decay" as the gain a stacking pass keeps of the old material, within 0..1. Any thread. */
    float getStackKeep() const noexcept;

    //==============================================================================
    /** The host transport of one block, with every guard applied. */
    struct HostBar
    {
        double quartersPerBar = 4.0;  // the bar in quarter notes: numerator x 4 / denominator
        double bpm = 120.0;           // > 0, finite
        double sampleRate = 44100.0;  // > 0
        double barLength = 88200.0;   // samples, truncated
        double barFraction = 0.0;     // 0..1
        double ppq = 0.0;
        bool playing = false;

        /** Clips over a minute play as long tracks: not stretched to bars, not synced. */
        bool isLongClip (double clipLength) const noexcept { return clipLength > 60.0 * sampleRate; }
        /** The block's first sample, counted in samples of whole bars from the host's bar 0
            (negative before it, in a count-in). A hair below a whole sample, which the host's
            beat arithmetic leaves, counts as it. */
        juce::int64 barSample() const noexcept { return (juce::int64) std::floor (ppq / quartersPerBar * barLength + 1.0e-3); }
        /** The bar a sample counted as barSample lies in, from the host's bar 0: floored, so a
            count-in's samples lie in bars -1, -2 and so on, on the same grid. */
        juce::int64 barOf (juce::int64 sample) const noexcept
        {
            const auto length = juce::jmax ((juce::int64) 1, (juce::int64) barLength);
            return sample >= 0 ? sample / length : -((-sample + length - 1) / length);
        }
        /** A sample counted as barSample as a sample of its bar, 0 up to the bar's length. */
        juce::int64 placeInBar (juce::int64 sample) const noexcept
        {
            return sample - barOf (sample) * juce::jmax ((juce::int64) 1, (juce::int64) barLength);
        }
        /** The block's first sample as a sample of its bar. */
        int barPosition() const noexcept { return (int) placeInBar (barSample()); }
        /** The bar the block starts in, counted from the host's bar 0. */
        juce::int64 barIndex() const noexcept { return barOf (barSample()); }
    };
    /** "Measure Length Base" in bars, snapped to a 64th of a bar when it lies that close. Any thread. */
    double getLoopMeasures() const noexcept;
    /** The guarded transport of the shared play head; tempo 0 or NaN keeps the last valid one. Any thread. */
    HostBar readHostBar() const noexcept;

    //==============================================================================
    SamplePlayerMidiAdaptor* getAdaptor() const noexcept { return adaptor.get(); }
    /** play() calls the audio thread has not taken yet. Any thread. */
    int getNumQueuedPlays() const noexcept { return triggerFifo.getNumReady(); }
    MidiParam& param (int position) const noexcept { return *params[position]; }
    float valueOf (int index) const noexcept;

    /** The take being recorded; the record helper turns it into the clip. */
    RecordBuffer recordBuffer;
    std::unique_ptr<LoopRecordHelper> recordHelper;
    /** A loop take ends, or a stacking pass ends, at its next boundary. */
    std::atomic<bool> finishRequested { false };
    /** A take is closed and waits to become the clip: the player does not play meanwhile. */
    std::atomic<bool> takeClosing { false };
    /** A closed take is still being made into the clip, in place by the audio thread or by
        the record helper: until it is done, the clip's audio is not all there and is that
        thread's to write. Any thread. */
    bool isTakeBeingMade() const noexcept { return takeClosing.load() || assemblingTake.load(); }

    SimpleResampler resamplerL, resamplerR;
    SkipFader fader;
    ADSR_Generator envelope;
    std::unique_ptr<AudioClip> clip;
    /** Held while a waveform view is pressed: the audio thread reads it at its next block. */
    std::atomic<bool> isScrubbing { false };
    /** The play rate where the last block ended (negative backwards), for views. Written by
        the audio thread once per block. */
    std::atomic<float> smoothedRate { 1.0f };
    std::atomic<int> recordStartOffset { 0 };
    std::atomic<float> velocityGain { 1.0f };
    int index = 0;
    std::atomic<bool> isRecording { false };
    std::atomic<bool> isStacking { false };
    std::atomic<bool> stackAfterTake { false };
    float referenceTempo = 120.0f;
    std::atomic<float> clipTempo { 120.0f };
    juce::OwnedArray<MidiParam> loopPointParams;
    bool launchOption = true;
    /** Cue positions as fractions of the clip; -1 marks an empty cue. Written by the message
        thread (adaptor) and the audio thread (capture), read by both: each entry is atomic. */
    std::array<std::atomic<float>, numCues> playPoints;
    bool playAfterLoad = false;
    std::atomic<int> entranceType { 1 };
    bool soloEntranceType = false;
    int tempoEntranceType = 1;
    std::atomic<int> playState { Idle };
    std::atomic<int> playMode { 1 };
    std::atomic<float> playPosition { 0.0f };
    std::atomic<float> recordPosition { 0.0f };
    std::atomic<float> slipPosition { 0.0f };
    std::atomic<bool> armed { false };
    std::atomic<bool> gateOpen { false };

    /** The process-wide counter behind every player's index. */
    static std::atomic<int> playerCounter;
    /** The player most recently launched by its pad. Message thread. */
    static juce::WeakReference<InternalPlugin> gFocusedSampler;

private:
    //==============================================================================
    // The block's steps, in order. Audio thread, never allocating or waiting.
    /** What the steps of one block share. */
    struct BlockContext
    {
        int n = 0;
        HostBar bar;
        int clipLength = 0;
        float loopStart = 0.0f, loopEnd = 0.0f;
        bool sounding = false;      // the player renders clip audio at the current sample
        bool stopAtWrap = false;    // a disarmed looping player ends at its loop end
        bool stopAfterEvents = false;
        bool looping = false;
        bool hostRolling = true;    // a looping player follows a host that plays
        double advance = 0.0;       // clip samples the block's rates move through
        bool unitRate = false;      // every rate of the block is exactly 1
        bool resumes = false;       // a playing loop the host's stop faded out sounds again
    };
    bool clipBusyOrEmptyBlock (juce::AudioBuffer<float>& buffer) noexcept;
    void takeQueuedPlays() noexcept;
    void loopSlice (BlockContext& ctx) noexcept;
    void handlePadEvents (BlockContext& ctx) noexcept;
    void handleCueEvents (BlockContext& ctx) noexcept;
    void applyTriggerGain() noexcept;
    void openGateOnEntrance (BlockContext& ctx) noexcept;
    void fillRates (BlockContext& ctx) noexcept;
    /** A loop that keeps time with the host moves its read point, through the fader, when the
        host's timeline jumped or changed tempo or a resync asks, and only when it is further
        from the host's place than the host's own step. */
    void followHostTimeline (BlockContext& ctx) noexcept;
    /** Where the host's place in the loop lies from the loop's, the nearer way round (samples). */
    double offsetFromHost (const BlockContext& ctx) noexcept;
    /** The loop's rate is the locked tempo's alone, with no "Speed" or "Freq" of its own. */
    bool followsLockedTempo() const noexcept;
    /** While the loop catches up with the host after a new tempo, adds the rate that closes the
        distance to the block's rates, gliding from block to block. */
    void addCatchUp (BlockContext& ctx) noexcept;
    void render (BlockContext& ctx) noexcept;
    /** A looping player sits out a block, unheard: it moves on through it as it would have
        played it, so it is on the host's bars when it is heard again. Audio thread. */
    void keepTimeUnheard (BlockContext& ctx) noexcept;
    /** A looping player while the host is stopped: what sounded falls away through the fader. */
    void fadeOutWhileHostStopped (BlockContext& ctx, juce::AudioBuffer<float>& buffer) noexcept;
    void renderStretch (BlockContext& ctx, int start, int end, double& pos) noexcept;
    void readClip (double from, int start, int num) noexcept;
    void declickJump (BlockContext& ctx, double oldPos, double newPos, int offset, bool toSilence, bool crossfade = false) noexcept;
    void applyStopRequest (BlockContext& ctx) noexcept;
    void recordTake (BlockContext& ctx, const juce::AudioBuffer<float>& input) noexcept;
    /** Ends the take at sample `closeSample` of the block. */
    void closeTake (BlockContext& ctx, int closeSample) noexcept;
    /** The take as it stands once its record position reaches `recordedLength`. */
    LoopRecordHelper::Take takeUpTo (const BlockContext& ctx, int recordedLength) const noexcept;
    /** A loop take asked to end starts its loop's first pass at `offset` of the block, where
        the take's whole bars end (or at once, past them), while the take records on to its
        close: the loop's audio from there on was all recorded by then. `closesAt` is the
        record position it closes at, `entryPosition` the one the pass starts at. Audio thread,
        inside the take step. */
    void startFirstPass (BlockContext& ctx, int offset, int entryPosition, int closesAt) noexcept;
    /** Makes the closed take the clip in the room its clip keeps, and sets the loop up to
        enter at the host's place; false when the room or the clip's lock is not to be had.
        The loop's audio is then made by continueAssembly. Audio thread. */
    bool settleTakeInPlace (const LoopRecordHelper::Take& take) noexcept;
    /** The loop's bars, points and launch, for a take already the clip's length. */
    void beginAssembly (const LoopRecordHelper::Take& take) noexcept;
    /** "Measure Length Base" and the loop points a take's loop has. */
    void showLoopShape (const LoopRecordHelper::Take& take) noexcept;
    /** Makes the settled take's loop a share further, and first all the block will read.
        Audio thread, before the block renders. */
    void continueAssembly (const BlockContext& ctx) noexcept;
    /** Makes the loop from `position` on, for `reach` samples. */
    void assembleFrom (double position, int reach) noexcept;
    /** Makes `count` more samples of the loop, in order from where it began. */
    void extendAssembly (int count) noexcept;
    /** What a take made the clip on the audio thread leaves to the message thread. */
    void finishSettledTake();
    /** Samples from `elapsed` (samples into the take) to where a loop take asked to end
        closes: a sixteenth of a bar past the first whole bar, at least one bar in. */
    static int samplesToBarClose (int elapsed, int bar) noexcept;
    void stackOnto (BlockContext& ctx, const juce::AudioBuffer<float>& input, double from, double advance) noexcept;
    void queueTrigger (float position, int offset, float gain, bool declick = true, bool crossfade = false) noexcept;
    float loopStart() const noexcept;
    float loopEnd() const noexcept;
    double loopPhasePosition (double ppq, const HostBar& bar) const noexcept;

    // Work the audio thread hands to the message thread.
    class MessageThreadWork : public DeferredNotifier::Client
    {
    public:
        explicit MessageThreadWork (SamplePlayer& p) : player (p) {}
        ~MessageThreadWork() override { stopDeferredWork(); }
        void handleDeferredWork() override;
        std::atomic<bool> changed { false }, focusAsked { false }, clearAsked { false }, takeAsked { false },
            growAsked { false }, foldAsked { false }, stackOnAsked { false }, stackRestartAsked { false },
            fadedForClear { false }, takeSettled { false };

    private:
        SamplePlayer& player;
    };
    void postChange() noexcept;

    void buildParameters();
    /** Stops the take's writer and its assembly, and waits until their block is out of the
        record buffer and the clip. */
    void haltTakeWriter();
    /** Waits until no block is inside its take-writing step. Not the audio thread. */
    void waitForTakeWriter() const;
    /** Stops the take's writer and its assembly, calls off its fold and forgets a close or an
        end on its bar asked for. Not the audio thread. */
    void stopTake();
    /** What anything that replaces the clip does first: stops the take's writer and its
        assembly, calls off its fold and lets its record buffer go, so no block of the take
        lands in the new audio. Not the audio thread. */
    void dropTake();
    /** Frees the record buffer, once no save reads a take from it. Not the audio thread. */
    void releaseTakeBuffer();
    /** A closed take still being made into the clip is written to `target` whole, from the
        take itself, which no thread writes any more; the clip takes the file as its own unless
        its audio was replaced meanwhile. True when there was such a take; `written` is then
        the file, or invalid when writing failed. Never the audio thread. */
    bool saveTakeBeingMade (const juce::File& target, juce::File& written);
    /** Room in the record buffer from `from` on, a good while ahead. Not the audio thread. */
    bool reserveTakeRoom (int from);
    /** What a closed take's fold leaves to do: play the loop from the host's place. Message thread. */
    void takeFolded();
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    /** A file has been read into the clip: metadata, loop length, sync lock and play mode. */
    void clipRead();
    /** Stores the id the service gave an uploaded clip. */
    void keepUploadedId (const API_Adaptor::Response& response);
    /** A preview is playing: its asset's full audio is fetched to replace it. */
    void fetchFullAudioForPreview();
    /** The asset record names audio the player does not hold yet: it is loaded or downloaded. */
    void bringInAsset();
    /** The library's web client, listened to for answers about previews; null without a library. */
    API_Adaptor* libraryClient() const;
    int readBarLength() const noexcept;

    std::unique_ptr<SamplePlayerMidiAdaptor> adaptor;
    std::unique_ptr<juce::FileChooser> fileChooser;
    /** Owned, and stopped before anything else of the player goes. */
    std::unique_ptr<ScannerPresetUploader> folderScanner;
    juce::AudioBuffer<float> renderBuffer, jumpScratch;
    juce::LinearSmoothedValue<float> rateRamp { 1.0f };
    juce::Array<float> rates, stretchRates;
    juce::AbstractFifo triggerFifo { triggerFifoSize };
    std::array<PlayTriggerPosition, triggerFifoSize> triggerFifoData {};
    std::array<PlayTriggerPosition, maxBlockTriggers> blockTriggers {};
    int numBlockTriggers = 0;
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> resyncRunning { false };
    /** Set while a scene is being restored: the restored speed, pitch and tempo stay as saved
        rather than being resynced in the middle of the restore. */
    std::atomic<bool> restoringScene { false };
    std::atomic<bool> realignRequested { false };
    /** The host's jump count the player last saw. Audio thread only. */
    juce::uint32 followedHostJumps = 0;
    /** A realignment waits for the rate to settle on the host's new tempo. Audio thread only. */
    bool realignPending = false;
    /** The pending realignment follows a jump of the host's timeline. Audio thread only. */
    bool realignCrossfades = false;
    /** The tempo of the last block, and whether the loop glides back onto the host's place and
        by what rate it did so where the last block ended. Audio thread only. */
    double followedTempo = 0.0;
    bool catchingUp = false;
    double catchUpRate = 0.0;
    /** The farthest the loop catches up by gliding (seconds), the time over which it closes the
        distance and the largest share of its rate it adds for that. */
    static constexpr double catchUpReach = 0.05, catchUpTime = 0.1, catchUpMost = 0.03;
    std::atomic<bool> volumeDirty { false };
    /** The next block starts the loop at the host's place in its bars. */
    std::atomic<bool> launchAtHostPosition { false };
    /** The take's first block fixes its start offset from the host's bar. */
    std::atomic<bool> recordStartPending { false };
    /** The sample of that block at which the take starts. */
    std::atomic<int> recordStartSample { 0 };
    /** A stop asked from outside the audio thread; that thread closes the take. */
    std::atomic<bool> closeRequested { false };
    /** The audio thread is inside its take-writing step (see haltTakeWriter). */
    std::atomic<bool> writingTake { false };
    LoopRecordHelper::Take closedTake;
    /** The settled take is being made into the loop, block by block; its record buffer stays
        until it is done. */
    std::atomic<bool> assemblingTake { false };
    /** The take being made into the loop, where that began and how far it got. Written by
        the audio thread before it sets assemblingTake; read by others while that is set. */
    LoopRecordHelper::Take assemblyTake;
    /** Held by a save while it reads a closed take out of the record buffer, and by whoever
        frees that buffer. Never taken by the audio thread. */
    juce::CriticalSection takeBufferLock;
    int assemblyStart = 0, assembledCount = 0;
    /** Samples made ahead of and behind what a block reads, and the least made per block. */
    static constexpr int assemblyLead = 256, assemblyShare = 16384;
    /** The loop's first pass plays while its take records the overhang, which only later
        passes play: it is heard live then. Set until the block the take closed in has played.
        Audio thread only. */
    bool firstPass = false;
    /** Crossfade level of stacking, 0..1. Audio thread only. */
    float stackLevel = 0.0f;
    int lastMeasuresShown = 0;
    /** The take's write position; recordPosition is its shared copy, exact only to 2^24. */
    int takePosition = 0;
    /** The host's bar the take began in. Audio thread only. */
    juce::int64 recordStartBar = 0;
    std::atomic<juce::AudioPlayHead*> playHeadGiven { nullptr };
    mutable std::atomic<double> lastValidBpm { 120.0 };
    juce::uint32 lastPressTime = 0;
    float sliceAnchor = -1.0f;
    /** The audio thread's own play position; playPosition is its rounded, shared copy. */
    double exactPosition = 0.0;
    /** The last block ended with clip audio sounding. Written by the audio thread; a clear
        on the message thread reads it to know whether a fade must go first. */
    std::atomic<bool> soundedLastBlock { false };
    /** A clear waits for the audio thread to capture the fade-out of what sounds. */
    std::atomic<bool> clearAfterFade { false };
    /** The audio thread has captured that fade (or it waited too long): the clear goes on. */
    std::atomic<bool> fadeBeforeClearDone { false };
    /** True when the clear must wait for the fade; asks the audio thread for its hand-over,
        with a timed fallback for a host that stops calling blocks. Message thread. */
    bool holdClearForFade();
    /** Hands a waiting clear back to the message thread once no clip audio sounds. Audio thread. */
    void releaseClearAfterFade (const BlockContext& ctx) noexcept;
    /** New audio or a new take calls off a clear that waits for its fade. Message thread. */
    void cancelPendingClear() noexcept;
    /** What a clear does once nothing sounds: parameters neutral, flags off, clip and take
        gone. Message thread. */
    void emptyPlayer();
    double readExactPosition() noexcept;
    /** Gives rates n entries within its prepared storage. */
    void sizeRates (int n) noexcept;
    int preparedBlock = 0;
    int fadeLength = 441;
    /** The gain of a fade to silence, sample by sample over the fade; sized in prepare. */
    std::vector<float> stopGains;
    std::unique_ptr<MessageThreadWork> messageThreadWork;
    /** The file whose upload is on its way, until the service answers. Guarded by stateLock. */
    juce::File uploadingFile;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SamplePlayer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayer)
};
