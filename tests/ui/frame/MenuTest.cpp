/*
 * Drives the header's popup menu without a mouse: a test either builds the menu with buildMenu and
 * inspects the items, or passes an item ID to the static menuCommand with the header as target.
 * What an item shows or does depends on the wrapper type, the account in the user data and the
 * switches in sharedData, so tests set those first and read the effects back from the plugin. One
 * test opens the real menu through buttonClicked to cover a header that dies first, and another
 * calls UpdatePanel's installer cleanup directly on a temporary folder.
 */
#include "FrameTestHelpers.h"
#include "framework/globals.h"
#include "library/PresetScanner.h"
#include "online/UpdatePanel.h"
#include "ui/frame/AudioSettingsLayout.h"
#include "ui/frame/Screen.h"
#include "ui/style/SettingsWindow.h"

using namespace frame_testing;

namespace menu_test
{
class FrameMenu : public FrameTest
{
protected:
    // Other plugin instances see the same sharedData, so an account or switch left set here would
    // change the menu or mute the audio in later tests.
    void TearDown() override
    {
        plugin.sharedData->userData.removeProperty ("email", nullptr);
        plugin.sharedData->noAudioProcessing = false;
        plugin.sharedData->noGraphPainting = false;
    }

    // Tests call this after the header exists, so the account must be looked up when the menu is
    // built or a command runs. Without admin the property is removed, not left as an empty string.
    void makeAdministrator (bool admin)
    {
        if (admin)
            plugin.sharedData->userData.setProperty ("email", "someone@tarnwick.com", nullptr);
        else
            plugin.sharedData->userData.removeProperty ("email", nullptr);
    }

    // Holds copies, so a list stays valid after the menu it came from: one test iterates over
    // entries (header.buildMenu()), where the menu is a temporary.
    struct Entry
    {
        int id;
        juce::String text;
        bool ticked;
    };

    static std::vector<Entry> entries (const juce::PopupMenu& menu)
    {
        std::vector<Entry> result;
        // The true makes the iterator descend into sub-menus, so nested items land in the same
        // flat list, in menu order.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto& item = it.getItem();
            result.push_back ({ item.itemID, item.text, item.isTicked });
        }
        return result;
    }

    // JUCE gives separators and headings the ID 0, so these are dropped. Order and duplicates are
    // kept, which makes a comparison with an expected list check both.
    static std::vector<int> ids (const juce::PopupMenu& menu)
    {
        std::vector<int> result;
        for (const auto& e : entries (menu))
            if (e.id != 0)
                result.push_back (e.id);
        return result;
    }
};

TEST_F (FrameMenu, ItemsFollowTheWrapperAndTheAccount)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool admin;
        std::vector<int> expected;
    };
    // Only item 2 depends on the wrapper: VST3 gives 1, 3, 4, 5, and the other two wrappers add 2.
    // The last row shows that an administrator gains 6 to 13 but still no 2 under VST3, so the
    // conditions are independent.
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_VST3, false, { 1, 3, 4, 5 } },
        { juce::AudioProcessor::wrapperType_Undefined, false, { 1, 2, 3, 4, 5 } },
        { juce::AudioProcessor::wrapperType_Standalone, false, { 1, 2, 3, 4, 5 } },
        { juce::AudioProcessor::wrapperType_VST3, true, { 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 } },
    };
    for (const auto& c : cases)
    {
        // JUCE gives a processor the wrapper type of the client that is making it.
        juce::AudioProcessor::setTypeOfNextNewPlugin (c.wrapper);
        RecordingPlugin wrapped;
        // The type stays set until it is changed, so it is put back at once; otherwise the next
        // processor made on this thread would take on this case's wrapper.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        AP_Layout header (nativeEditor (300, 200), &wrapped);
        // The account is written through the fixture's plugin while the header belongs to wrapped;
        // this works because both reach the same user data.
        makeAdministrator (c.admin);
        const auto menu = header.buildMenu();
        EXPECT_EQ (ids (menu), c.expected) << c.wrapper << c.admin;
        bool hasAdmin = false;
        // Looked up by text, because ids() would hide an entry whose ID is 0.
        for (const auto& e : entries (menu))
            hasAdmin |= e.text == "Admin";
        EXPECT_EQ (hasAdmin, c.admin);
    }
}

