/*
 * Checks what loading a preset by name does from start to end: finding the file, applying its
 * state, asking a server for a missing or newer one, and setting damaged files aside. States are
 * applied after loadPreset has returned, so the tests wait with waitForApplied, or run the message
 * loop for a while to show that nothing arrives. The download tests use local servers, one that
 * answers and one that stays silent. The last two tests save whole looper instances and load them
 * into new ones, once while audio is running and once for each switch in both directions.
 */
#include "PresetTestHelpers.h"
#include "../AllocationCounter.h"
#include "../engine/LooperRig.h"
#include "online/StandInServer.h"

#include <filesystem>
#include <iostream>
#include <set>
#include <sys/stat.h>

using namespace preset_testing;
using testing_helpers::runMessageLoopUntil;

namespace preset_load_test
{
/** The file's identity on disk: a move keeps it, a copy does not. */
std::uintmax_t fileId (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (std::uintmax_t) info.st_ino : 0;
}

using PresetLoad = PresetFolders;

/** A server that takes connections and never answers while it lives: a download to it stays
    running until the server goes. */
class SilentServer : private juce::Thread
{
public:
    SilentServer() : juce::Thread ("silent server")
    {
        // Port 0 lets the system pick a free port. The listener is opened before the thread
        // starts, so address() can give the real port as soon as the constructor has returned.
        listener.createListener (0, "127.0.0.1");
        startThread();
    }
    ~SilentServer() override
    {
        // The flag is set before the listener closes, so a thread woken by the closing sees that
        // it has to leave. Closing ends a wait for a connection that never came, and stopThread
        // ends the wait in the loop.
        signalThreadShouldExit();
        listener.close();
        stopThread (5000);
    }
    juce::String address (const juce::String& path) const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/" + path; }

private:
    void run() override
    {
        // Takes a single connection and holds it open without reading or answering. The socket is
        // owned here, so the connection is dropped when the thread ends, which in turn ends the
        // client's download. The pointer is null if the listener was closed first.
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
        while (! threadShouldExit())
            wait (10);
    }
    juce::StreamingSocket listener;
};

TEST_F (PresetLoad, TheCurrentPresetInAnotherCaseLoadsOnlyWhenForced)
{
    ProbePlugin p;
    writeProbePreset (userFolderOf (p).getChildFile ("User/Warm Pad.fx"), "Warm Pad", 0.8f);
    // Makes the preset the current one without loading it, so the parameter still has its starting
    // value of 0.5 and not the 0.8 in the file.
    p.metaTree = p.getMetaForPreset ("Warm Pad");

    p.loadPreset ("warm pad", false);
    // Gives a wrongly started load the time to show itself before the count is checked.
    testing_helpers::runMessageLoopFor (100);
    EXPECT_EQ (p.getNumStatesApplied(), 0);
    EXPECT_NEAR (p.param (0).getValue(), 0.5f, 1e-6f);

    p.loadPreset ("warm pad", true);
    ASSERT_TRUE (state_testing::waitForApplied (p, 1));
    EXPECT_NEAR (p.param (0).getValue(), 0.8f, 1e-6f);
}

TEST_F (PresetLoad, ALoadPointsTheMetadataAtThePresetsNodeAndAppliesItsState)
{
    ProbePlugin p;
    ChangeCounter changes (p);
    const auto file = writeProbePreset (userFolderOf (p).getChildFile ("Keys/Soft Keys.fx"), "Soft Keys", 0.25f);

    p.loadPreset ("soft_keys", false);
    ASSERT_TRUE (state_testing::waitForApplied (p, 1));
    EXPECT_NEAR (p.param (0).getValue(), 0.25f, 1e-6f);
    // Comparing two ValueTrees asks whether they refer to the same node, not whether their
    // contents are equal. A copy with the same properties would fail here.
    EXPECT_EQ (p.metaTree, p.getMetaForPreset ("Soft Keys")) << "meta and the node are one tree";
    EXPECT_EQ (p.metaTree["name"].toString(), "Soft Keys");
    EXPECT_EQ (p.metaTree["preset_name"].toString(), "Soft Keys");
    // "path" holds the full path, whereas "file" is relative to the plug-in's user folder.
    EXPECT_EQ (p.metaTree["path"].toString(), file.getFullPathName());
    EXPECT_EQ (p.metaTree["file"].toString(), "Keys/Soft Keys.fx");
    EXPECT_EQ (p.pendingPresetName, "Soft Keys");
    EXPECT_LE (p.metaTree.getNumChildren(), 1) << "at most one asset child";
    EXPECT_GE (changes.count, 1);
}

TEST_F (PresetLoad, AMissingPresetIsDownloadedOnceForTwoAsks)
{
    testing_helpers::StandInServer server;   // answers 404: nothing arrives
    ProbePlugin p;
    const auto requests = [&] { return server.requestsTo ("presets/download_preset/").size(); };
    // Total requests after each ask: the first is sent, the second in a row is swallowed, and the
    // third is sent again.
    const size_t expected[] = { 1, 1, 2 };
    for (auto count : expected)
    {
        p.loadPreset ("Far Away", false);
        // Waits for both conditions: the request has to be counted and its failed download has to
        // be over before the next ask.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! p.apiAdaptor.isDownloading() && requests() == count; })) << count;
        EXPECT_EQ (p.getNumStatesApplied(), 0);
    }
    EXPECT_EQ (p.pendingPresetName, "Far Away");

    // Forcing forgets the last request, so a missing file is always asked for.
    p.loadPreset ("Far Away", true);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! p.apiAdaptor.isDownloading() && requests() == 3; }));
    EXPECT_EQ (filesBelow (presetDir), "") << "a failed download leaves no file";
}

