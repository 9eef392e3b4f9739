#pragma once

#include "StateTestHelpers.h"
#include "framework/globals.h"
#include "online/API_Adaptor.h"

#include <gtest/gtest.h>

namespace juce
{
// Readable failures: gtest prints these as the paths and names they hold.
inline std::ostream& operator<< (std::ostream& os, const File& file) { return os << file.getFullPathName(); }
inline std::ostream& operator<< (std::ostream& os, const StringArray& names) { return os << "[" << names.joinIntoString (" | ") << "]"; }
}   // namespace juce

namespace preset_testing
{
using state_testing::ProbePlugin;

/** A probe whose state is a fixed handful of bytes, so that a written file can be compared. */
class FixedStatePlugin : public ProbePlugin
{
public:
    const juce::String getName() const override { return "Fixture Plug"; }
    void getStateInformation (juce::MemoryBlock& block) override { block = bytes; }
    juce::MemoryBlock bytes { "\x0a\xff\x00", 3 };
};

/** Counts the change messages a broadcaster sends. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : source (b) { source.addChangeListener (this); }
    ~ChangeCounter() override { source.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    juce::ChangeBroadcaster& source;
    int count = 0;
};

/** Writes a preset file as the writer would, with the given state text and extra attributes,
    and sets its modification time ageMs in the past. */
inline juce::File writePreset (const juce::File& file, const juce::String& name, const juce::String& state = "0a ff 00",
                               const juce::StringPairArray& extra = {}, juce::int64 ageMs = 0)
{
    juce::ValueTree preset ("Preset");
    preset.setProperty ("name", name, nullptr);
    for (const auto& key : extra.getAllKeys())
        preset.setProperty (juce::Identifier (key), extra[key], nullptr);
    preset.setProperty ("product_version", "9.07", nullptr);
    preset.setProperty ("state", state, nullptr);
    preset.appendChild (juce::ValueTree ("asset"), nullptr);
    file.getParentDirectory().createDirectory();
    file.replaceWithText (preset.createXml()->toString());
    file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::milliseconds (ageMs));
    return file;
}

/** A preset file of the probe whose "Drive" is drive, so that a load shows which file it read. */
inline juce::File writeProbePreset (const juce::File& file, const juce::String& name, float drive, juce::int64 ageMs = 0)
{
    ProbePlugin source;
    source.param (0).updateValue (drive, false, 0.0);
    const auto chunk = state_testing::chunkOf (source);
    return writePreset (file, name, juce::String::toHexString (chunk.getData(), (int) chunk.getSize(), 1), {}, ageMs);
}

/** Points the factory presets at a temporary folder and the web client nowhere for the test's
    lifetime. */
class PresetFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        factoryRoot = juce::File::createTempFile ("factory");
        ASSERT_TRUE (factoryRoot.createDirectory().wasOk());
        setFactoryPresetDirForTests (factoryRoot);
        // No test talks to the real service; those that need one start the stand-in.
        previousRoot = API_Adaptor::getRootAddress();
        API_Adaptor::setRootAddress ({});
    }

    void TearDown() override
    {
        setFactoryPresetDirForTests ({});
        API_Adaptor::setRootAddress (previousRoot);
        factoryRoot.deleteRecursively();
    }

    /** Signs p's process in with an account: a curator's or an ordinary one. */
    static void signIn (InternalPlugin& p, bool curator)
    {
        p.sharedData->userData.setProperty ("email", curator ? "Ed@Tarnwick.com" : "someone@example.com", nullptr);
    }

    static juce::File userFolderOf (InternalPlugin& p) { return presetDir.getChildFile (p.getName()); }
    juce::File factoryFolderOf (InternalPlugin& p) const { return factoryRoot.getChildFile (p.getName()); }

    /** Every file below a folder, as paths relative to it, sorted and joined by " | ". */
    static juce::String filesBelow (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            names.add (entry.getFile().getRelativePathFrom (folder));
        names.sort (false);
        return names.joinIntoString (" | ");
    }

    juce::File factoryRoot;
    juce::String previousRoot;
};
}   // namespace preset_testing