TEST_F (FrameMenu, TicksFollowTheSwitchesAndOpeningChangesNone)
{
    AP_Layout header (nativeEditor (300, 200), &plugin);
    makeAdministrator (true);
    // All four combinations are tried, so a tick wired to the wrong switch shows up when the two
    // differ.
    for (bool graph : { false, true })
        for (bool audio : { false, true })
        {
            plugin.sharedData->noGraphPainting = graph;
            plugin.sharedData->noAudioProcessing = audio;
            for (const auto& e : entries (header.buildMenu()))
            {
                if (e.id == 12)
                {
                    EXPECT_EQ (e.ticked, graph);
                }
                if (e.id == 13)
                {
                    EXPECT_EQ (e.ticked, audio);
                }
            }
            // Building the menu must only read the switches; a toggle during building would show
            // here.
            EXPECT_EQ (plugin.sharedData->noGraphPainting.load(), graph);
            EXPECT_EQ (plugin.sharedData->noAudioProcessing.load(), audio);
        }
}

TEST_F (FrameMenu, DismissedNullOrUngatedChoicesRunNothing)
{
    AP_Layout header (nativeEditor (300, 200), &plugin);
    const int childrenBefore = header.getNumChildComponents();

    // 0 is what JUCE reports for a menu dismissed without a choice, and 14 lies just above the
    // highest ID. A null header stands for one deleted while its menu was open.
    AP_Layout::menuCommand (0, &header);
    AP_Layout::menuCommand (14, &header);
    AP_Layout::menuCommand (3, nullptr);
    AP_Layout::menuCommand (13, nullptr);
    makeAdministrator (false);
    // The menu would not offer these items now, but calling them directly shows that menuCommand
    // checks the account itself.
    for (int id = 6; id <= 13; ++id)
        AP_Layout::menuCommand (id, &header);

    // An unchanged child count shows that no command added a component to the header.
    EXPECT_EQ (header.getNumChildComponents(), childrenBefore);
    EXPECT_FALSE (plugin.sharedData->noAudioProcessing.load());
    EXPECT_FALSE (plugin.sharedData->noGraphPainting.load());
    EXPECT_FALSE (plugin.sharedData->debugMode.load());
    EXPECT_EQ (plugin.contentScanner, nullptr);
}

TEST_F (FrameMenu, NoAudioProcessingSilencesUntilChosenAgain)
{
    AP_Layout header (nativeEditor (300, 200), &plugin);
    makeAdministrator (true);
    plugin.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;

    // The block is refilled with 0.5 on each call because processBlock overwrites it in place. The
    // result is the largest absolute sample over both channels.
    auto loudest = [&] {
        juce::AudioBuffer<float> block (2, 64);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.5f, 64);
        plugin.processBlock (block, midi);
        return block.getMagnitude (0, 64);
    };

    // 50 blocks of 64 samples are 3200 samples, about 67 ms at 48 kHz, so the level is judged well
    // after the start.
    for (int i = 0; i < 50; ++i)
        loudest();
    EXPECT_GT (loudest(), 0.1f);
    AP_Layout::menuCommand (13, &header);
    // Exactly zero in the very next block, so the switch takes effect without a fade.
    EXPECT_EQ (loudest(), 0.0f);
    AP_Layout::menuCommand (13, &header);
    EXPECT_GT (loudest(), 0.1f);
}

TEST_F (FrameMenu, ContentJobsMakeOneScannerThatEmptiesTheDesktopReportOnce)
{
    AP_Layout header (nativeEditor (300, 200), &plugin);
    makeAdministrator (true);
    const auto report = juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("broken clip list.txt");
    report.getParentDirectory().createDirectory();
    // Starting with text in the report makes the later size of 0 proof that it was emptied.
    report.replaceWithText ("old");

    AP_Layout::menuCommand (7, &header);
    ASSERT_NE (plugin.contentScanner, nullptr);
    auto* scanner = plugin.contentScanner.get();
    EXPECT_EQ (report.getSize(), 0);
    // The folder's name ends in the character with code 0x2069, so comparing with the plain ASCII
    // name would fail.
    EXPECT_EQ (scanner->exportFolder.getFileName(), juce::String ("pack_installers") + juce::String::charToString ((juce::juce_wchar) 0x2069));

    // A second scanner would empty the report again, so this text must survive the next job.
    report.replaceWithText ("kept");
    AP_Layout::menuCommand (11, &header);
    // Waiting for the mode proves that the second command reached the scanner before the report is
    // read.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return scanner->mode.load() == 4; }));
    EXPECT_EQ (plugin.contentScanner.get(), scanner);
    EXPECT_EQ (report.loadFileAsString(), "kept");
}

