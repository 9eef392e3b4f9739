#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "framework/AudioNode.h"
#include "framework/HostParameterPoints.h"
#include "framework/LoadingFadeHandshake.h"
#include "framework/MySharedData.h"
#include "framework/SharedDataHold.h"
#include "online/API_Adaptor.h"
#include "parameters/ParameterReferencer.h"
#include "parameters/ModulatorArray.h"
#include "parameters/ObjectWithParamArray.h"

class EffectsHost;

/** The type number of every internal processor; also the unique id of its plug-in description. */
using INTERNAL_PLUGIN_TYPE = int;

/** The one processor class of the system: the looper, every loop player and every
    internal effect derive from it, and the host talks to the product processor
    through it. It owns what every processor has in common: the channel strips,
    the built-in parameters, the state trees, its own web client, the shared state,
    the load-save and preset-searching threads and an optional effects chain.

    A subclass passes its bus layout, sets pluginType, appends its parameters,
    calls initParams and defines the three pure hooks. */
class InternalPlugin : private SharedDataHold,
                       public juce::AudioPluginInstance,
                       public juce::Value::Listener,
                       public juce::ChangeBroadcaster,
                       public ObjectWithParamArray,
                       public juce::ChangeListener,
                       public juce::ValueTree::Listener,
                       public juce::AudioProcessorParameter::Listener,
                       public HostParameterPoints
{
public:
    class PlugLoadSave;
    class PresetSearcher;
    class Preset_Scanner;

    /** Where a state being loaded comes from, which decides what it may set. A host restoring
        its project gets back every value it can set; a preset, or a state nested in a scene,
        leaves the meta parameters (the product's own switches) as they are. A product preset
        is saved from the host's chunk, so its tree alone cannot tell the two apart. */
    enum class StateOrigin
    {
        preset,
        hostRestore
    };

    /** Builds the base with the subclass's bus layout. */
    explicit InternalPlugin (const juce::AudioProcessor::BusesProperties& layout);
    /** Stops every owned thread, then lets the members go. */
    ~InternalPlugin() override;

    //=======================================================================
    // The juce processor interface.

    /** The processor's name; "Plugin" for the base. */
    const juce::String getName() const override;
    /** Prepares strips, subclass and chain for playback. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    /** Closes the link to the host's controller: whatever the processor tells the host on its
        own waits until prepareToPlay, or goes with the instance. */
    void releaseResources() override;
    // Double-precision blocks keep juce's default handling.
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    /** The common block callback. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** Leaves the block as the host gave it. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    /** A new editor frame around the subclass's own component; the host owns it. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    /** Always 0: the one program is the current preset. */
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    /** The one program's name: the current preset's, or untitledProgramName while none is loaded. */
    const juce::String getProgramName (int index) override;
    static constexpr const char* untitledProgramName = "Untitled";
    void changeProgramName (int index, const juce::String& newName) override;
    /** Writes the host state chunk. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Reads the host state chunk. */
    void setStateInformation (const void* data, int sizeInBytes) override;
    /** Stores the host's play head, null included: hosts hand one over per block. */
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    /** Mono/mono or stereo/stereo, with an input. */
    bool isBusesLayoutSupported (const juce::AudioProcessor::BusesLayout& layouts) const override;
    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    /** Describes this object as an internal ("Native") plug-in of type pluginType. */
    void fillInPluginDescription (juce::PluginDescription& description) const override;

    //=======================================================================
    // Own operations.

    /** Hands a description to the object's effects chain; always true. */
    virtual bool loadEffect (std::unique_ptr<juce::PluginDescription> description);
    /** True while state is being loaded or applied. */
    virtual bool isLoading();
    /** True while state is being saved. */
    virtual bool isSaving();
    /** The subclass's preparation. */
    virtual void prepareToPlay_internal (double sampleRate, int blockSize) = 0;
    /** The subclass's block processing. */
    virtual void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;
    /** A block the subclass sits out while it loads, with its input in `buffer`; by default
        nothing. Audio thread, never allocating or waiting. */
    virtual void processWhileLoading (juce::AudioBuffer<float>& buffer) noexcept { juce::ignoreUnused (buffer); }
    /** Which versions wrote the current preset and its audio asset: "<preset> <asset>", 0 where unknown. */
    virtual juce::String getCurrentPresetDebug();
    /** Re-applies the current state. */
    virtual void refreshPreset();
    /** Uploads the object's assets; the loop player overrides it. */
    virtual void uploadAssets (bool);
    void valueChanged (juce::Value& value) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    /** A new editor component of the subclass. */
    virtual juce::Component* createNativeUI() = 0;
    /** Raises the shared debug flag; the base has no view. */
    virtual juce::Component* getDebugView();
    /** Loads a dropped or chosen audio file; the loop player overrides it. */
    virtual void loadAudio (juce::File file);
    /** Called after the settings tree was read. */
    virtual void settingsLoaded (juce::ValueTree settings);
    /** A web answer about the object's preset or asset. */
    virtual void API_InfoFinished (API_Adaptor::Response response);
    /** A finished download for the object. */
    virtual void API_DownloadFinished (API_Adaptor::Response response);
    /** Reads the per-effect settings file. */
    virtual void loadSettings();
    /** Writes the per-effect settings file. */
    virtual void saveSettings();
    /** Restores the subclass's own keys from its scene. */
    virtual void loadScene (juce::ValueTree scene);
    /** Writes the subclass's own keys into its scene. */
    virtual void saveScene (juce::ValueTree scene);
    /** Restores the subclass's part of the session. */
    virtual void loadSession (juce::ValueTree session);
    /** Writes the subclass's part of the session. */
    virtual void saveSession (juce::ValueTree session);
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeParentChanged (juce::ValueTree& tree) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;

    //=======================================================================
    /** The object's effects chain; the product processor makes its own on first use. Null otherwise. */
    EffectsHost* getEffectsHost();
    /** Registers every parameter of the array not registered yet, and listens to each. */
    void initParams();
    /** On the product processor only: reads the settings file in the background, once. */
    void loadSettingsIfNeeded();

    //=======================================================================
    // Preset metadata and packs.

    /** The current preset's metadata tree itself: what is set on it is the object's metadata. */
    juce::ValueTree getCurrentMetadata();
    /** The pack folders among this plug-in's factory and user presets, each name once, in natural order. */
    juce::StringArray getPresetPacks();
    /** The preset names (".fx" files, without extension) directly inside a pack folder of this
        plug-in's factory and user presets, each once, in natural order; an empty pack means
        directly inside the plug-in's folders. A pack name that is no plain folder name gives none. */
    juce::StringArray getPresetsInPack (const juce::String& pack);
    /** The pack names found in the given preset folders, in that order of search: each direct
        sub-folder's name without extension, each text once, in natural order. */
    static juce::StringArray findPresetPacks (const juce::Array<juce::File>& presetFolders);
    /** Makes sure the library holds a pack node, with a child "presets", for the "pack" of every
        entry of presetsTree (asking the web service about new ones), then returns packsTree
        itself, not a copy. The flag is unused. Any thread but the audio one. */
    juce::ValueTree getPackTree (bool unused = false);

    // Audio path (InternalPluginAudio.cpp, InternalPluginFactory.cpp).

    /** Mixes the dry copy of the block into a processed buffer by "Mix" and "Enabled". */
    void mixToBuffer (juce::AudioBuffer<float>& buffer) noexcept;
    /** The product's output limiter: identity up to 1, bends to 1.25 at 1.5, flat above; NaN gives -1.25. */
    static float softClip (float x) noexcept;
    /** A new internal effect of the given type with its parameters registered, or null; the caller owns it. */
    static InternalPlugin* CreatePluginInstance (INTERNAL_PLUGIN_TYPE type);

    //=======================================================================
    // Modulators and MIDI in the block (InternalPluginMods.cpp).

    /** Audio thread, once per block before the subclass runs: the MIDI input level, program
        changes and the MIDI history (product processor), then, unless a state is loading, MIDI
        learn and the modulators. The MIDI buffer is read, never changed; nothing here
        allocates or waits. */
    void processMods (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept { processMods (buffer, midi, isLoading()); }
    /** The same, told whether a state is loading by a caller that has already asked this block. */
    void processMods (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool loading) noexcept;
    /** Message thread: loads the preset before the current one in presetNames, wrapping. */
    void prevPreset();
    /** Message thread: loads the preset after the current one in presetNames, wrapping. */
    void nextPreset();
    /** Message thread: loads entry index of presetNames (the empty name when out of range). */
    void setPreset (int index);
    /** A modulator of the kind for the parameter (may be null), reusing a free slot or appending
        one; null when every slot is taken by another. */
    AutoMod::Ptr getOrCreateModFor (AutoMod::MOD_TYPE type, MidiParam* param);
    /** Replaces slot index by a new modulator of the kind, unless the slot's modulator is fixed. */
    void setMod (int index, AutoMod::MOD_TYPE type);
    /** Appends a modulator of kind 0 to 4; returns the last modulator of the array. */
    AutoMod::Ptr addMod (AutoMod::MOD_TYPE type);
    /** Removes slot index with its depth column; the only slot is turned plain instead. */
    void removeMod (int index);

    //=======================================================================
    // Parameters and host notification (InternalPluginParams.cpp).

    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    /** The display name, prefixed by "(plug-in) " when a slot of the chain hosts the parameter. */
    const juce::String getParameterName (int index) override;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    /** Makes this object's effects chain the focused one. */
    void focus();
    /** True when this object's chain is the focused one. */
    bool isFocused();

    //=======================================================================
    // Host state chunk (InternalPluginState.cpp).

    /** The state tree type: getName() with everything but letters, digits and '_' removed. */
    juce::Identifier getPlugID() const;
    /** Builds the state tree from the current parameters, strips, modulators and subclass. */
    juce::ValueTree SaveVar (bool includeSession);
    /** Parses a chunk (XML-in-binary or binary tree) and asks for its load; a malformed one is
        ignored. A preset's XML form loses its session. */
    void setStateFromData (const void* data, int size, StateOrigin origin);
    /** Makes the tree the state, resolves "loaded_preset" inside the preset folders, asks for the load. */
    void LoadVar (juce::ValueTree tree, StateOrigin origin = StateOrigin::preset);
    /** Replaces the scene's content by this object's nested state. */
    void saveToTree (juce::ValueTree& scene);
    /** Takes a nested state as this object's state and asks for its load. */
    void loadFromTree (juce::ValueTree& scene);
    /** A free-form property of the state, or the default. */
    juce::var getPresetProperty (juce::String name, const juce::var& defaultValue);
    /** Sets a free-form property of the state. */
    void setPresetProperty (juce::String name, juce::var value);
    /** The current state tree handle (it may be swapped by another thread at any time). */
    juce::ValueTree getStateTree() const;
    /** Swaps in a new state tree handle, with where it comes from. */
    void setStateTree (juce::ValueTree newState, StateOrigin origin = StateOrigin::preset);

    //=======================================================================
    // Preset model and loading (InternalPluginPresets.cpp).

    /** The current preset's name: metaTree's "name", else stateTree's "loaded_preset". Caller's thread. */
    virtual juce::String getCurrentPresetName();
    /** The node of presetsTree for a preset name in its proper spelling, appended when missing;
        a name that differs from the current preset's only in case finds the current one's node.
        Never invalid. Caller's thread. */
    juce::ValueTree getMetaForPreset (juce::String name);
    /** Loads a preset by name: finds its file, points metaTree at its node and hands the
        decoded state to the load-save thread; a missing file is asked of the web service and the
        load ends there. Without forceReload the current preset is not loaded again; with it, a
        missing file is always asked for. Message thread, or a scanner's own thread. */
    virtual void loadPreset (const juce::String& presetName, bool forceReload);
    /** Asks the web client for a preset's file; a second request in a row for the same name is
        swallowed, a third goes out again. Caller's thread. */
    void downloadPreset (juce::String name);
    /** A preset file's "state" text as bytes: hexadecimal digit pairs in either case; every other
        character (blanks, line breaks, letters beyond f) is skipped. Pure; any thread. */
    static juce::MemoryBlock decodePresetState (const juce::String& text);
    /** The name of the last preset download asked for by any object of the process. Any thread. */
    static juce::String getLastDownloadAttempt();

    //=======================================================================
    // Preset files (InternalPluginPresetFiles.cpp).

    /** The ".fx" file of a preset name at any depth of this plug-in's user preset folder, else
        of its factory folder; an empty file when there is none. Of several copies the user's
        own ("User") wins, then the name's proper spelling, then the newest; the other copies
        of the user folder are set aside (setAsidePreset), except the user's own, which stay.
        Nothing is deleted. Caller's thread (message, searcher, scanner, load-save). */
    juce::File getPresetFile (juce::String name);
    /** A preset file as a tree; an invalid tree when it is not a preset (unreadable, no
        attributes on its root, or larger than maxPresetFileBytes), in which case a file of this
        plug-in's user folder is set aside as damaged. Caller's thread. */
    juce::ValueTree loadPresetXml (juce::File file);
    /** A preset file's XML document; null when it does not parse or the file is larger than
        maxPresetFileBytes, which is refused before any of it is read. Pure; any thread. */
    static std::unique_ptr<juce::XmlElement> parsePresetFile (const juce::File& file);
    /** Moves a preset file of this plug-in's user folder that is damaged, or a copy that gives
        way to another of its name, byte for byte, into damagedPresetFolder() / plug-in name /
        its place below the user folder, under a new name when that is taken. Nothing is
        deleted: the user may still want what it holds. True when it moved. Caller's thread. */
    bool setAsidePreset (const juce::File& file) const;
    /** Where set-aside preset files are kept: beside the preset folder, never walked for presets. */
    static juce::File damagedPresetFolder();
    /** No preset comes near this size; a larger file is refused unread, so that no read of a
        huge file stalls the thread that loads. */
    static constexpr juce::int64 maxPresetFileBytes = 16 * 1024 * 1024;
    /** Takes a freshly written file of that name into the preset list and tells the listeners.
        Message thread. */
    void refreshPresetFromFile (juce::String name);
    /** Takes a preset file into presetsTree and presetNames; a loose file of the user folder
        moves into its pack folder ("User" without pack), or is set aside where that folder
        holds its file name already. An unparsable file is forgotten and,
        inside the user folder, set aside as damaged. Message thread or a scanner's thread. */
    void addPreset (juce::File file);
    /** Writes the current state and metadata as the preset file of metaTree's name, in the
        pack folder of the account, then deletes other copies of that name in the user folder.
        Nothing happens while a state loads; nothing is written without a name or state. Returns
        the file written, or an empty file when nothing was (the old files then all stay).
        Waits for stateLock, which nobody holds while waiting for the message thread. Any thread
        but the audio one. */
    juce::File saveCurrentPreset();

    //=======================================================================
    // Preset and asset metadata (InternalPluginMetadata.cpp). The merges only try stateLock
    // and drop their record when it is held: a merge never blocks its caller.

    /** Merges a preset record into its node of presetsTree (found by proper name). Records of
        another product, without a name or typed "asset" change nothing. A record announcing a
        newer version sets the local file aside and asks for the new one; a preset of the "User"
        folder is never replaced by a record. Any thread but the audio one. */
    void updateLibraryMeta (juce::ValueTree record);
    /** Merges an asset record into the library's samples index (under the library's lock) and,
        when it is the current asset's, into metaTree's "asset" child; a missing audio file is
        then downloaded. Any thread but the audio one. */
    void addAssetMetaData (juce::ValueTree record, bool unused = false);
    /** The id of the current preset's asset: the "asset" child's "id" (the child is made when
        missing), else metaTree's "asset_id", else its "asset_clip"; -1 when none is known. */
    int getAssetId();
    /** Where the asset's audio is fetched from: its "download_link", else "audio_link", else
        "preview_link" (a present but empty one ends the search), with old media folders mended.
        An outdated link asks once for fresh asset metadata. Any thread but the audio one. */
    juce::URL getAssetURL();
    /** Where the asset's audio lies once fetched; an empty file when it has no address. */
    juce::File getAssetFile();
    /** Asks the web service for the current preset's record: by its id, else by its name. Only
        the product processor asks. Synchronous: sent on the caller's thread (never the message
        thread's job); otherwise queued. Any thread but the audio one. */
    void refreshPresetMeta (bool synchronous);
    /** Asks the web service about the current asset and, when synchronous, merges the answer
        to its own request. Blocks for the request when synchronous. Any thread but the audio one. */
    virtual void refreshAssetMeta (bool synchronous);
    /** The text that marks an asset link of the service's retired media store. */
    static constexpr const char* outdatedMediaMarker = "/media_legacy/";

    //=======================================================================
    // Web answers (InternalPluginWebAnswers.cpp).

    /** Walks the web client's stored answers, newest first, routes each into the metadata,
        takes finished preset downloads in (loading the one that waited for its file) and
        removes each answer it handled. Message thread. */
    void APIAdaptorFinished();

    /** New empty "meta" and "state" trees; other holders keep the old ones, listeners of the
        members hear of the replacement. */
    void clearMetaAndState();

    //=======================================================================
    /** The modulators in slot order; the array's own lock is the modulator lock. */
    ModulatorArray mods;
    /** Meeting point of the load-save worker and the audio callback around the loading fade. */
    LoadingFadeHandshake loadingFadeState;

    //=======================================================================
    std::unique_ptr<Preset_Scanner> contentScanner;
    AudioNode inNode { "in" };
    AudioNode outNode { "out" };
    bool followHostTransport = true;
    float currentSampleRate = 44100.0f;
    /** Set by the automation recorder on the message thread, read by gesture callbacks on any thread. */
    std::atomic<bool> recordingAutomation { false };
    MidiParam placeholderBeatParam { "none", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam placeholderSwitchParam { "none", juce::NormalisableRange<float> (0.0f, 1.0f) };
    bool isInEffectSlot = false;
    /** True when "Enabled" is off and the effect is to pass its input itself. In an effect slot
        the slot crossfades on that same switch and needs the effect's own output to fade from,
        so there the effect keeps processing. Audio thread (any thread may ask). */
    bool isSwitchedOffHere() const noexcept { return ! isInEffectSlot && enabledParam.getValueObject()->value.load() == 0.0f; }
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> loadingFade { 0.0f };
    juce::int64 lastStateLoadTime = 0;
    /** MIDI activity 0..1: [0] of the block's input (modulation pass), [1] of the product's MIDI
        out. Written by the audio thread, read by meters on the message thread. */
    std::atomic<float> midiLevels[2] = { 0.0f, 0.0f };
    /** The MIDI activity value at index (0 for an unknown index). Any thread, lock-free. */
    float getMidiLevel (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, 2) ? midiLevels[index].load (std::memory_order_relaxed) : 0.0f;
    }
    juce::String pendingPresetName;
    juce::ChangeBroadcaster loadRequest;
    std::unique_ptr<PresetSearcher> presetSearcher;
    std::atomic<float> cpuLoad { 0.0f };
    bool isProductProcessor = false;
    /** Indices of the parameters whose gestures run now (the first numTouchedParams), in
        storage that never grows: at most maxTouchedParams are held at once. */
    static constexpr int maxTouchedParams = 64;
    std::array<int, maxTouchedParams> touchedParams {};
    int numTouchedParams = 0;
    bool armToRec = false;
    int lastProgramChange = -1;
    juce::AudioBuffer<float> workBuffer;
    std::unique_ptr<PlugLoadSave> plugLoadSave;
    /** How many instances in the process have loadJobMayRun set. While none has, no chain can be
        loading, and the audio thread's loading test walks no chain and takes no slot's lock. */
    static inline std::atomic<int> loadJobsMayRun { 0 };
    /** Sets or clears loadJobMayRun and keeps the process's count of set flags. Any thread. */
    void setLoadJobMayRun (bool mayRun) noexcept;
    juce::CriticalSection stateLock;
    juce::ValueTree packsTree { "packs" };
    juce::ValueTree presetsTree { "presets" };
    juce::ValueTree metaTree { "meta" };
    juce::ValueTree stateTree { "state" };
    juce::ValueTree settingsTree { "settings" };
    juce::ValueTree presetTree { "preset" };
    juce::StringArray allPresetNames;
    juce::StringArray presetNames;
    /** Quick-launch preset names, slot i at entry i; guarded by favoritesLock, since the
        frame's quick launch and the settings load-save thread both use them. */
    juce::StringArray favorites;
    juce::CriticalSection favoritesLock;
    bool loadDefaultPreset = true;
    juce::String defaultPresetName { "Default" };
    std::atomic<bool> presetLoadAsked { false };
    INTERNAL_PLUGIN_TYPE pluginType = -1;
    API_Adaptor apiAdaptor;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::ChangeBroadcaster modsChanged;
    std::unique_ptr<EffectsHost> effectsHost;
    bool isSamplePlayer = false;
    bool usesBaseMix = false;
    /** Its owner blends each of its blocks with the dry copy itself, through mixToBuffer. */
    bool mixedByOwner = false;
    MidiParam enabledParam { "intPlugEnabled", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam gainParam { "Gain", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam mixParam { "Mix", juce::NormalisableRange<float> (0.0f, 1.0f) };
    juce::AudioBuffer<float> dryBuffer;
    /** The dry/wet share in use, gliding to "Mix" (0 while "Enabled" is off). Audio thread. */
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixSmoother { 0.0f };
    /** The glide length mixSmoother takes after the first block since preparing, which ramps
        across the block from where the share was. Audio thread. */
    int mixGlideLength = 0;
    MidiParam liveParam { "live", juce::NormalisableRange<float> (0.0f, 1.0f) };
    juce::String notificationText;
    float notificationProgress = 0.0f;

    /** Puts the input strip's gains and the dry/wet share where they are headed, with no fade:
        a processor whose very first block must sound as every later one (a loop whose take
        starts there). After prepareToPlay, before the audio thread first runs it. */
    void startSettled() noexcept;

    /** No parameter of an internal processor asks for every point of a host's queue: each is
        set to the queue's last, as JUCE's wrapper does. */
    bool wantsEveryPoint (const juce::AudioProcessorParameter&) noexcept override { return false; }
    /** The points handed over next fall at `offset`: getChangeOffset gives it to the listeners
        the wrapper's value change reaches. Audio thread. */
    void setPointOffset (int offset) noexcept override { changeOffset = offset; }

    /** The gain at which the block's own input stands in for what the processor makes while
        it loads, and as its first block after preparing fades in: 1 for an effect, whose
        bypass is its input. Audio thread. */
    virtual float bypassInputGain (int channel) const noexcept;

protected:
    /** The sample of the block at which the parameter change being delivered falls: a learned
        MIDI event's position while the learners run, a host's queued point's while the VST3
        wrapper hands the points over, else 0, as hosts deliver their changes before the block.
        Audio thread. */
    int getChangeOffset() const noexcept { return changeOffset; }

    /** Stops the worker, preset-searching and scanning threads and waits for them. Every
        subclass calls it first in its destructor: the workers call the subclass's virtual
        operations, which must not run while the subclass is being destroyed. Idempotent. */
    void stopBackgroundWork();

    /** Ends every parameter, change and tree callback into this instance, under the message
        thread's lock. The base does it as it goes; a subclass whose callbacks use its own
        members calls it in its destructor before they go, once its own message-thread work
        has ended: a host may delete us on a thread of its own while the message thread is
        about to call in. Idempotent. */
    void stopListening();

    /** Held while a listener leaves broadcasters that the message thread delivers from: the
        message thread's lock, or, for a worker told to stop while the message thread waits for
        a worker, the guard that keeps that wait from ending. Empty only where no message
        manager, and so no delivery, is left. */
    class UnlistingLock
    {
    public:
        UnlistingLock() = default;
        UnlistingLock (UnlistingLock&&) = default;

    private:
        friend class InternalPlugin;
        std::unique_ptr<juce::MessageManagerLock> messageThreadLock;
        std::unique_ptr<juce::ScopedLock> waitGuard;
    };

    /** A host's restore brings the values the host can read in at once, from the thread the
        host restores on; the worker applies the rest of the state later. */
    virtual void restoreHostValues (juce::ValueTree restored);

    /** The lock a destructor cannot do without: it can neither stay listed nor unlist while a
        delivery may run. A thread told to stop, which the thread-aware lock refuses, unlists
        under the wait guard while the message thread waits for a worker (it delivers nothing
        then, and would wait for us in vain), and otherwise waits for the lock as any thread does.
        Never the audio thread. */
    static UnlistingLock lockForUnlisting();

    /** For effects with embedded ones: takes the head the host hands over, null included (its
        play head may be gone after the block), and hands it on to each embedded effect that does
        not hold it yet; a null entry is skipped. Whichever thread calls setPlayHead. */
    void keepPlayHead (juce::AudioPlayHead* head, std::initializer_list<juce::AudioProcessor*> embedded = {});

private:
    /** Set before the worker starts a settings or state job and cleared as the job ends: while it
        is clear the audio thread's loading test skips asking the worker, whose state is cold.
        Private, so that every change goes through setLoadJobMayRun and its count. */
    std::atomic<bool> loadJobMayRun { false };

    bool listening = true;

    /** Moves an own preset file out of the way of the download of its newer version; it comes
        back when the download fails (restoreSetAside) and goes once the new file is in place
        (dropSetAside). Caller's thread; the list has its own lock. */
    void setAsideForDownload (const juce::String& name, const juce::File& file);
    void restoreSetAside (const juce::String& name);
    void dropSetAside (const juce::String& name);
    /** A finished download: a preset file of this plug-in is taken in, and loaded when it is the
        one the loader waits for. Message thread. */
    void takeInDownload (const API_Adaptor::Response& answer);
    /** One stored answer, by the path it answers. Message thread. */
    void handleWebAnswer (const API_Adaptor::Response& answer);
    /** True when a user-information answer describes the signed-in account. */
    bool describesSignedInAccount (const juce::ValueTree& info) const;
    /** Writes an asset record into the library's samples index under the library's lock. */
    void writeToSamplesIndex (const juce::ValueTree& record, int id);

    struct SetAsideFile
    {
        juce::String name;
        juce::File original, copy;
    };
    juce::Array<SetAsideFile> setAsideFiles;
    juce::CriticalSection setAsideLock;
    /** The last outdated asset link fresh metadata was asked for; guarded by stateLock. One ask
        per link: a service that keeps sending it must not be asked without end. */
    juce::String lastOutdatedLinkAsked;

    /** presetDir / the legal form of getName(); an empty file when the name is not legal. */
    juce::File getUserPresetFolder() const;
    /** The lock of presetsTree's children: a refresh makes presetsTree the library's own list,
        which the library's workers change under the library's lock, so every change or walk of
        it here takes that same lock (after stateLock, where both are held). Any thread. */
    juce::CriticalSection& presetsLock() const;
    /** Stands in for the library's lock while the process has no library: the tree is then
        this object's own. */
    mutable juce::CriticalSection ownPresetsLock;
    /** True when file lies in the user's own folder, getUserPresetFolder() / "User", without
        passing a link. */
    bool isUsersOwnPreset (const juce::File& file) const;
    /** Deletes file when it lies inside getUserPresetFolder() without passing a link; true when deleted. */
    bool deleteOwnPresetFile (const juce::File& file) const;
    /** True when file lies inside getUserPresetFolder() without passing a link. */
    bool ownsPresetFile (const juce::File& file) const;
    /** Where a preset file lying loose in the user folder belongs: the user folder / the legal
        form of pack ("User" when empty) / its file name. An empty file for any other file. */
    juce::File packFolderFileFor (const juce::File& file, const juce::String& pack) const;

    /** One block of at most the prepared length, as the steps below, hostOffset samples into
        the host's block. */
    void processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int hostOffset) noexcept;
    /** Whether the block can be worked on in the host's own memory: the copies in and out would be identities. */
    static bool canWorkInPlace (const juce::AudioBuffer<float>& buffer, int numWork) noexcept;
    /** After an in-place block: gives workBuffer the clear mark the block ended with. */
    void keepClearMark() noexcept;
    /** Copies the host's first channels into the working buffer. */
    void copyIntoWorkBuffer (const juce::AudioBuffer<float>& buffer, int numWork) noexcept;
    /** The block being worked on: workBuffer's own storage, or hostView over the host's channels. */
    juce::AudioBuffer<float>& work() noexcept { return *workTarget; }
    /** Product only: asks for the default preset when due and moves the shared play head on
        for a piece of numSamples, hostOffset samples into the host's block. */
    void followTransport (int numSamples, int hostOffset) noexcept;
    /** The subclass's processing and dry/wet mix, or silence (the dry copy fades in) while loading. */
    void runSubclassOrDry (const juce::MidiBuffer& midi, int numSamples, bool loading) noexcept;
    /** The subclass's processing, its dry/wet mix and, on the product, the preview player. */
    void runSubclass (const juce::MidiBuffer& midi, int numSamples) noexcept;
    /** Whether the block's loading fade or mix will hear the dry copy, or an effect may read it. */
    bool needsDryCopy (bool loading) const noexcept;
    /** The wet share "Mix" and "Enabled" ask for now. */
    float wetTarget() const noexcept;
    /** Crossfades between the dry copy and the processed signal by the loading fade. */
    void applyLoadingFade (int numSamples) noexcept;
    /** mixToBuffer with the block's loading state already read. */
    void mixDryInto (juce::AudioBuffer<float>& buffer, bool loading) noexcept;
    /** Product only: the output limiter and the block's MIDI out with its meter. */
    void limitAndSendMidi (juce::MidiBuffer& midi, int numSamples) noexcept;
    /** Stores the block's processing time as a fraction of its duration. */
    void measureCpuLoad (juce::int64 startTicks, int numSamples) noexcept;
    /** Writes the working pair back to every host channel. */
    void copyToHostChannels (juce::AudioBuffer<float>& buffer, int numWork) noexcept;
    /** Moves a MIDI meter's level towards the block's events (note-on velocity, aftertouch,
        controller value, pitch bend), or lets it decay over a block without events. */
    static void followMidiLevel (std::atomic<float>& level, const juce::MidiBuffer& midi) noexcept;
    void postDefaultPresetLoadIfDue() noexcept;

    juce::MidiBuffer blockMidi, pieceMidi, pieceMidiOut;
    int preparedBlockSize = 0;
    /** The block's wet target, read once so the dry copy and the mix agree. */
    float blockWet = 1.0f;
    static constexpr int cpuLoadInterval = 8;
    int blocksUntilTimed = 0;
    ValueCache<float> loadingFadeGain;
    int preparedChannels = 2;
    /** Refers to the host's channels and owns no storage: it is pointed again, never resized,
        so it never allocates, and workBuffer's own storage stays as prepared. */
    juce::AudioBuffer<float> hostView;
    juce::AudioBuffer<float>* workTarget = &workBuffer;

    /** Applies the "Live" switch to the enable parameter (colour, trigger mode, range). */
    void applyLiveSwitch();
    /** Job 2 of the worker: fades out, then applies the tree; false when it was abandoned. */
    bool applyState (juce::ValueTree tree, StateOrigin origin, juce::Thread& worker);
    /** Loads the parameters' scenes from a state tree by their save scope; commands come back
        released. A host's restore loads the meta parameters too. */
    void loadParameterScenes (juce::ValueTree tree, StateOrigin origin);
    /** Makes the first numMods modulators match the tree's "mod<i>" nodes; false when the worker is asked to stop. */
    bool applyModulatorScenes (juce::ValueTree tree, int numMods, juce::Thread& worker);
    /** Marks a state tree as waiting for the worker and asks the message thread to start it. */
    void requestStateLoad();
    /** Waits a bounded time for a running apply-state job; true when no state is left pending. */
    bool settleRunningLoad();
    /** A state tree was handed over and its job has not started yet. */
    std::atomic<bool> stateLoadPending { false };
    /** The state tree handle with its origin, read together under stateTreeHandleLock. */
    juce::ValueTree getStateTree (StateOrigin& origin) const;
    /** Guards the stateTree handle and stateOrigin against a swap from another thread. */
    mutable juce::SpinLock stateTreeHandleLock;
    StateOrigin stateOrigin = StateOrigin::preset;
    /** Number of host restores that asked to be applied (tests and diagnostics). */
    std::atomic<int> statesApplied { 0 };
    /** The parameter list handed to the modulators; rebuilt by the audio thread within its
        reserved storage when the parameter count changes. */
    juce::Array<MidiParam*> modTargets;
    /** The name the settings were read under; the file is written under it again, since the
        product processor writes its settings from the base's destructor. */
    juce::String settingsName;
    /** Guards touchedParams, which gestures change from the message and load-save threads. */
    juce::SpinLock touchedLock;
    /** Output side of the learners' MIDI pass, which they never write. */
    juce::MidiBuffer midiScratch;
    /** The one event the learners are offered at a time, so commands act in the order sent. */
    juce::MidiBuffer learnerEvent;
    int changeOffset = 0;
    class AudioThreadRequests;
    std::unique_ptr<AudioThreadRequests> audioThreadRequests;
    /** Message thread: turns a touch of parameter index into a recording step sequencer. */
    void recordGesture (int index);
    /** The way to the host's controller, shared with the registered parameters: closed from
        releaseResources (a host tearing the instance down calls it before it terminates its
        controller) and from the destructor, open again from prepareToPlay. */
    std::shared_ptr<HostLink> hostLink = std::make_shared<HostLink>();
    /** Tells the host of a change of what the processor shows, unless the link is closed. */
    void tellHostOfDisplayChange (const juce::AudioProcessorListener::ChangeDetails& details);

public:
    /** How many state trees the worker has applied to the end. */
    int getNumStatesApplied() const noexcept { return statesApplied.load(); }

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (InternalPlugin)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPlugin)
};
