/*
 * Checks the shared data object's commands, its plugin list file and its reaction to audio device
 * changes. The object lives as long as some SharedResourcePointer holds it, so a scope around the
 * pointer plays the part of one program run, and a new pointer afterwards is the next start.
 * Changes to the list or the device arrive through the message loop, which is why the tests run
 * the loop until the file or the set-up shows the expected state. FakeDeviceType supplies a device
 * without hardware, so rates and block sizes are known in advance.
 */
#include "framework/MySharedData.h"
#include "framework/globals.h"
#include "library/AudioPlayer.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

namespace
{
// Returns -1 for a file that is missing, empty, not valid XML or has another root, which keeps it
// apart from a valid list with 0 entries. Callers can therefore poll it while the file has not
// been written yet.
int countPluginEntries (const juce::File& file)
{
    auto xml = juce::XmlDocument::parse (file);
    if (xml == nullptr || ! xml->hasTagName ("KNOWNPLUGINS"))
        return -1;
    int n = 0;
    for (auto* e : xml->getChildWithTagNameIterator ("PLUGIN"))
        n += (e != nullptr) ? 1 : 0;
    return n;
}

/** An output-only device that opens at whatever it is asked and never runs a callback. */
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice() : AudioIODevice ("Fake Out", "Fake") {}
    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0, 96000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 1024 }; }
    int getDefaultBufferSize() override { return 256; }
    // Takes the rate and block size without checking them against the lists above. The empty
    // string returned means success to JUCE.
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outs, double sr, int bs) override
    {
        outputs = outs; rate = sr; block = bs; opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* cb) override
    {
        // The callback hears of the start before it is stored, and of the stop before it is
        // dropped. It may read the rate and block size here, so open must have set them already.
        if (cb != nullptr)
            cb->audioDeviceAboutToStart (this);
        callback = cb;
    }
    void stop() override
    {
        if (callback != nullptr)
            callback->audioDeviceStopped();
        callback = nullptr;
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger outputs;
    double rate = 0.0;
    int block = 0;
    bool opened = false;
};

// Offers a single output called "Fake Out" and no inputs; an index of -1 stands for no device.
class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    FakeDeviceType() : AudioIODeviceType ("Fake") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : juce::StringArray ("Fake Out");
    }
    int getDefaultDeviceIndex (bool forInput) const override { return forInput ? -1 : 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override { return device != nullptr && ! asInput ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // The caller owns the returned device. An unknown or empty name gives null.
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return outputName == "Fake Out" ? new FakeDevice() : nullptr;
    }
};
} // namespace

// The two ids are compared as an array, so their order counts as well. An unknown id must leave
// the info it was given untouched, make perform return false and open no window.
TEST (MySharedDataCommands, OffersManageAndDownloadPluginsAndNothingElse)
{
    juce::SharedResourcePointer<MySharedData> shared;

    juce::Array<juce::CommandID> ids;
    shared->getAllCommands (ids);
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({ 204, 208 }));

    struct Case { juce::CommandID id; const char* name; const char* description; };
    const Case cases[] = {
        { 204, "Manage Plugins", "Manage the plugin list" },
        { 208, "Download Plugins", "" },
    };
    for (const auto& c : cases)
    {
        // Starts with the id and no names, so the texts checked below can only come from
        // getCommandInfo.
        juce::ApplicationCommandInfo info (c.id);
        shared->getCommandInfo (c.id, info);
        EXPECT_EQ (info.shortName, c.name);
        EXPECT_EQ (info.description, c.description);
        EXPECT_EQ (info.categoryName, "General");
        EXPECT_EQ (info.flags, 0);
        EXPECT_TRUE (info.defaultKeypresses.isEmpty());

        // Registered once by the constructor, with this object as the first target.
        EXPECT_EQ (shared->commandManager.getNameOfCommand (c.id), c.name);
    }
    EXPECT_EQ (shared->commandManager.getFirstCommandTarget (204), &shared.get());

    juce::ApplicationCommandInfo other (999);
    other.shortName = "untouched";
    shared->getCommandInfo (999, other);
    EXPECT_EQ (other.shortName, "untouched");

    EXPECT_FALSE (shared->perform (juce::ApplicationCommandTarget::InvocationInfo (999)));
    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    // Null ends the search for a target here, so a command this object does not handle goes no
    // further.
    EXPECT_EQ (shared->getNextCommandTarget(), nullptr);
}

TEST (MySharedDataCommands, MissingPluginsXmlIsCreatedEmptyThenHoldsTheNativeEffects)
{
    const auto file = MySharedData::getKnownPluginListFile();
    // The constructor creates the file, so this has to be checked before the first pointer is
    // made.
    ASSERT_FALSE (file.exists());

    juce::SharedResourcePointer<MySharedData> shared;
    ASSERT_TRUE (file.existsAsFile());
    // The constructor leaves 0 bytes, and the list itself is written later from the message loop.
    // Until then countPluginEntries gives -1, so the wait below cannot end early.
    EXPECT_EQ (file.getSize(), 0);

    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return countPluginEntries (file) == 20; }));

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("\r\n"));
    auto xml = juce::XmlDocument::parse (file);
    for (auto* e : xml->getChildWithTagNameIterator ("PLUGIN"))
    {
        EXPECT_EQ (e->getStringAttribute ("format"), "custom");
        EXPECT_EQ (e->getStringAttribute ("category"), "Native");
        EXPECT_EQ (e->getStringAttribute ("manufacturer"), "Tarnwick Software");
    }

    // No temporary file is left beside it.
    EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*plugins*").size(), 1);
}