TEST_F (FrameMenu, GetUpdatesDeletesOnlyOldInstallersInsideTheFolder)
{
    juce::TemporaryFile tempFolder;
    const auto folder = tempFolder.getFile();
    ASSERT_TRUE (folder.getChildFile ("sub").createDirectory());
    const auto now = juce::Time::getCurrentTime();
    // The date is set after the text is written, since writing would move the modification time
    // back to the present.
    auto make = [&] (juce::File f, int daysOld) {
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("x");
        f.setLastModificationTime (now - juce::RelativeTime::days (daysOld));
        return f;
    };
    // The ages bracket the limit: a .pkg of 4 days goes and one of 2 days stays. The text file is
    // 10 days old and stays because of its type, so the expected count is 1.
    const auto oldPkg = make (folder.getChildFile ("sub/old.pkg"), 4);
    const auto newPkg = make (folder.getChildFile ("sub/new.pkg"), 2);
    const auto oldTxt = make (folder.getChildFile ("old.txt"), 10);

    juce::TemporaryFile outsideFolder;
    const auto outside = make (outsideFolder.getFile().getChildFile ("victim.pkg"), 10);
    // Both links lead to a .pkg old enough to be deleted, one directly and one through a folder;
    // following either would remove a file outside the given folder.
    ASSERT_TRUE (outside.createSymbolicLink (folder.getChildFile ("link.pkg"), true));
    ASSERT_TRUE (outsideFolder.getFile().createSymbolicLink (folder.getChildFile ("linked folder"), true));

    EXPECT_EQ (UpdatePanel::removeOldInstallers (folder, now), 1);
    EXPECT_FALSE (oldPkg.exists());
    EXPECT_TRUE (newPkg.exists());
    EXPECT_TRUE (oldTxt.exists());
    EXPECT_TRUE (outside.exists());
    EXPECT_TRUE (folder.getChildFile ("link.pkg").isSymbolicLink());
    // Passing false keeps this cleanup from following links. The folders still have contents,
    // which TemporaryFile's own deletion would not clear.
    folder.deleteRecursively (false);
    outsideFolder.getFile().deleteRecursively (false);
}

TEST_F (FrameMenu, AMenuLeftOpenWhenTheHeaderCloseRunsNothing)
{
    makeAdministrator (true);
    {
        AP_Layout header (nativeEditor (300, 200), &plugin);
        // The header is put on the desktop and shown so that its menu can open, and the short
        // message loop run lets that happen before the scope ends.
        header.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        header.setVisible (true);
        header.buttonClicked (&header.menuButton);
        testing_helpers::runMessageLoopFor (100);
    }
    // The header is gone while its menu is still open; dismissing it hands the callback a null header.
    juce::PopupMenu::dismissAllActiveMenus();
    // The menu's callback arrives through the message loop, so the checks mean something only
    // after it has run.
    testing_helpers::runMessageLoopFor (200);
    EXPECT_FALSE (plugin.sharedData->noAudioProcessing.load());
    EXPECT_EQ (plugin.contentScanner, nullptr);
}

TEST_F (FrameMenu, AudioAndMidiOpensOnePanelOnTheProcesssOneManager)
{
    // Returns a fresh array, so the loop below can delete screens without disturbing the list it
    // walks.
    auto screens = [] {
        juce::Array<Screen*> found;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* s = dynamic_cast<Screen*> (juce::Desktop::getInstance().getComponent (i)))
                found.add (s);
        return found;
    };

    AP_Layout header (nativeEditor (300, 200), &plugin);
    ASSERT_EQ (plugin.wrapperType, juce::AudioProcessor::wrapperType_Undefined);
    AP_Layout::menuCommand (2, &header);
    auto* manager = plugin.sharedData->deviceManager.get();
    ASSERT_NE (manager, nullptr);
    // The second choice opens another screen but must reuse the device manager the first one
    // created.
    AP_Layout::menuCommand (2, &header);
    EXPECT_EQ (plugin.sharedData->deviceManager.get(), manager);

    const auto open = screens();
    ASSERT_EQ (open.size(), 2);
    for (auto* s : open)
    {
        auto* window = dynamic_cast<SettingsWindow*> (s->getContent());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->title, "Audio & Midi");
        auto* panel = dynamic_cast<AudioSettingsLayout*> (window->content.get());
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->deviceManager, manager);
        // JUCE's selector then fits its own height to the controls it shows.
        EXPECT_EQ (panel->selector->getBounds().withHeight (480), juce::Rectangle<int> (10, 10, 380, 480));
        // isColourSpecified looks at the component itself, not its parents, so each control must
        // carry the colour directly.
        for (auto* child : panel->selector->getChildren())
            EXPECT_TRUE (child->isColourSpecified (juce::Slider::thumbColourId));
        // Deleting the screen also takes it off the desktop, which the final check confirms.
        delete s;
    }
    EXPECT_TRUE (screens().isEmpty());
}
}   // namespace menu_test