TEST_F (PresetLoad, AnUnrelatedDownloadDoesNotDropTheRequestOfAMissingPreset)
{
    testing_helpers::StandInServer server;
    ProbePlugin p;
    const auto target = API_Adaptor::getPresetDownloadFile ("Far Away", p.getName(), {});
    {
        // The scope sets the length of the unrelated download: it hangs until this server is
        // destroyed at the closing brace, and the preset is asked for while it still runs.
        SilentServer silent;
        p.apiAdaptor.download (juce::URL (silent.address ("clips/slow.wav")));
        // A queued request becomes a download once the worker takes it up.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return p.apiAdaptor.isDownloading(); }));

        p.loadPreset ("Far Away", false);
        EXPECT_TRUE (runMessageLoopUntil ([&] { return p.apiAdaptor.isDownloading (target); }))
            << "the preset's download is on its way";

        // While its own download runs, asking again waits for it instead of asking twice.
        p.loadPreset ("Far Away", true);
    }
    // The longer limit leaves room for the interrupted download to end as well.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! p.apiAdaptor.isDownloading(); }, 20000));
    // Two asks, one of them forced, but a single request, as the second came while the preset's
    // own download was running.
    EXPECT_EQ (server.requestsTo ("presets/download_preset/").size(), 1u);
}

TEST_F (PresetLoad, DamagedPresetsAreSetAsideUnreadWhileThePresetInUseStaysShown)
{
    ProbePlugin p;
    const auto user = userFolderOf (p);
    writeProbePreset (user.getChildFile ("User/In Use.fx"), "In Use", 0.3f);
    p.loadPreset ("In Use", false);
    // This is the one state applied in the whole test; the count must stay at 1 through all the
    // cases below.
    ASSERT_TRUE (state_testing::waitForApplied (p, 1));

    // Keeps the text of a valid preset as raw material for the cases. Its folder is deleted again
    // so that it cannot be found as a preset itself.
    const auto whole = writeProbePreset (user.getChildFile ("Scratch/Whole.fx"), "Whole", 0.9f).loadFileAsString();
    user.getChildFile ("Scratch").deleteRecursively();

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> write;
    };
    const Case cases[] = {
        { "Truncated", [&] (const juce::File& f) { f.replaceWithText (whole.substring (0, whole.length() / 2)); } },
        { "Junk", [] (const juce::File& f) {
             juce::MemoryBlock junk (4096);
             // The fixed seed gives the same bytes on every run, so a failure can be repeated.
             juce::Random (55).fillBitsRandomly (junk.getData(), junk.getSize());
             f.replaceWithData (junk.getData(), junk.getSize());
         } },
        { "Empty", [] (const juce::File& f) { f.create(); } },
        { "No Hex State", [] (const juce::File& f) { writePreset (f, "No Hex State", "zz yy ! gh"); } },
        { "Bare Root", [] (const juce::File& f) { f.replaceWithText ("<Preset/>"); } },
        { "Huge", [&] (const juce::File& f) {
             // A whole preset up front, then 200 MB that cost no disk: only its size says it is
             // no preset.
             f.replaceWithText (whole);
             // 200u << 20 is 209,715,200 bytes. The file begins with a valid preset, so a reader
             // that looked at its start alone would be misled.
             std::filesystem::resize_file (f.getFullPathName().toStdString(), 200u << 20);
         } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = user.getChildFile ("Pack A").getChildFile (juce::String (c.name) + ".fx");
        file.getParentDirectory().createDirectory();
        c.write (file);
        // Size, identity and first bytes are noted before the load, because the file is no longer
        // at this path afterwards.
        const auto size = file.getSize();
        const auto inode = fileId (file);
        juce::MemoryBlock head;
        // At most 64 KiB are read, which keeps the check of the huge file cheap.
        file.createInputStream()->readIntoMemoryBlock (head, 65536);

        const auto started = juce::Time::getMillisecondCounterHiRes();
        p.loadPreset (c.name, false);
        // Measures the call alone, without the message loop that follows. Reading 200 MB within
        // the call would put the limit of 100 ms at risk.
        const auto blockedMs = juce::Time::getMillisecondCounterHiRes() - started;
        testing_helpers::runMessageLoopFor (100);   // nothing is applied later either

        std::cout << "[ figures  ] " << c.name << " (" << size << " bytes): loadPreset held the message thread "
                  << blockedMs << " ms\n";
        EXPECT_LT (blockedMs, 100.0);
        EXPECT_EQ (p.getNumStatesApplied(), 1) << "nothing loads";
        EXPECT_EQ (p.getCurrentPresetName(), "In Use");
        EXPECT_NEAR (p.param (0).getValue(), 0.3f, 1e-6f);

        // The pack folder is kept below the plug-in's name, so a file from Pack A is found under
        // Pack A again.
        const auto kept = InternalPlugin::damagedPresetFolder().getChildFile (p.getName()).getChildFile ("Pack A").getChildFile (file.getFileName());
        EXPECT_FALSE (file.exists());
        ASSERT_TRUE (kept.existsAsFile());
        EXPECT_EQ (kept.getSize(), size);
        // The same inode proves a rename within one file system, which takes no longer for the
        // huge file than for a small one.
        EXPECT_EQ (fileId (kept), inode) << "moved, not copied";
        juce::MemoryBlock keptHead;
        kept.createInputStream()->readIntoMemoryBlock (keptHead, 65536);
        EXPECT_EQ (keptHead, head) << "the whole of a small file, the start of the huge one";
    }

    InternalPlugin::damagedPresetFolder().deleteRecursively();
}

