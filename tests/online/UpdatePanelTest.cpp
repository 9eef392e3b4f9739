/*
 * Checks UpdatePanel, which asks the web service for the current product versions and shows a row
 * for each, with a link and an action button. Most tests skip the network by writing a tree into
 * the panel's versions. The panel is then painted, and only after that are its buttons inspected,
 * so a test that changes versions has to paint before it looks. The installed versions come from
 * the tree given to the constructor, and the update files from updateDir.
 */
#include "AccountTestHelpers.h"
#include "framework/globals.h"
#include "online/UpdatePanel.h"

#include <array>

using testing_helpers::runMessageLoopUntil;
using testing_helpers::StandInServer;

namespace update_panel_test
{
// Adds the update folder to the account fixture, and builders for the two trees a panel compares:
// what is available and what is installed.
class UpdatePanelTest : public testing_helpers::AccountTest
{
protected:
    // The base class is complete by now, so updateDir can be used.
    UpdatePanelTest() { updateDir.createDirectory(); }
    // Passing false keeps the deletion from following symbolic links, one of which a test puts
    // into this folder.
    ~UpdatePanelTest() override { updateDir.deleteRecursively (false); }

    /** A versions answer with one row per product. */
    static juce::ValueTree rows (std::initializer_list<std::array<const char*, 3>> list)
    {
        // Has the shape of a parsed JSON array: a root with one child per row. Versions stay
        // strings, as in the service's answer.
        juce::ValueTree tree ("response");
        for (const auto& [product, version, download] : list)
        {
            juce::ValueTree row ("object");
            row.setProperty ("product", product, nullptr);
            row.setProperty ("version", version, nullptr);
            row.setProperty ("download", download, nullptr);
            tree.appendChild (row, nullptr);
        }
        return tree;
    }

    // The product name becomes the type of a child tree, so it has to be written as a key, without
    // spaces or punctuation.
    juce::ValueTree installed (const char* product, float version)
    {
        juce::ValueTree tree ("userData");
        // A float such as 9.07f widened to double is not equal to the double 9.07, yet the panel
        // has to treat it as the same version as the text "9.07".
        tree.appendChild (juce::ValueTree (product).setProperty ("version", (double) version, nullptr), nullptr);
        return tree;
    }
};

TEST_F (UpdatePanelTest, AsksForEveryCurrentVersionAndListsTheAnswer)
{
    StandInServer server;
    server.answerJson ("updates/get_all_current_versions/",
                       R"([{"product": "Varnock", "version": "9.08", "download": "https://x.example.com/files/Varnock.pkg"}])");

    // Creating the panel is enough to start the request, as the test itself never asks for it.
    UpdatePanel panel (installed ("Varnock", 9.07f));
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 500, 550));
    // The answer arrives while the message loop runs. The ASSERT stops the test before the checks
    // that need a row.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return panel.versions.getNumChildren() == 1; }, testing_helpers::networkWaitMs));
    const auto request = server.requestsTo ("updates/get_all_current_versions/").front();
    EXPECT_EQ (request.fieldList(), "OS=OSX");

    testing_helpers::paintOf (panel);
    ASSERT_EQ (panel.productLinks.size(), 1);
    EXPECT_EQ (panel.productLinks[0]->getButtonText(), "Varnock");
    EXPECT_EQ (panel.productLinks[0]->getBounds(), juce::Rectangle<int> (20, 34, 113, 20));
    EXPECT_EQ (panel.actionButtons[0]->getBounds(), juce::Rectangle<int> (365, 34, 113, 20));
    EXPECT_EQ (panel.actionButtons[0]->getButtonText(), "Get Update");
}

