/*
 * Checks how the shared object is created, filled and released: all holders get one instance, and
 * it goes with the last of them. Constructing the object is what reads plugins.xml, clears the
 * update folder and unpacks archives, so the file tests lay out their files first and create a
 * holder afterwards. A test that needs a second start must let every holder go before it, or it
 * would just join the living object. Work left to the message thread is checked through
 * runMessageLoopUntil, because nothing queued there runs while a test merely blocks or sleeps.
 */
#include "framework/MySharedData.h"
#include "framework/SharedDataHold.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "ui/style/StyleSheet.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

namespace
{
/** Writes a zip archive whose entries have the given names and texts. */
void writeZip (const juce::File& zipFile, const juce::StringPairArray& entries)
{
    juce::ZipFile::Builder builder;
    // The stream keeps its own copy of the text (the last argument, true), since the temporary
    // block is gone before writeToStream reads it. Level 0 stores the bytes uncompressed, and the
    // builder takes ownership of the stream.
    for (const auto& name : entries.getAllKeys())
        builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (entries[name].toRawUTF8(), entries[name].getNumBytesAsUTF8()), true),
                          0, name, juce::Time::getCurrentTime());
    // A FileOutputStream opens an existing file at its end, so an old archive would otherwise stay
    // in front of the new one.
    zipFile.deleteFile();
    // The output stream does not create missing folders itself.
    zipFile.getParentDirectory().createDirectory();
    juce::FileOutputStream out (zipFile);
    // ASSERT_TRUE returns from the enclosing function on failure, which is why this helper has to
    // return void.
    ASSERT_TRUE (out.openedOk());
    builder.writeToStream (out, nullptr);
}
} // namespace

TEST (MySharedData, HoldersShareOneObjectThatGoesWithTheLast)
{
    // A count above zero here would mean that an earlier test left a holder behind.
    EXPECT_EQ (MySharedData::getNumLiveInstances(), 0);
    {
        // Held on the heap so that the first holder can go before the second one; plain locals
        // would be destroyed in the reverse order.
        auto first = std::make_unique<juce::SharedResourcePointer<MySharedData>>();
        juce::SharedResourcePointer<MySharedData> second;
        EXPECT_EQ (&first->get(), &second.get());
        EXPECT_EQ (MySharedData::getNumLiveInstances(), 1);
        first.reset();
        EXPECT_EQ (MySharedData::getNumLiveInstances(), 1);
    }
    EXPECT_EQ (MySharedData::getNumLiveInstances(), 0);
}

TEST (MySharedData, TheLastHoldLetGoOnAHostThreadReleasesItOnTheMessageThread)
{
    // The shared state's broadcasters and timers call back on the message thread: deleted on a
    // host thread, one of them could be running meanwhile.
    struct Holder : SharedDataHold
    {
    };
    // Declared outside both lambdas, so that one thread can make the hold and another can let it
    // go.
    std::unique_ptr<Holder> holder;
    juce::WaitableEvent made, released;
    // The message thread is blocked meanwhile: neither making nor letting go waits for it.
    testing_helpers::HostThread making ([&] {
        holder = std::make_unique<Holder>();
        made.signal();
    });
    // The time limit turns a deadlock between the two threads into a failure instead of a hang.
    ASSERT_TRUE (made.wait (10000));
    EXPECT_EQ (MySharedData::getNumLiveInstances(), 1);
    testing_helpers::HostThread releasing ([&] {
        holder.reset();
        released.signal();
    });
    ASSERT_TRUE (released.wait (10000));
    // The reset has already returned on the host thread, yet the object still lives: its deletion
    // waits for the message thread, which has dispatched nothing so far. This check has to come
    // before the message loop runs.
    EXPECT_EQ (MySharedData::getNumLiveInstances(), 1);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([] { return MySharedData::getNumLiveInstances() == 0; }, 10000));

    // Let go on the message thread, it goes at once.
    holder = std::make_unique<Holder>();
    holder.reset();
    EXPECT_EQ (MySharedData::getNumLiveInstances(), 0);
}

TEST (MySharedData, StartsWithItsDefaults)
{
    juce::SharedResourcePointer<MySharedData> shared;

    EXPECT_NE (StyleSheet::getDefault(), nullptr);
    EXPECT_EQ (shared->deviceSetup.sampleRate, 44100.0);
    EXPECT_EQ (shared->deviceSetup.bufferSize, 512);
    EXPECT_EQ (shared->directory, juce::File::getSpecialLocation (juce::File::userDesktopDirectory));
    ASSERT_EQ (shared->midiHistory.size(), 20);
    EXPECT_TRUE (shared->midiHistory[19].isNoteOn());
    EXPECT_EQ (shared->midiHistory[19].getNoteNumber(), 1);

    juce::StringArray formats;
    for (auto* format : shared->pluginFormats().getFormats())
        formats.add (format->getName());
    EXPECT_TRUE (formats.contains ("VST3"));
    EXPECT_TRUE (formats.contains ("LV2"));

    EXPECT_TRUE (appDir.getChildFile ("plugins.xml").existsAsFile());
    // The same 20 entries that NativePluginListTest.cpp counts for the built-in effects.
    EXPECT_EQ (shared->knownPluginList.getNumTypes(), 20);
    EXPECT_TRUE (MySharedData::getUserDataFile().existsAsFile());

    // The library starts from the message thread, not under the construction lock.
    EXPECT_FALSE (shared->library->hasStarted());
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return shared->library->hasStarted(); }));
}