TEST_F (PresetLoad, ANewerKnownVersionIsDownloadedWhileTheFileAtHandPlays)
{
    testing_helpers::StandInServer server;
    ProbePlugin p;
    writeProbePreset (userFolderOf (p).getChildFile ("User/Old.fx"), "Old", 0.7f);
    // The newer version is known from the node alone; the file on disk is left as it was written.
    p.getMetaForPreset ("Old").setProperty ("product_version", 9.5, nullptr);

    p.loadPreset ("Old", false);
    ASSERT_TRUE (state_testing::waitForApplied (p, 1));
    EXPECT_NEAR (p.param (0).getValue(), 0.7f, 1e-6f) << "the file at hand plays meanwhile";
    // The request is looked for after the local state was applied, so the download has not
    // replaced or held up the load.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return server.requestsTo ("presets/download_preset/").size() == 1; }));
}

//==============================================================================
TEST_F (PresetLoad, TheLooperSavedAsAPresetPlaysTheSameInANewInstance)
{
    using namespace looper_testing;
    Looper source;
    // The helper makes fatal assertions of its own; without this wrapper the test would go on
    // after one of them failed.
    ASSERT_NO_FATAL_FAILURE (source.recordTones (3));
    // The name has to be set before saving, as the new instance finds the preset by it.
    source.looper.metaTree.setProperty ("name", "Three Loops", nullptr);
    const auto file = source.looper.saveCurrentPreset();
    ASSERT_TRUE (file.existsAsFile());

    Looper restored;
    restored.looper.loadPreset ("three loops", false);

    // The audio thread keeps running through the load and never allocates or waits.
    struct Watch : juce::Timer
    {
        // The timer asks on the message thread whether the three loops are back. The audio thread
        // reads just the atomic result and so takes no part in the question.
        explicit Watch (Looper& l) : looper (l) { startTimer (10); }
        void timerCallback() override { loaded = looper.loopsRestored (3); }
        Looper& looper;
        std::atomic<bool> loaded { false };
    } watch (restored);

    // Starts at 1 so that the zero expected below can only come from the counter, not from a
    // lambda that stopped early.
    std::size_t allocations = 1;
    int blocks = 0;
    ProductHarness::onAudioThread ([&] {
        // These blocks run before counting starts, so what the first blocks may allocate is left
        // out.
        restored.h.processBlocks (4);
        ScopedAllocationCounter counter;
        // Ends as soon as the loops are back, and after 2000 blocks at the latest. With a sleep of
        // 1 ms per block that gives the load at least two seconds.
        for (; blocks < 2000 && ! watch.loaded; ++blocks)
        {
            restored.h.processBlock();
            juce::Thread::sleep (1);
        }
        allocations = counter.getCount();
    });
    // No callback may change the result while it is judged below.
    watch.stopTimer();
    ASSERT_TRUE (watch.loaded.load()) << "after " << blocks << " blocks";
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (restored.looper.getCurrentPresetName(), "Three Loops");

    const std::vector<float> outputs[2] = { source.launchTogether (3), restored.launchTogether (3) };
    // The comparison begins half a bar in, leaving out the start of the launch.
    for (size_t i = (size_t) bar / 2; i < outputs[0].size(); ++i)
        ASSERT_NEAR (outputs[1][i], outputs[0][i], 1.0e-4f) << i;
    // Two silent outputs would match as well, so the second bar of the source must carry a real
    // signal.
    EXPECT_GT (rms (outputs[0], bar, 2 * bar), 0.1f);
}

