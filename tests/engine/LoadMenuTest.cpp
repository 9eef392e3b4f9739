/*
 * Checks the sample player's load menu, from the library lists it is built from to what choosing
 * an id does. Each test fills the library through a rig, asks the player for its menu, then either
 * flattens one menu level into plain values to compare, or passes ids to the menu callback and
 * waits for the outcome. Item ids are positions in the sorted lists, samples from 100000 and
 * tracks from 200000, so the menu has to be built after the items are added and before an id is
 * chosen.
 */
#include "engine/SamplePlayer.h"
#include "library/LibraryManager.h"
#include "online/DownloadPaths.h"
#include "ui/style/StyleSheet.h"
#include "../TestHelpers.h"
#include "../online/StandInServer.h"
#include "../ui/looper/LooperViewRig.h"

#include <gtest/gtest.h>

using namespace looper_view_testing;

namespace
{
// The library sits in a shared resource that other holders in the process may keep alive, so it is
// emptied on the way in and again on the way out; otherwise items of one test would shift the ids
// of the next. Members are destroyed in reverse order, so the player goes before the rig lets go
// of the shared data.
struct MenuRig
{
    MenuRig()
    {
        StyleSheet::installIfMissing();
        library().samples.removeAllChildren (nullptr);
        library().tracks.removeAllChildren (nullptr);
    }
    ~MenuRig()
    {
        library().samples.removeAllChildren (nullptr);
        library().tracks.removeAllChildren (nullptr);
    }
    LibraryManager& library() { return *shared->library; }
    void addItem (juce::ValueTree& list, const juce::String& artist, const juce::String& title,
                  std::initializer_list<std::pair<const char*, juce::String>> extra = {})
    {
        juce::ValueTree item ("item");
        item.setProperty ("artist", artist, nullptr);
        item.setProperty ("title", title, nullptr);
        for (const auto& [key, value] : extra)
            item.setProperty (key, value, nullptr);
        list.appendChild (item, nullptr);
    }
    // Runs the message loop for up to ten seconds. Both conditions are needed: an idle player may
    // still hold the previous clip, and a load that never arrives ends in false.
    bool loadsFile (const juce::File& file)
    {
        return runMessageLoopUntil ([&] { return ! player.isLoading() && player.clip->getFile() == file; }, 10000);
    }

    juce::SharedResourcePointer<MySharedData> shared;
    SamplePlayer player;
    juce::TemporaryFile dir { juce::String(), juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("menu") };
};

struct Entry
{
    juce::String text;
    int id = 0;
    bool isSubMenu = false;
    int subItems = 0;
    juce::Colour colour;
};

// Reads one level of a menu, without descending into submenus. Separators are dropped, so indices
// count only real entries, and the values are copied so the result outlives a temporary menu.
std::vector<Entry> entries (const juce::PopupMenu& menu)
{
    std::vector<Entry> result;
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        Entry e { item.text, item.itemID, item.subMenu != nullptr, item.subMenu != nullptr ? item.subMenu->getNumItems() : 0, item.colour };
        result.push_back (e);
    }
    return result;
}
}   // namespace

TEST (LoadMenu, AnEmptyLibraryStillOffersTheFixedEntries)
{
    MenuRig r;
    const auto menu = entries (r.player.getLoadMenu());
    ASSERT_EQ (menu.size(), 5u);
    EXPECT_EQ (menu[0].text, "Samples");
    EXPECT_TRUE (menu[0].isSubMenu);
    EXPECT_EQ (menu[0].subItems, 0);
    EXPECT_EQ (menu[1].text, "Tracks");
    EXPECT_EQ (menu[1].subItems, 0);
    const std::pair<int, const char*> fixed[] = { { 217, "Open File" }, { 219, "Scan for Audio" }, { 220, "Browse Online" } };
    // The two submenus take places 0 and 1, hence the offset of 2.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (menu[(size_t) i + 2].id, fixed[i].first);
        EXPECT_EQ (menu[(size_t) i + 2].text, fixed[i].second);
    }
}

