#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include "framework/CustomPlayHead.h"
#include "framework/MidiHistory.h"
#include <mutex>

class MidiParam;
class EffectsHost;
class LibraryManager;
class AudioPlayer;

/** State that every plug-in instance of the process shares: the user data, the
    per-plug-in settings trees, the known plug-ins with their formats, the shared
    play head, the current sample rate and block size, the commands, the content
    library and the preview player.

    Never made directly: every holder keeps a juce::SharedResourcePointer to it,
    the first holder creates it and the last one destroys it. Its constructor runs
    under that pointer's spin lock, so it never waits on the message thread. */
class MySharedData : public juce::ChangeListener,
                     public juce::ApplicationCommandTarget
{
public:
    MySharedData();
    ~MySharedData() override;

    //==============================================================================
    // Commands and the known-plug-in list.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info) override;
    juce::ApplicationCommandTarget* getNextCommandTarget() override;

    //==============================================================================
    // User data and product queries.

    /** Records a device manager's current set-up and keeps it under "audioDevice" of the
        product's settings; a manager without a running device changes nothing. Message thread. */
    void followAudioDevice (juce::AudioDeviceManager& manager);

    /** Writes the user data tree to its file, without the password, atomically. */
    void saveUserData();
    /** The product's display name, "Varnock". */
    juce::String getCurrentProductName() const;
    /** The settings tree of one plug-in, read from its file on first request (shared, not a copy:
        hold settingsLock while using it). */
    juce::ValueTree getSettingsFor (const juce::String& pluginName);
    /** The product's own child of the user data tree, made when missing. */
    juce::ValueTree getProductNode();
    /** The account e-mail, or noAccountEmail when nobody has signed in. */
    juce::String getEmail() const;
    /** The account id, or -1. */
    int getUserId() const;
    /** True for an in-house account. It only decides what the interface shows: the client
        grants nothing on it, the server decides. */
    bool isAdministrator() const;
    /** Merges a user-information answer of the web service into the profile fields. */
    void update_TW_UserData (juce::ValueTree info);
    /** The display name, or empty. */
    juce::String getUserName() const;
    /** Every loadable effect of the known-plug-in list (no instruments), in the reverse of the
        list's order: the list keeps the newest first, so this gives the oldest first. */
    juce::Array<juce::PluginDescription> getEffectsList();
    /** The process's preview player, made on first request; never null. */
    AudioPlayer* getPreviewPlayer();

    /** The identity used in place of an e-mail when nobody has signed in. */
    static const juce::String noAccountEmail;
    /** The product settings' key for the web service's root address ("https://host/"). */
    static const juce::Identifier webServiceRootKey;
    /** Shown when the settings name a plain http root off this machine, which is not used. */
    static const juce::String insecureRootMessage;

    /** The user data file. */
    static juce::File getUserDataFile();
    /** A processor's settings file, named by the processor and always inside the settings folder. */
    static juce::File getSettingsFile (const juce::String& pluginName);
    /** "plugins.xml": the known-plug-in list as juce writes it, rewritten whole whenever the list changes. */
    static juce::File getKnownPluginListFile();

    /** Property keys of the user data tree that only this machine sets: the web service
        never changes them, and those that are secret never reach the disk. */
    static bool isLocalOnlyKey (const juce::Identifier& key);
    /** Keys that never reach the user data file. */
    static bool isSecretKey (const juce::Identifier& key);
    /** True for an address the web client may use as its root: https with a host, or plain
        http to this machine itself (localhost, 127.x.x.x). */
    static bool isUsableWebServiceRoot (const juce::String& address);
    /** Drops every secret key from a user data tree. */
    static void removeSecrets (juce::ValueTree& tree);

    /** How many shared states are alive in the process (0 or 1). */
    static int getNumLiveInstances() noexcept;

    //==============================================================================
    juce::ValueTree userData { "userData" };
    /** Every processor's settings tree; instances of one kind share theirs. Read and written by
        the instances' load-save threads and the message thread, always under settingsLock. */
    juce::ValueTree allSettings { "ALLSettings" };
    juce::CriticalSection settingsLock;

    // Diagnostic switches: flipped on the message thread, read on the audio thread and while painting.
    std::atomic<bool> debugMode { false };
    std::atomic<bool> noGraphPainting { false };
    std::atomic<bool> noAudioProcessing { false };

    juce::WeakReference<MidiParam> lastTouchedParam;
    juce::WeakReference<EffectsHost, juce::ReferenceCountedObject> focusedEffectsHost;

    /** The plug-in formats the effect slots host, registered on the first call. JUCE's LV2
        format reads every installed bundle as it is made, which a process that hosts no
        plug-in never needs. Any thread but the audio thread; a second caller waits for the first. */
    juce::AudioPluginFormatManager& pluginFormats();

private:
    // Declared here so that the formats still outlive the members below them, as they did.
    juce::AudioPluginFormatManager formatManager;
    std::once_flag formatsRegistered;

public:
    juce::KnownPluginList knownPluginList;

    MidiHistory midiHistory;

    CustomPlayHead playHead;

    /** The audio device as its manager reports it. Message thread only. */
    juce::AudioDeviceManager::AudioDeviceSetup deviceSetup;
    /** The rate and block size the processors were last prepared for, or the device runs at;
        what the audio thread reads instead of deviceSetup. */
    std::atomic<double> currentSampleRate { 44100.0 };
    std::atomic<int> currentBlockSize { 512 };

    juce::File directory;

    std::unique_ptr<AudioPlayer> previewPlayer;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;

    juce::ApplicationCommandManager commandManager;

    std::unique_ptr<LibraryManager> library;

private:
    /** Runs work now when this thread may touch the message thread's objects, else posts it there. */
    static void runOnMessageThread (std::function<void()> work);
    void readKnownPluginList();
    void writeKnownPluginList();
    void readUserData();
    void applyWebServiceRoot();
    void emptyUpdateFolder();

    JUCE_DECLARE_WEAK_REFERENCEABLE (MySharedData)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MySharedData)
};
