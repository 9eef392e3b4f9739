/*
 * Tests the scanner that loads, refreshes and downloads presets in bulk on its own thread: how it
 * reads its list of names, orders entries, waits for a load and stops. Loads need the message
 * thread, so the tests keep the message loop running while the scanner or a helper thread waits.
 * The poll interval is set to 100 ms where time is measured, which turns a number of polls into a
 * duration. The tests that stop or feed list mode write the list file before starting the scanner.
 */
#include "ScannerTestHelpers.h"
#include "../online/StandInServer.h"

#include <thread>

using namespace scanner_testing;

namespace preset_scanner_test
{
class Rescanner : public ScannerFixture
{
protected:
    /** Runs loadSync on a thread of its own while this (message) thread dispatches; returns its
        result and how long it took in ms. */
    std::pair<bool, double> timedLoadSync (const juce::String& name)
    {
        std::atomic<bool> done { false };
        bool result = false;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        double took = 0.0;
        std::thread worker ([&] {
            result = scanner().loadSync (name);
            took = juce::Time::getMillisecondCounterHiRes() - start;
            // Set last: once the loop below sees it, the result and the time have been written.
            done = true;
        });
        // Waiting in join() straight away would stop the dispatching that loadSync depends on.
        runMessageLoopUntil ([&] { return done.load(); }, 60000);
        worker.join();
        return { result, took };
    }
};

TEST (RefreshList, NamesAreSplitAtCommasOutsideQuotes)
{
    struct Case
    {
        const char* text;
        juce::StringArray names;
    };
    // Quotes protect a comma and are themselves removed. A comma at the end leaves an empty last
    // name, while a line break is merely trimmed and separates nothing.
    for (const auto& c : { Case { "\"a, b\",c,", { "a, b", "c", "" } },
                           Case { "One,\n Two \n", { "One", "Two" } },
                           Case { "One,\n", { "One", "" } } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (InternalPlugin::Preset_Scanner::parseRefreshList (c.text), c.names);
    }
}

TEST_F (Rescanner, RefreshAllWalksTheListInVersionTextOrderWithProgress)
{
    struct Entry
    {
        const char* name;
        const char* version;
    };
    // Versions are compared as text. "1.10" comes before "1.9" because '1' is below '9', and
    // "10.0" comes last because '.' is below '0'.
    for (const auto& e : { Entry { "Nine", "1.9" }, Entry { "Ten", "10.0" }, Entry { "Tenth", "1.10" } })
    {
        writeLoadable (user (juce::String ("Pack/") + e.name + ".fx"), e.name);
        plugin.getMetaForPreset (e.name).setProperty ("preset_name", e.name, nullptr).setProperty ("product_version", e.version, nullptr);
    }
    // An entry without name and version sorts first as empty text. It cannot be loaded but still
    // counts as a step.
    plugin.presetsTree.appendChild (juce::ValueTree ("Preset"), nullptr);

    runCommand (Preset_Scanner::refreshAllCommand);

    // Four entries make steps of 25 percent, shown after the step's share is added, so the last
    // reads 100. The first text has two spaces because its name is empty.
    EXPECT_EQ (shown, juce::StringArray ("REFRESH -  25.0", "REFRESH - Tenth 50.0", "REFRESH - Nine 75.0", "REFRESH - Ten 100.0"));
    // The refresh sorts the plug-in's tree itself, not a copy, so the new order is visible here.
    juce::StringArray order;
    for (const auto& entry : plugin.presetsTree)
        order.add (entry["name"].toString());
    EXPECT_EQ (order, juce::StringArray ("", "Tenth", "Nine", "Ten"));
    EXPECT_EQ (plugin.getCurrentPresetName(), "Ten");
    // Even the nameless entry is given an "asset" child on the way.
    EXPECT_TRUE (plugin.presetsTree.getChild (0).getChildWithName ("asset").isValid());
}

TEST (VersionSorter, ComparesVersionTextsByCodePoint)
{
    using Sorter = InternalPlugin::Preset_Scanner::MyVersionSorter;
    // A null version leaves the property out altogether; such an entry compares as empty text and
    // so comes before "0".
    auto v = [] (const char* version) {
        juce::ValueTree t ("Preset");
        if (version != nullptr)
            t.setProperty ("product_version", version, nullptr);
        return t;
    };
    EXPECT_EQ (Sorter::compareElements (v ("1.10"), v ("1.9")), -1);
    EXPECT_EQ (Sorter::compareElements (v ("9.0"), v ("10.0")), 1);
    EXPECT_EQ (Sorter::compareElements (v (nullptr), v ("0")), -1);
    EXPECT_EQ (Sorter::compareElements (v ("2.0"), v ("2.0")), 0);
}

TEST_F (Rescanner, LoadSyncGivesUpOnTheCurrentPresetAndWaitsForDownloads)
{
    scanner().pollIntervalMs = 100;
    writeLoadable (user ("Pack/Warm.fx"), "Warm");
    writeLoadable (user ("Pack/Cold.fx"), "Cold");
    // Makes "Warm" the current preset, which the next call relies on.
    ASSERT_TRUE (timedLoadSync ("Warm").first);

    // The current preset starts no load: 31 polls, then the name is still current.
    const auto [current, took] = timedLoadSync ("Warm");
    EXPECT_TRUE (current);
    // 31 polls of 100 ms take about 3100 ms; the lower bound allows one poll less, the upper one
    // some delay on a slow machine.
    EXPECT_GE (took, 3000.0);
    EXPECT_LT (took, 3100.0 + 1500.0 * testing_helpers::slowdown);   // well below a second round of polls

    // A download of the owner's that outlasts the load: 24 quiet polls after it ends.
    testing_helpers::StandInServer server;
    testing_helpers::StandInServer::Reply slow;
    slow.body = juce::MemoryBlock ("abc", 3);
    slow.delayMs = 2000;
    server.answer ("media/slow.wav", slow);
    const auto target = juce::File::createTempFile (".wav");
    plugin.apiAdaptor.addDownload (juce::URL (server.address ("media/slow.wav")), target);
    // The download has to be running before the load starts, or loadSync would find nothing to
    // wait for.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return plugin.apiAdaptor.isDownloading(); }));

    double downloadEnded = 0.0, returned = 0.0;
    bool loaded = false;
    std::atomic<bool> done { false };
    // A thread is started here instead of through timedLoadSync, because the loop below must also
    // note when the download ends.
    std::thread worker ([&] {
        loaded = scanner().loadSync ("Cold");
        returned = juce::Time::getMillisecondCounterHiRes();
        done = true;
    });
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        if (downloadEnded == 0.0 && ! plugin.apiAdaptor.isDownloading())
            downloadEnded = juce::Time::getMillisecondCounterHiRes();
        return done.load();
    },
                                      20000));
    worker.join();
    EXPECT_TRUE (loaded);
    EXPECT_EQ (plugin.getCurrentPresetName(), "Cold");
    // 24 polls of 100 ms make 2400 ms. The end of the download is noticed only when the loop next
    // looks, which can shorten the measured time, hence the lower bound of 2250.
    EXPECT_GE (returned - downloadEnded, 2250.0);
    EXPECT_LT (returned - downloadEnded, 2400.0 + 1500.0 * testing_helpers::slowdown);
    target.deleteFile();
}