// The button's text, state and colour depend on the installed and available versions and, for a
// product that isn't installed, on whether its update file is there. Painting also tidies up: the
// file of an up to date product is deleted, and so is a folder that has the file's name.
TEST_F (UpdatePanelTest, TheActionButtonFollowsInstalledAvailableAndTheUpdateFile)
{
    struct Case
    {
        const char* name;
        bool installed;
        const char* available;
        bool filePresent, folderInTheWay;
        const char* text;
        bool enabled;
        juce::Colour colour;
        // Whether the update file is still there after painting.
        bool fileLeft;
    };
    const auto orange = juce::Colours::orange;
    // Against the installed 9.07, versions compare as decimal numbers: 9.1 is newer, though part
    // by part 1 would be less than 7. An older 9.0 is still offered, as a plain download.
    const Case cases[] = {
        { "up to date", true, "9.07", true, false, "Up To Date", false, juce::Colours::lightgrey, false },
        { "newer", true, "9.1", false, false, "Get Update", true, juce::Colours::green, false },
        { "older", true, "9.0", false, false, "Download", true, orange, false },
        { "not installed, file", false, "9.07", true, false, "Install", true, orange, true },
        { "not installed", false, "9.07", false, false, "Download", true, orange, false },
        { "not installed, folder", false, "9.07", false, true, "Download", true, orange, false },
    };
    const auto file = updateDir.getChildFile ("Varnock.pkg");
    for (const auto& c : cases)
    {
        // Clears away what the row before left, be it a file or a folder.
        file.deleteRecursively();
        if (c.filePresent)
            file.replaceWithText ("installer");
        // Creating the inner folder makes Varnock.pkg a folder that is not empty, so a plain
        // delete would not remove it.
        if (c.folderInTheWay)
            file.getChildFile ("inside").createDirectory();

        UpdatePanel panel (c.installed ? installed ("Varnock", 9.07f) : juce::ValueTree ("userData"));
        panel.versions = rows ({ { "Varnock", c.available, "https://x.example.com/files/Varnock.pkg" } });
        testing_helpers::paintOf (panel);
        ASSERT_EQ (panel.actionButtons.size(), 1) << c.name;
        auto& button = *panel.actionButtons[0];
        EXPECT_EQ (button.getButtonText(), c.text) << c.name;
        EXPECT_EQ (button.isEnabled(), c.enabled) << c.name;
        EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), c.colour) << c.name;
        EXPECT_EQ (file.existsAsFile(), c.fileLeft) << c.name;
        // Holds for all rows, including the one that started with a folder there.
        EXPECT_FALSE (file.isDirectory()) << c.name;
    }
}

// 21 rows fit into the starting height of 550, and the 22nd makes the panel grow to 563. The
// second half checks that "Drum Kit 2!" loses its spaces and punctuation to become DrumKit2, both
// as the key for the installed version and in the page address.
TEST_F (UpdatePanelTest, RowsGrowThePanelAndNamesBecomeKeysAndPageAddresses)
{
    for (const int count : { 21, 22 })
    {
        UpdatePanel panel (juce::ValueTree ("userData"));
        panel.versions = juce::ValueTree ("response");
        // A ValueTree can have only one parent, so a copy of the row is added and not the child of
        // the temporary tree.
        for (int i = 0; i < count; ++i)
            panel.versions.appendChild (rows ({ { "P", "1.0", "" } }).getChild (0).createCopy(), nullptr);
        testing_helpers::paintOf (panel);
        EXPECT_EQ (panel.getHeight(), count == 21 ? 550 : 563);
    }

    UpdatePanel panel (installed ("DrumKit2", 1.5f));
    panel.versions = rows ({ { "Drum Kit 2!", "2.0", "" } });
    testing_helpers::paintOf (panel);
    EXPECT_FLOAT_EQ (panel.getInstalledVersion ("Drum Kit 2!"), 1.5f);
    EXPECT_EQ (panel.productLinks[0]->getURL().toString (false), "https://www.tarnwicksoftware.com/products/DrumKit2");
    EXPECT_EQ (panel.actionButtons[0]->getButtonText(), "Get Update");
}