TEST_F (PresetLoad, APresetLeavesEveryMetaSwitchAsItIsWhileAHostRestoreSetsEach)
{
    using namespace looper_testing;

    // The product's own switches: meta parameters that hold a setting rather than act. Those
    // that show the focused loop's own parameter ("Resync") hold the loop's value, which the
    // preset's loops bring with them.
    std::vector<int> switches;
    juce::StringArray names;
    {
        // Lives in a scope of its own, since it serves only to collect the indices and names.
        Looper probe;
        std::set<ParameterValueObject*> loopsOwn;
        // Parameters that show the same thing share one value object, so a product parameter whose
        // object is in this set belongs to the loop.
        for (int j = 0; j < probe.player (0).getNumParams(); ++j)
            loopsOwn.insert (probe.player (0).param (j).getValueObject());

        const auto& all = probe.looper.getParameters();
        // The index counts all parameters the host sees, so it can be used with hostParam on any
        // other instance. The names are stored in the same order as the indices.
        for (int i = 0; i < all.size(); ++i)
            if (auto* p = dynamic_cast<MidiParam*> (all[i]);
                p != nullptr && p->isMetaParameter() && ! p->isCommand && loopsOwn.count (p->getValueObject()) == 0)
            {
                switches.push_back (i);
                names.add (all[i]->getName (100));
            }
    }
    // Guards the selection itself: with an empty list the loops below would check nothing and
    // still pass.
    ASSERT_TRUE (names.contains ("Sync to DAW")) << names.joinIntoString (", ");

    struct Direction
    {
        float saved, current;
    };
    // The saved and the current value differ in both rows, so a restored switch can be told from
    // an untouched one.
    const Direction directions[] = { { 0.0f, 1.0f }, { 1.0f, 0.0f } };
    // A setting that presets do carry: it shows that the load was applied.
    const int witness = VarnockProcessor::stackDecayParam;

    for (size_t n = 0; n < switches.size(); ++n)
    {
        const int index = switches[n];
        for (const auto& d : directions)
        {
            SCOPED_TRACE (names[(int) n] + " saved at " + juce::String (d.saved) + ", now " + juce::String (d.current));

            Looper source;
            source.hostParam (index).setValueNotifyingHost (d.saved);
            source.hostParam (witness).setValueNotifyingHost (0.3f);
            source.settle();
            // The name differs for each switch and direction, for example "Switch 7 on", so a load
            // cannot pick up the preset of an earlier round.
            const auto presetName = "Switch " + juce::String (index) + (d.saved > 0.5f ? " on" : " off");
            source.looper.metaTree.setProperty ("name", presetName, nullptr);
            ASSERT_TRUE (source.looper.saveCurrentPreset().existsAsFile());
            // Taken from the same source in the same state as the preset, so any difference later
            // lies in the way of restoring.
            juce::MemoryBlock project;
            source.looper.getStateInformation (project);

            for (const bool fromHost : { false, true })
            {
                SCOPED_TRACE (fromHost ? "a host's restore" : "a preset");
                // A fresh instance for each way, so that one applied state means this very
                // restore.
                Looper target;
                target.hostParam (index).setValueNotifyingHost (d.current);
                target.settle();

                if (fromHost)
                    target.looper.setStateInformation (project.getData(), (int) project.getSize());
                else
                    target.looper.loadPreset (presetName, false);
                ASSERT_TRUE (state_testing::waitForApplied (target.looper, 1));
                target.settle();

                // With 0 saved and 1 current, the host's restore must give 0 and the preset must
                // leave 1.
                EXPECT_EQ (target.hostParam (index).getValue(), fromHost ? d.saved : d.current);
                // The witness arrives both ways. Without it, a preset that was never applied would
                // also leave the switch as it was.
                EXPECT_NEAR (target.hostParam (witness).getValue(), 0.3f, 1.0e-4f);
            }
        }
    }
}
}   // namespace preset_load_test
