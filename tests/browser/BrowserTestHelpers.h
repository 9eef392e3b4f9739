#pragma once

#include "../framework/StateTestHelpers.h"
#include "../online/OnlineTestHelpers.h"
#include "../online/StandInServer.h"
#include "../ui/style/ControlTestHelpers.h"
#include "browser/BrowserHelpers.h"
#include "browser/PackItem.h"
#include "browser/PresetItem.h"
#include "browser/SearchLayout.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "library/PresetSearcher.h"
#include "online/DownloadPaths.h"
#include "ui/style/PanelPainting.h"

#include <gtest/gtest.h>

namespace browser_testing
{
using testing_helpers::runMessageLoopUntil;
using testing_helpers::StandInServer;

/** How long a test waits for the stand-in's answers (the loop's own wait grows with the sanitizers). */
constexpr int networkWaitMs = 15000;

/** A plug-in whose presets are browsed: its name is the test's, and it records what it is asked
    to load instead of loading it. */
class BrowsedPlugin : public state_testing::ProbePlugin
{
public:
    explicit BrowsedPlugin (juce::String pluginName = "Fixture Synth") : name (std::move (pluginName))
    {
        // Its presets are the test's own: a refresh from the preset folders, which a local search
        // asks for, would replace them with what lies on disk.
        presetSearcher.reset();
    }
    const juce::String getName() const override { return name; }
    void loadPreset (const juce::String& preset, bool force) override { loads.add (preset + (force ? " (forced)" : "")); }
    void loadAudio (juce::File file) override { audio.add (file.getFullPathName()); }

    /** Adds a preset node as the preset machinery keeps them. */
    juce::ValueTree addPreset (const juce::String& presetName, const juce::String& pack, juce::NamedValueSet extra = {})
    {
        juce::ValueTree p ("Preset", { { "name", presetName } });
        if (pack.isNotEmpty())
            p.setProperty ("pack", pack, nullptr);
        for (const auto& v : extra)
            p.setProperty (v.name, v.value, nullptr);
        presetsTree.appendChild (p, nullptr);
        return p;
    }

    juce::String name;
    juce::StringArray loads, audio;
};

/** The shared state's account e-mail for one scope (removed when `email` is empty). */
struct SharedAccount
{
    SharedAccount (MySharedData& shared, const juce::String& email) : data (shared.userData)
    {
        if (email.isNotEmpty())
            data.setProperty ("email", email, nullptr);
        else
            data.removeProperty ("email", nullptr);
    }
    ~SharedAccount()
    {
        if (saved.isVoid())
            data.removeProperty ("email", nullptr);
        else
            data.setProperty ("email", saved, nullptr);
    }
    juce::ValueTree data;
    juce::var saved { data.getProperty ("email") };
};

/** Names of the entries of one pack of a result tree, in order, joined by "|". */
inline juce::String entriesOf (const juce::ValueTree& results, const juce::String& pack)
{
    const juce::ScopedLock sl (_searchLock);
    juce::StringArray names;
    for (const auto& e : results.getChildWithName ("packs").getChildWithProperty ("name", pack).getChildWithName ("presets"))
        names.add (e["name"].toString());
    return names.joinIntoString ("|");
}

/** Names of the packs of a result tree, in order, joined by "|". */
inline juce::String packsOf (const juce::ValueTree& results)
{
    const juce::ScopedLock sl (_searchLock);
    juce::StringArray names;
    for (const auto& p : results.getChildWithName ("packs"))
        names.add (p["name"].toString());
    return names.joinIntoString ("|");
}

/** The stand-in service with empty answers, a fresh shared query and a fixture plug-in whose
    presets lie in "Bass", "Keys", no pack, and one file in Downloads/Foo/. */
class BrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (auto* path : { "presets/get_presets/", "audioclip/search_audio/", "presets/get_pack/", "clip/get_pack_info/" })
            server.answerJson (path, "{}");
        client().reset();
        client().currentSearch = {};

        plugin.addPreset ("Bass 1", "Bass", { { "title", "Deep Bass Growl" }, { "producer", "Ann" } });
        plugin.addPreset ("Bass 2", "Bass");
        plugin.addPreset ("Keys 1", "Keys", { { "producer", "Basil" } });
        plugin.addPreset ("Keys 2", "Keys", { { "title", "Glass" } });
        plugin.addPreset ("Loose", {});
        downloaded = downloadDirectory.getChildFile ("Foo").getChildFile ("Hit.fx");
        downloaded.getParentDirectory().createDirectory();
        downloaded.replaceWithText ("x");
        plugin.addPreset ("Hit", "Elsewhere", { { "path", downloaded.getFullPathName() } });
    }

    void TearDown() override
    {
        downloaded.getParentDirectory().deleteRecursively();
        client().reset();
        client().currentSearch = {};
    }

    API_Adaptor& client() { return plugin.sharedData->library->api; }

    /** Types a text into a pane's box and waits for the local search to end. */
    static void type (SearchLayout& pane, const juce::String& text)
    {
        pane.searchBox.setText (text, juce::sendNotificationSync);
        waitForSearch (pane);
    }
    static void waitForSearch (SearchLayout& pane)
    {
        ASSERT_TRUE (runMessageLoopUntil ([&] { return ! pane.searchThread.isThreadRunning(); }, 20000));
        testing_helpers::runPostedMessages();
    }

    /** Waits until the library's client has nothing queued or running. */
    void waitForClient()
    {
        EXPECT_TRUE (runMessageLoopUntil ([&] { return client().getNumOutstandingRequests() == 0 && ! client().isThreadRunning(); }, networkWaitMs));
        testing_helpers::runMessageLoopFor (100);
    }

    StandInServer server;
    BrowsedPlugin plugin;
    juce::File downloaded;
};
}   // namespace browser_testing