TEST_F (Rescanner, AStopEndsListModeAndThePackDownloadWithinASecond)
{
    testing_helpers::StandInServer server;
    server.answerJson ("presets/get_pack/", R"({"presets": ["Nope 1", "Nope 2", "Nope 3", "Nope 4", "Nope 5"]})");
    Preset_Scanner::getRefreshListFile().getParentDirectory().createDirectory();
    // No preset has any of these names, so the scanner keeps waiting for loads and is still in the
    // middle of the list when it is stopped.
    Preset_Scanner::getRefreshListFile().replaceWithText ("Nope 1, Nope 2, Nope 3, Nope 4, Nope 5");
    scanner().pollIntervalMs = 100;

    for (const int command : { (int) Preset_Scanner::refreshAllCommand, (int) Preset_Scanner::downloadPackCommand })
    {
        SCOPED_TRACE (command);
        // The mode is set before the thread starts, and the thread is started by hand so that the
        // test can interrupt it.
        scanner().mode = command;
        scanner().startThread();
        ASSERT_TRUE (runMessageLoopUntil ([this] { return scanner().busy.load(); }));
        testing_helpers::runMessageLoopFor (200);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // This only raises the flag. The message loop goes on running below while the thread finds
        // its way out.
        scanner().signalThreadShouldExit();
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! scanner().isThreadRunning(); }));
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0 * testing_helpers::slowdown);
    }
    // Both commands ran, but only the pack download asks the server for a pack.
    EXPECT_EQ (server.requestsTo ("presets/get_pack/").size(), 1u);
    EXPECT_EQ (server.requestsTo ("presets/get_pack/")[0].fieldList(), "product_name=Glitch Machine&pack_name=");
}

TEST_F (Rescanner, AListNameThatDoesNotLoadSavesAndUploadsNothing)
{
    testing_helpers::StandInServer server;
    server.answerJson ("presets/upload_preset/", "{}");
    writeLoadable (user ("User/Warm.fx"), "Warm");
    Preset_Scanner::getRefreshListFile().getParentDirectory().createDirectory();
    // Gives three names: one in quotes without a preset, "Warm", and an empty one after the last
    // comma. Only "Warm" may be saved and uploaded.
    Preset_Scanner::getRefreshListFile().replaceWithText ("\"Not, There\",Warm,");

    runCommand (Preset_Scanner::refreshAllCommand, 60000);

    const auto uploads = server.requestsTo ("presets/upload_preset/");
    ASSERT_EQ (uploads.size(), 1u);
    EXPECT_EQ (uploads[0].field ("preset_name"), "Warm");
    EXPECT_TRUE (Preset_Scanner::getRefreshListFile().existsAsFile());
    // List mode shows no progress (the save shows its own notice).
    for (const auto& text : shown)
        EXPECT_FALSE (text.startsWith ("REFRESH")) << text;
    // Saving after the failed load would have written the wrong preset under this name.
    EXPECT_FALSE (user ("User/Not, There.fx").exists());
}
}   // namespace preset_scanner_test