TEST (MySharedData, ReadsScannedPluginsAndBlacklistFromPluginsXml)
{
    appDir.createDirectory();
    appDir.getChildFile ("plugins.xml").replaceWithText (
        "<KNOWNPLUGINS><BLACKLISTED id=\"/bad/one.vst3\"/>"
        "<PLUGIN name=\"Ext\" format=\"VST3\" category=\"Fx\" manufacturer=\"Someone\" version=\"1\" "
        "file=\"/x/Ext.vst3\" uniqueId=\"1234\" isInstrument=\"0\" numInputs=\"2\" numOutputs=\"2\"/>"
        "</KNOWNPLUGINS>");

    juce::SharedResourcePointer<MySharedData> shared;
    // 20 built-in effects and the one PLUGIN element make 21; the blacklisted file is kept in a
    // list of its own and adds no type.
    EXPECT_EQ (shared->knownPluginList.getNumTypes(), 21);
    EXPECT_TRUE (shared->knownPluginList.getBlacklistedFiles().contains ("/bad/one.vst3"));
    EXPECT_NE (shared->knownPluginList.getTypeForFile ("/x/Ext.vst3"), nullptr);
}

TEST (MySharedData, EmptiesUpdateFolderButKeepsItsSubFolders)
{
    // One loose file and one file inside a sub-folder: the first has to go and the second has to
    // stay.
    updateDir.getChildFile ("sub").createDirectory();
    updateDir.getChildFile ("old.pkg").replaceWithText ("x");
    updateDir.getChildFile ("sub").getChildFile ("keep.txt").replaceWithText ("y");

    juce::SharedResourcePointer<MySharedData> shared;
    EXPECT_FALSE (updateDir.getChildFile ("old.pkg").exists());
    EXPECT_TRUE (updateDir.getChildFile ("sub").getChildFile ("keep.txt").existsAsFile());
}

TEST (MySharedData, UnpacksArchivesOnceAndOnlyInsideTheFolder)
{
    // Where "../x" would land if the entry name were simply resolved against appDir.
    const auto outside = appDir.getParentDirectory().getChildFile ("x");
    const auto absoluteTarget = juce::File ("/etc/x");
    // If this file existed beforehand, the check after unpacking could not tell where it came
    // from.
    ASSERT_FALSE (absoluteTarget.exists());

    MySharedData::getUserDataFile().getParentDirectory().createDirectory();
    // The file starts out empty, so any text found in it later must have come from an archive.
    MySharedData::getUserDataFile().replaceWithText ("");

    juce::StringPairArray entries;
    entries.set ("pack/readme.txt", "hello");
    entries.set ("../x", "escaped");
    entries.set ("/etc/x", "absolute");
    entries.set ("Settings/user", "clobbered");
    entries.set ("plugins.xml", "<broken/>");
    writeZip (appDir.getChildFile ("content.zip"), entries);
    // The same entries under an upper-case extension: this archive is expected to be left alone,
    // neither unpacked nor renamed.
    writeZip (appDir.getChildFile ("SHOUTING.ZIP"), entries);

    {
        // The inner scope ends the first start. Were this holder still alive further down, the
        // second one would share its object and no second start would take place.
        juce::SharedResourcePointer<MySharedData> shared;
        EXPECT_EQ (appDir.getChildFile ("pack/readme.txt").loadFileAsString(), "hello");
        EXPECT_FALSE (outside.exists());
        EXPECT_FALSE (absoluteTarget.exists());
        EXPECT_EQ (MySharedData::getUserDataFile().loadFileAsString(), "");
        // Still the 20 built-in effects, so the broken plugins.xml from the archive did not get in
        // the way of the list.
        EXPECT_EQ (shared->knownPluginList.getNumTypes(), 20);
        EXPECT_FALSE (appDir.getChildFile ("content.zip").exists());
        EXPECT_TRUE (appDir.getChildFile ("content.zip.unpacked").existsAsFile());
        EXPECT_TRUE (appDir.getChildFile ("SHOUTING.ZIP").existsAsFile());
    }

    // A second start does not unpack the renamed archive again.
    appDir.getChildFile ("pack/readme.txt").replaceWithText ("edited");
    juce::SharedResourcePointer<MySharedData> again;
    EXPECT_EQ (appDir.getChildFile ("pack/readme.txt").loadFileAsString(), "edited");
}

TEST (MySharedData, StartsOnAHostThreadWithoutWaitingForTheMessageThread)
{
    // Set after the holder is assigned, so once this thread reads true it may also use the holder,
    // which is not atomic itself.
    std::atomic<bool> built { false };
    std::unique_ptr<juce::SharedResourcePointer<MySharedData>> holder;

    // The message thread (this one) is busy waiting and dispatches nothing meanwhile.
    testing_helpers::HostThread host ([&]
    {
        holder = std::make_unique<juce::SharedResourcePointer<MySharedData>>();
        built = true;
    });
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    // Sleeping dispatches no messages. A constructor that waited for the message thread would
    // therefore never finish, and the loop would run into its 10 second limit.
    while (! built && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);
    ASSERT_TRUE (built);

    // What belongs to the message thread follows once it runs again.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return StyleSheet::getDefault() != nullptr && (*holder)->library->hasStarted(); }));
    // This is the message thread, so the object is deleted within the call and the count can be
    // checked right after it.
    holder.reset();
    EXPECT_EQ (MySharedData::getNumLiveInstances(), 0);
}