// A download address is turned into a file name inside updateDir, and an address without a usable
// name gives an empty File.
TEST_F (UpdatePanelTest, UpdateFilesStayInsideTheUpdateFolder)
{
    const auto sentinel = appDir.getChildFile ("keep.txt");
    sentinel.replaceWithText ("kept");
    struct Case
    {
        const char* address;
        juce::File expected;
    };
    // Names have to be judged after unescaping: %2E%2E becomes "..", %2F a slash and %5C a
    // backslash, and all are refused. In the accepted name both %20 and + turn into spaces.
    const Case cases[] = {
        { "https://x.example.com/files/My%20Plug+In.pkg", updateDir.getChildFile ("My Plug In.pkg") },
        { "https://x.example.com/files/..", {} },
        { "https://x.example.com/files/%2E%2E", {} },
        { "https://x.example.com/files/a%2Fb", {} },
        { "https://x.example.com/files/a%5Cb.pkg", {} },
        { "https://x.example.com/files/", {} },
        { "", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UpdatePanel::getUpdateFileForURL (juce::URL (c.address)), c.expected) << c.address;
    // Looking up the refused names must not have deleted anything in appDir either.
    EXPECT_TRUE (sentinel.existsAsFile());
    EXPECT_TRUE (appDir.isDirectory());

    // A link in the way is left alone, and so is what it points to.
    juce::TemporaryFile outside;
    // Creating the file also creates its parent, so the temporary path becomes a folder.
    ASSERT_TRUE (outside.getFile().getChildFile ("victim").create());
    // The link is placed in updateDir under the name that the next address asks for, and points to
    // the outside folder.
    ASSERT_TRUE (outside.getFile().createSymbolicLink (updateDir.getChildFile ("Linked.pkg"), true));
    UpdatePanel::getUpdateFileForURL (juce::URL ("https://x.example.com/Linked.pkg"));
    EXPECT_TRUE (outside.getFile().getChildFile ("victim").existsAsFile());
    // The path is now a folder with contents, which TemporaryFile's own clean-up, meant for a
    // single file, would not remove.
    outside.getFile().deleteRecursively();
    sentinel.deleteFile();
}

TEST_F (UpdatePanelTest, AButtonOpensTheProductPageAndClosesThePanel)
{
    juce::Component parent;
    // The parent component doesn't own its children, so the test deletes the panel itself, while
    // the parent still exists.
    auto* panel = new UpdatePanel (installed ("Varnock", 9.07f));
    parent.addAndMakeVisible (panel);
    panel->versions = rows ({ { "Varnock", "9.5", "" } });
    testing_helpers::paintOf (*panel);

    // buttonClicked() reacts to action buttons only. A product link opens its page by its own
    // click, tried further down.
    panel->buttonClicked (panel->productLinks[0]);
    EXPECT_TRUE (launched.isEmpty()) << "a link is not an action button";
    panel->buttonClicked (panel->actionButtons[0]);
    EXPECT_EQ (launched.joinIntoString ("|"), "xdg-open https://www.tarnwicksoftware.com/products/Varnock");
    // Closing only hides the panel, which is why its buttons can still be used below.
    EXPECT_FALSE (panel->isVisible());

    // Emptied so that the second check sees only what the link launches.
    launched.clear();
    panel->productLinks[0]->triggerClick();
    // triggerClick() only posts the click, so the message loop has to run before anything is
    // launched.
    runMessageLoopUntil ([&] { return ! launched.isEmpty(); });
    EXPECT_EQ (launched.joinIntoString ("|"), "xdg-open https://www.tarnwicksoftware.com/products/Varnock");
    delete panel;
}

// The server replies with status 200 but without rows, and the panel must ask again, though not at
// once.
TEST_F (UpdatePanelTest, AFailedRequestIsRepeatedAtMostEveryTwoSeconds)
{
    StandInServer server;
    server.answerJson ("updates/get_all_current_versions/", "{}");
    UpdatePanel panel (juce::ValueTree ("userData"));
    testing_helpers::runMessageLoopFor (1000);
    // One second is less than the pause between requests, so a second request by now would be too
    // early. None at all is accepted too, as the first may be slow.
    EXPECT_LE (server.requestsTo ("updates/get_all_current_versions/").size(), 1u);
    // The limit is far above two seconds and grows with slowdown, so a slow machine doesn't fail
    // the test.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return server.requestsTo ("updates/get_all_current_versions/").size() >= 2; },
                                      10000 * testing_helpers::slowdown));
    EXPECT_FALSE (panel.versions.isValid() && panel.versions.getNumChildren() > 0);
    // Painting has to work with no rows to show.
    EXPECT_TRUE (testing_helpers::paintOf (panel).isValid());
}
}   // namespace update_panel_test