// The three stages share one file: a run that edits the list, a start that reads the edited file,
// and a start that meets broken XML. Each stage needs the previous shared object to be gone, since
// only construction reads the file.
TEST (MySharedDataCommands, EveryChangeOfTheListRewritesTheFileAndAStartAddsTheNativesBack)
{
    const auto file = MySharedData::getKnownPluginListFile();
    {
        juce::SharedResourcePointer<MySharedData> shared;
        // Waits for the first write, so that the 19 seen later can only come from the removal.
        ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return countPluginEntries (file) == 20; }));

        // Copies the description, because the pointer returned by getTypeForFile is a temporary
        // that ends with this statement.
        const auto gain = *shared->knownPluginList.getTypeForFile ("Gain");
        shared->knownPluginList.removeType (gain);
        shared->knownPluginList.addToBlacklist ("/plugins/Bad.vst3");
        // Both edits are made before the loop runs, so a file with 19 entries already holds the
        // blacklist entry and the next lines need no wait of their own.
        EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return countPluginEntries (file) == 19; }));
        EXPECT_TRUE (file.loadFileAsString().contains ("BLACKLISTED id=\"/plugins/Bad.vst3\""));
        EXPECT_FALSE (file.loadFileAsString().contains ("name=\"Gain\""));
    }

    // The next start enters the removed native effect again and keeps the blacklist.
    {
        juce::SharedResourcePointer<MySharedData> shared;
        // The list in memory is complete as soon as the constructor returns; only the file follows
        // later.
        EXPECT_EQ (shared->knownPluginList.getNumTypes(), 20);
        EXPECT_TRUE (shared->knownPluginList.getBlacklistedFiles().contains ("/plugins/Bad.vst3"));
        EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return file.loadFileAsString().contains ("name=\"Gain\""); }));
    }

    // A broken file is read as nothing and replaced by a valid one.
    file.replaceWithText ("<KNOWNPLUGINS><PLUGIN");
    // The previous scope has released the object, so this pointer constructs a new one that reads
    // the broken text.
    juce::SharedResourcePointer<MySharedData> shared;
    EXPECT_EQ (shared->knownPluginList.getNumTypes(), 20);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return countPluginEntries (file) == 20; }));
}

// Takes the device through three states: none, a default one and a chosen one. Only the last may
// write the settings, and the preview player is prepared only if it exists already.
TEST (MySharedDataCommands, DeviceChangesReachTheSharedSetupSettingsAndPreviewPlayer)
{
    juce::SharedResourcePointer<MySharedData> shared;
    // A ValueTree is a handle to shared data, so properties stored later by the shared object show
    // up here.
    auto settings = shared->getSettingsFor (shared->getCurrentProductName());

    shared->deviceManager = std::make_unique<juce::AudioDeviceManager>();
    auto& devices = *shared->deviceManager;
    // Added before initialise, because JUCE creates the machine's own device types only when the
    // manager has none.
    devices.addAudioDeviceType (std::make_unique<FakeDeviceType>());
    // The manager was replaced by hand, so the shared object has to be registered with the new one
    // to hear of its changes.
    devices.addChangeListener (&shared.get());

    // No device yet: a sample rate of 0 changes nothing.
    devices.sendChangeMessage();
    // Nothing is expected to change, so there is no condition to wait for; the loop just gets time
    // to deliver the message.
    testing_helpers::runMessageLoopFor (50);
    EXPECT_EQ (shared->deviceSetup.sampleRate, 44100.0);
    EXPECT_EQ (shared->deviceSetup.bufferSize, 512);

    // A default device has no state to save; no preview player is made for it.
    ASSERT_TRUE (devices.initialise (0, 2, nullptr, true).isEmpty());
    // With no wishes given, JUCE takes the lowest offered rate of at least 44100 and the device's
    // default block size: 48000 rather than 96000, and 256.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return shared->deviceSetup.sampleRate == 48000.0; }));
    EXPECT_EQ (shared->deviceSetup.bufferSize, 256);
    EXPECT_EQ (shared->deviceSetup.outputDeviceName, "Fake Out");
    EXPECT_FALSE (settings.hasProperty ("audioDevice"));
    EXPECT_EQ (shared->previewPlayer, nullptr);

    // A chosen set-up is stored as XML text and prepares the existing preview player.
    auto* player = shared->getPreviewPlayer();
    auto setup = devices.getAudioDeviceSetup();
    setup.sampleRate = 96000.0;
    setup.bufferSize = 1024;
    // Passing true marks the set-up as the user's choice, and only then does the device manager
    // have a state to save.
    ASSERT_TRUE (devices.setAudioDeviceSetup (setup, true).isEmpty());
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return shared->deviceSetup.sampleRate == 96000.0; }));
    EXPECT_EQ (shared->deviceSetup.bufferSize, 1024);
    EXPECT_EQ (shared->currentSampleRate.load(), 96000.0);
    EXPECT_EQ (shared->currentBlockSize.load(), 1024);
    EXPECT_EQ (player->getSampleRate(), 96000);

    auto stored = juce::XmlDocument::parse (settings["audioDevice"].toString());
    ASSERT_NE (stored, nullptr);
    EXPECT_TRUE (stored->hasTagName ("DEVICESETUP"));
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "Fake Out");

    // Stops the fake device while the shared object and its player are still there to be told.
    devices.closeAudioDevice();
}
