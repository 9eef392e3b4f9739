#pragma once

#include "../framework/PresetTestHelpers.h"
#include "library/PresetScanner.h"
#include "ui/style/MessageWindows.h"

namespace scanner_testing
{
using preset_testing::ProbePlugin;
using testing_helpers::runMessageLoopUntil;

/** A probe named like the glitch sequencer, whose product folder has a blank to replace. */
class GlitchProbe : public ProbePlugin
{
public:
    const juce::String getName() const override { return "Glitch Machine"; }
};

/** The content scanner of a probe, with fast polls, a clean desktop, user folder and "presets"
    list, and every message text caught. */
class ScannerFixture : public preset_testing::PresetFolders
{
protected:
    void SetUp() override
    {
        PresetFolders::SetUp();
        Preset_Scanner::getRefreshListFile().deleteFile();
        Preset_Scanner::getExportFolder().deleteRecursively();
        userFolderOf (plugin).deleteRecursively();
        MessageWindows::setPresenter ([this] (const juce::String& text) { shown.add (text); });
        plugin.contentScanner = std::make_unique<Preset_Scanner> (plugin);
        scanner().pollIntervalMs = 10;
    }

    void TearDown() override
    {
        scanner().signalThreadShouldExit();
        scanner().stopThread (10000);
        MessageWindows::setPresenter (nullptr);
        Preset_Scanner::getRefreshListFile().deleteFile();
        Preset_Scanner::getExportFolder().deleteRecursively();
        userFolderOf (plugin).deleteRecursively();
        PresetFolders::TearDown();
    }

    using Preset_Scanner = InternalPlugin::Preset_Scanner;
    Preset_Scanner& scanner() { return *plugin.contentScanner; }

    /** Runs a command to its end. */
    void runCommand (int command, int timeoutMs = 30000)
    {
        scanner().mode = command;
        scanner().startThread();
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! scanner().isThreadRunning(); }, timeoutMs));
        // Texts shown at the end still wait for the message thread.
        ASSERT_TRUE (testing_helpers::runDeferredWork());
    }

    /** A preset file of the probe that loads (its state is a real chunk of the probe). */
    juce::File writeLoadable (const juce::File& file, const juce::String& name, const juce::StringPairArray& extra = {})
    {
        const auto chunk = state_testing::chunkOf (plugin);
        return preset_testing::writePreset (file, name, juce::String::toHexString (chunk.getData(), (int) chunk.getSize(), 1), extra);
    }

    juce::File user (const juce::String& rel) { return userFolderOf (plugin).getChildFile (rel); }

    GlitchProbe plugin;
    juce::StringArray shown;
};
}   // namespace scanner_testing