TEST (LoadMenu, GroupsByArtistSortedByTitle)
{
    MenuRig r;
    auto& samples = r.library().samples;
    r.addItem (samples, "Bea", "x2");
    r.addItem (samples, "Al", "b");
    r.addItem (samples, "Al", "a10");
    r.addItem (samples, "Al", "a9");
    r.addItem (samples, "", "solo");
    r.addItem (r.library().tracks, "Cy", "Long one");

    // Kept in a variable because the submenu pointers read below belong to this menu.
    const auto loadMenu = r.player.getLoadMenu();
    juce::PopupMenu::MenuItemIterator top (loadMenu);
    ASSERT_TRUE (top.next());
    const auto groups = entries (*top.getItem().subMenu);
    ASSERT_EQ (groups.size(), 3u);
    EXPECT_EQ (groups[0].text, "");
    EXPECT_EQ (groups[1].text, "Al");
    EXPECT_EQ (groups[2].text, "Bea");
    EXPECT_EQ (groups[0].subItems, 1);
    EXPECT_EQ (groups[1].subItems, 3);

    juce::PopupMenu::MenuItemIterator it (loadMenu);
    it.next();
    juce::PopupMenu::MenuItemIterator inGroups (*it.getItem().subMenu);
    // Two steps: past the group with no artist, onto "Al".
    inGroups.next();
    inGroups.next();
    const auto al = entries (*inGroups.getItem().subMenu);
    ASSERT_EQ (al.size(), 3u);
    // Numbers within titles compare by value; plain text order would put "a10" before "a9".
    EXPECT_EQ (al[0].text, "a9");
    EXPECT_EQ (al[1].text, "a10");
    // Ids run on across the groups: "solo" is 100000, "a9" 100001, "a10" 100002.
    EXPECT_EQ (al[1].id, 100002);
    EXPECT_EQ (al[1].colour, juce::Colours::lightblue.withRotatedHue (0.002f));

    it.next();
    const auto tracks = entries (*it.getItem().subMenu);
    ASSERT_EQ (tracks.size(), 1u);
    EXPECT_EQ (tracks[0].text, "Cy");
}

TEST (LoadMenu, ChoosingAnItemLoadsItsFileOrStartsItsDownload)
{
    // Declared before the rig so that it outlives the player, which may still be downloading when
    // the test ends.
    testing_helpers::StandInServer server;
    MenuRig r;
    const auto first = writeTone (r.dir.getFile().getChildFile ("first.wav"));
    const auto byPath = writeTone (r.dir.getFile().getChildFile ("by path.wav"));
    const auto track = writeTone (r.dir.getFile().getChildFile ("track.wav"));
    auto& samples = r.library().samples;
    r.addItem (samples, "A", "1", { { "audioFile", first.getFullPathName() } });
    // The first path does not exist, so the load has to fall back on "path".
    r.addItem (samples, "A", "2", { { "audioFile", "/nowhere/gone.wav" }, { "path", byPath.getFullPathName() } });
    r.addItem (samples, "A", "3", { { "download_link", server.address ("media/1/remote.wav") } });
    r.addItem (r.library().tracks, "T", "t", { { "path", track.getFullPathName() } });
    r.player.getLoadMenu();   // sorts the lists

    // Zero is what a JUCE menu returns when dismissed, and 218 falls in the gap between the fixed
    // ids 217 and 219; neither may load a clip.
    r.player.loadMenuCallback (0);
    r.player.loadMenuCallback (218);
    EXPECT_EQ (r.player.clip->getFile(), juce::File());

    r.player.loadMenuCallback (100000);
    EXPECT_TRUE (r.loadsFile (first));
    r.player.loadMenuCallback (100001);
    EXPECT_TRUE (r.loadsFile (byPath));
    r.player.loadMenuCallback (200000);
    EXPECT_TRUE (r.loadsFile (track));

    r.player.loadMenuCallback (100002);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! server.requestsTo ("media/1/remote.wav").empty(); }));
    // Requesting the download leaves the loaded clip in place.
    EXPECT_EQ (r.player.clip->getFile(), track);
    r.player.loadMenuCallback (100099);   // no such item
}
