/*
 * Checks how incoming metadata records merge into a plugin's preset nodes, and what a merge sets
 * off: change messages, a download that replaces the preset file, or a request for fresh metadata.
 * A typical test fetches a node by name, gives it local values, hands a record to
 * updateLibraryMeta and looks at the node again; nodes are ValueTree handles, so the test's
 * variable sees what the merge wrote. Tests that count requests create a StandInServer ahead of
 * the plugin. Results that arrive through the message loop are waited for with a limit, while
 * absences are checked after a fixed run of it.
 */
#include "MetadataTestHelpers.h"

using namespace metadata_testing;
using testing_helpers::runMessageLoopFor;
using testing_helpers::runMessageLoopUntil;

namespace preset_meta_merge_test
{
// Adds nothing to PresetFolders; it exists because TEST_F takes the suite name from the fixture
// class.
class PresetMetaMerge : public PresetFolders
{
};

/** Flushes pending change messages, then counts from zero the messages the action brings:
    an expected one is waited for, an unexpected one is given a fixed time to show. */
int changesDuring (InternalPlugin& p, bool expected, const std::function<void()>& action)
{
    // Messages still queued from the caller's setup would otherwise be counted as the action's
    // own.
    runMessageLoopFor (20);
    ChangeCounter changes (p);
    action();
    // The expected branch returns at the first message, so the result says whether messages came,
    // not how many. When none comes in time the result is 0.
    if (expected)
        runMessageLoopUntil ([&] { return changes.count > 0; });
    else
        runMessageLoopFor (50);
    return changes.count;
}

// Each row starts with a new plugin, edits its "Warm Pad" node, merges one record and checks both
// the node and whether listeners heard of it.
TEST_F (PresetMetaMerge, RecordsMergeByTheirRules)
{
    using Tree = juce::ValueTree;
    struct Case
    {
        const char* label;
        // Receives a handle to the plugin's own node, so properties set here are the local side of
        // the merge.
        std::function<void (Tree&)> local;
        Tree incoming;
        std::function<void (const Tree& node)> check;
        bool announced;
    };
    // The refused records carry tags "soft", so a node without tags shows that nothing was merged.
    // Keys passed in must still be there; an empty list checks tags alone.
    const auto unchangedBut = [] (std::initializer_list<const char*> keys) {
        return [keys] (const Tree& node) {
            EXPECT_FALSE (node.hasProperty ("tags"));
            for (auto* k : keys)
                EXPECT_TRUE (node.hasProperty (k)) << k;
        };
    };
    // Versions decide which side wins: local 9.2 against incoming 9.1 keeps the node, while local
    // 0.5 or no local version takes the record. The rows with a different id (12 against 15)
    // depend on the name, which must match apart from case: "warm pad" matches "Warm Pad",
    // "warm_pad" does not.
    const Case cases[] = {
        { "another product", [] (Tree&) {}, record ("Warm Pad", { { "tags", "soft" } }, "Other Plug"), unchangedBut ({}), false },
        { "no product", [] (Tree&) {}, record ("Warm Pad", { { "tags", "soft" } }, {}), unchangedBut ({}), false },
        { "no name", [] (Tree&) {}, record ({}, { { "tags", "soft" } }), unchangedBut ({}), false },
        { "local newer", [] (Tree& n) { n.setProperty ("product_version", 9.2, nullptr); }, record ("Warm Pad", { { "tags", "soft" }, { "product_version", 9.1 } }),
          [] (const Tree& n) { EXPECT_FALSE (n.hasProperty ("tags")); EXPECT_FLOAT_EQ ((float) (double) n["product_version"], 9.2f); }, false },
        { "local 0.5", [] (Tree& n) { n.setProperty ("product_version", 0.5, nullptr); }, record ("Warm Pad", { { "tags", "soft" }, { "product_version", 9.1 } }),
          [] (const Tree& n) { EXPECT_EQ (n["tags"].toString(), "soft"); EXPECT_FLOAT_EQ ((float) (double) n["product_version"], 9.1f); }, true },
        { "no local version", [] (Tree&) {}, record ("Warm Pad", { { "tags", "soft" }, { "product_version", 9.1 } }),
          [] (const Tree& n) { EXPECT_EQ (n["tags"].toString(), "soft"); }, true },
        { "renumbered, same name in another case", [] (Tree& n) { n.setProperty ("id", 12, nullptr); n.setProperty ("path", "/x.fx", nullptr); },
          record ("warm pad", { { "id", 15 }, { "tags", "soft" }, { "state", "00" } }),
          [] (const Tree& n) {
              // Equivalence covers the whole tree, so the local "path" must be gone and "state"
              // must have come in: the node takes over the record's contents instead of merging
              // key by key. This row expects no change message.
              EXPECT_TRUE (n.isEquivalentTo (record ("warm pad", { { "id", 15 }, { "tags", "soft" }, { "state", "00" } })));
          },
          false },
        { "renumbered, another name", [] (Tree& n) { n.setProperty ("id", 12, nullptr); }, record ("warm_pad", { { "id", 15 }, { "tags", "soft" } }),
          [] (const Tree& n) { EXPECT_EQ ((int) n["id"], 12); EXPECT_FALSE (n.hasProperty ("tags")); }, false },
        { "keys kept out", [] (Tree& n) { n.setProperty ("download_link", "http://h/keep.wav", nullptr); },
          record ("Warm Pad", { { "state", "0a" }, { "Dirty", true }, { "group", "g" }, { "userEmail", "a@b" }, { "pluginVersion", "1" }, { "download_link", "http://h/Warm Pad.fx" }, { "preset_name", "" }, { "tags", "soft" } }),
          [] (const Tree& n) {
              // In an ordinary merge these keys stay out, although the record has a value for
              // each.
              for (auto* k : { "state", "Dirty", "group", "userEmail", "pluginVersion" })
                  EXPECT_FALSE (n.hasProperty (k)) << k;
              // The link already on the node wins over the different one in the record.
              EXPECT_EQ (n["download_link"].toString(), "http://h/keep.wav");
              // An empty incoming value does not create the property.
              EXPECT_FALSE (n.hasProperty ("preset_name"));
              // Keys held back do not stop the rest of the same record from merging.
              EXPECT_EQ (n["tags"].toString(), "soft");
          },
          true },
        { "an id of -1 stays", [] (Tree& n) { n.setProperty ("id", -1, nullptr); }, record ("Warm Pad", { { "id", 7 }, { "tags", "soft" } }),
          [] (const Tree& n) { EXPECT_EQ ((int) n["id"], -1); EXPECT_EQ (n["tags"].toString(), "soft"); }, true },
        { "an id is added", [] (Tree&) {}, record ("Warm Pad", { { "id", 7 } }), [] (const Tree& n) { EXPECT_EQ ((int) n["id"], 7); }, true },
        { "typed asset", [] (Tree&) {}, [] { auto r = record ("Warm Pad", { { "tags", "soft" } }); juce::ValueTree a ("Asset"); a.copyPropertiesFrom (r, nullptr); return a; }(),
          unchangedBut ({}), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        HookedPlugin p;
        // The node is fetched and edited before changesDuring runs, so the messages of the local
        // edits are flushed there and not counted.
        auto node = p.getMetaForPreset ("Warm Pad");
        c.local (node);
        const int announced = changesDuring (p, c.announced, [&] { p.updateLibraryMeta (c.incoming); });
        c.check (node);
        EXPECT_EQ (announced > 0, c.announced);
    }
}

// A record that meets a held lock is given up, neither waited for nor merged later.
TEST_F (PresetMetaMerge, ARecordIsDroppedWhileAnotherThreadHoldsTheLock)
{
    HookedPlugin p;
    std::atomic<bool> held { false }, release { false };
    // The lock has to be held by a second thread: juce::CriticalSection is re-entrant, so a lock
    // taken on the test's own thread would not stop the merge.
    std::thread holder ([&] {
        const juce::ScopedLock sl (p.stateLock);
        held = true;
        while (! release)
            juce::Thread::sleep (1);
    });
    // Without this wait the merge could run before the holder has the lock, and would then
    // succeed.
    while (! held)
        juce::Thread::yield();
    const auto started = juce::Time::getMillisecondCounterHiRes();
    p.updateLibraryMeta (record ("Warm Pad", { { "tags", "soft" } }));
    // Both entry points run against the held lock and share one time limit.
    p.addAssetMetaData (juce::ValueTree ("asset").setProperty ("id", 3, nullptr));
    // A non-fatal check, so that the release and join below still run; leaving the test with a
    // joinable std::thread would end the process.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0 * testing_helpers::slowdown) << "never waits";
    // Must come before join, since the holder loops until it sees this flag.
    release = true;
    holder.join();
    // Read after the lock is free again, which shows that the record was not kept for later.
    EXPECT_FALSE (p.getMetaForPreset ("Warm Pad").hasProperty ("tags"));
}

// Metadata and file are judged separately: a 404 leaves the merged metadata in place but brings
// the old file back, while presets under "User" keep both as they were.
TEST_F (PresetMetaMerge, ANewerVersionReplacesTheFileOnArrivalAndAFailedDownloadGivesTheOldOneBack)
{
    struct Case
    {
        const char* label;
        const char* folder;
        int status;
        bool replaced;
        bool merged;
    };
    const Case cases[] = {
        { "arrives", "Core", 200, true, true },
        { "fails", "Core", 404, false, true },
        { "a User preset", "User", 200, false, false },
        { "a User preset in a folder of its own", "User/Live", 200, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Names of their own: two requests in a row for one name count as one.
        const auto name = "Warm Pad " + juce::String (&c - cases);
        StandInServer server;
        HookedPlugin p;
        const auto file = writePreset (userFolderOf (p).getChildFile (c.folder).getChildFile (name + ".fx"), name);
        // Taken before the merge, so the file can be compared with its exact earlier contents.
        const auto oldBytes = [&] { juce::MemoryBlock m; file.loadFileAsData (m); return m; }();
        const juce::String newText = "<Preset name=\"" + name + "\" product_name=\"Probe Plug 5\" product_version=\"9.2\" state=\"0a ff 00\"/>";
        // The size leaves out the terminating null, so the body ends at "/>". The 404 row serves
        // the same body, so the file check also shows that a failed answer's body is not stored.
        server.answer ("presets/download_preset/", c.status, juce::MemoryBlock (newText.toRawUTF8(), newText.getNumBytesAsUTF8()));

        auto node = p.getMetaForPreset (name);
        // With 9.1 here, the record's 9.2 counts as newer and starts the replacement.
        node.setProperty ("product_version", 9.1, nullptr);
        node.setProperty ("pack", c.folder, nullptr);

        p.updateLibraryMeta (record (name, { { "product_version", 9.2 }, { "tags", "new" } }));
        EXPECT_EQ (node["tags"].toString() == "new", c.merged);

        // Asked anew on each call, because requests keep arriving while the message loop runs.
        const auto downloads = [&] { return server.requestsTo ("presets/download_preset/").size(); };
        if (c.merged)
        {
            // The old file waits under this name during the download. All four conditions are
            // needed for the end state: the file's existence alone, for instance, is already true
            // before anything starts.
            const auto previous = file.getSiblingFile (name + ".fx.previous");
            ASSERT_TRUE (runMessageLoopUntil ([&] { return downloads() == 1 && ! p.apiAdaptor.isDownloadPending (file) && file.existsAsFile() && ! previous.exists(); },
                                              10000))
                << downloads() << " requests, pending " << p.apiAdaptor.isDownloadPending (file) << ", file " << file.existsAsFile()
                << ", set aside " << previous.exists();
        }
        else
        {
            // No event marks a download that does not happen, so the loop runs for a fixed time
            // before the count is read.
            runMessageLoopFor (300);
            EXPECT_EQ (downloads(), 0u);
        }

        juce::MemoryBlock now;
        ASSERT_TRUE (file.loadFileAsData (now));
        if (c.replaced)
            EXPECT_EQ (now.toString(), newText);
        else
            EXPECT_EQ (now, oldBytes) << "byte for byte";
        EXPECT_FALSE (file.getSiblingFile (name + ".fx.previous").exists()) << "no set-aside copy stays";
        if (! c.merged)
        {
            // A refused record leaves the local version alone too: 9.1, not 9.2.
            EXPECT_FLOAT_EQ ((float) (double) node["product_version"], 9.1f);
        }
        userFolderOf (p).deleteRecursively();
    }
}

// No StandInServer is set up and the message loop is not run after the merge, so the file has to
// be back in place by the time updateLibraryMeta returns.
TEST_F (PresetMetaMerge, WithoutAServiceTheSetAsideFileComesBackAtOnce)
{
    HookedPlugin p;
    const auto file = writePreset (userFolderOf (p).getChildFile ("Core/Warm Pad.fx"), "Warm Pad");
    p.getMetaForPreset ("Warm Pad").setProperty ("product_version", 9.1, nullptr);
    p.updateLibraryMeta (record ("Warm Pad", { { "product_version", 9.2 } }));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (file.getSiblingFile ("Warm Pad.fx.previous").exists());
}

//==============================================================================
TEST_F (PresetMetaMerge, LoadingAnOldFileAsksForFreshMetadataOnTheProductProcessorOnly)
{
    StandInServer server;
    const auto product = state_testing::makeProduct();
    struct Case
    {
        const char* name;
        const char* version;
        // Requests expected for this name: one for version 9.0 or an empty version, none for 9.07.
        size_t asks;
    };
    for (const auto& c : { Case { "Old Nine", "9.0", 1 }, Case { "No Version", "", 1 }, Case { "Current", "9.07", 0 } })
    {
        SCOPED_TRACE (c.name);
        const auto file = writePreset (userFolderOf (*product).getChildFile ("User").getChildFile (juce::String (c.name) + ".fx"), c.name);
        setFileVersion (file, c.version);
        product->loadPreset (c.name, false);
        // For zero expected requests this is true at once. The fixed run that follows gives an
        // unwanted or second request time to show.
        runMessageLoopUntil ([&] { return requestsWith (server, "presets/get_preset/", "preset_name", c.name) >= c.asks; }, 3000);
        runMessageLoopFor (200);
        EXPECT_EQ (requestsWith (server, "presets/get_preset/", "preset_name", c.name), c.asks);
    }

    HookedPlugin effect;
    const auto file = writePreset (userFolderOf (effect).getChildFile ("User/Old Nine.fx"), "Old Nine");
    setFileVersion (file, "9.0");
    // The server has already seen the product's requests, so the effect is measured against this
    // count instead of zero.
    const auto before = server.requestsTo ("presets/get_preset/").size();
    effect.loadPreset ("Old Nine", false);
    runMessageLoopFor (300);
    EXPECT_EQ (server.requestsTo ("presets/get_preset/").size(), before) << "an effect never asks";
}

TEST_F (PresetMetaMerge, RefreshPresetMetaAsksByIdElseByNameElseNothing)
{
    struct Case
    {
        const char* label;
        bool product;
        std::initializer_list<std::pair<const char*, juce::var>> meta;
        // The exact fields of the single request, or nullptr when none may be sent.
        const char* expectedFields;
    };
    // An id wins over a name: the first row has both and sends only preset_id=42. A name is sent
    // together with the product name, and preset_name serves when name is missing.
    const Case cases[] = {
        { "by id", true, { { "id", 42 }, { "name", "Warm" } }, "preset_id=42" },
        { "by name", true, { { "name", "Warm" } }, "preset_name=Warm&product_name=Probe Plug 5" },
        { "by preset_name", true, { { "preset_name", "Cold" } }, "preset_name=Cold&product_name=Probe Plug 5" },
        { "nothing to ask by", true, {}, nullptr },
        { "not the product", false, { { "id", 42 } }, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        StandInServer server;
        HookedPlugin p;
        p.isProductProcessor = c.product;
        for (const auto& [key, value] : c.meta)
            p.metaTree.setProperty (key, value, nullptr);
        // The server is read straight after this call without running the message loop, so the
        // request must have arrived before the call returns.
        p.refreshPresetMeta (true);
        const auto asked = server.requestsTo ("presets/get_preset/");
        if (c.expectedFields == nullptr)
            EXPECT_TRUE (asked.empty());
        else
        {
            // Fatal on a wrong count, because asked[0] must not be read from an empty list.
            ASSERT_EQ (asked.size(), 1u);
            EXPECT_EQ (asked[0].fieldList(), c.expectedFields);
        }
    }
}
}   // namespace preset_meta_merge_test
