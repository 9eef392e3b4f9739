/*
 * Works the save form through its fields and its button handler and checks the notices, metadata,
 * files and uploads that follow. A test signs an account in before it makes the panel, because the
 * account decides whether saving is possible and whether a pack may be typed. A save first checks
 * the name, then stamps the plug-in's metadata, writes the file and hides the panel; the upload
 * reaches the server later, while the message loop runs.
 */
#include "../framework/PresetTestHelpers.h"
#include "../online/StandInServer.h"
#include "framework/MySharedData.h"
#include "library/PresetSavePanel.h"
#include "ui/style/MessageWindows.h"

using namespace preset_testing;
using testing_helpers::runMessageLoopUntil;
using testing_helpers::StandInServer;

namespace preset_save_panel_test
{
// Collects the application's messages instead of showing them. The presenter holds a pointer to
// this object, so the destructor has to take it out before the list goes.
struct Notices
{
    Notices()
    {
        MessageWindows::setPresenter ([this] (const juce::String& text) { shown.add (text); });
    }
    ~Notices() { MessageWindows::setPresenter (nullptr); }
    juce::StringArray shown;
};

class SavePanel : public PresetFolders
{
protected:
    // An id of -1 removes the property instead of storing the number, because the form takes a
    // missing id as nobody signed in.
    void signInAs (InternalPlugin& p, bool inHouse, int id = 42)
    {
        signIn (p, inHouse);
        if (id != -1)
            p.sharedData->userData.setProperty ("id", id, nullptr);
        else
            p.sharedData->userData.removeProperty ("id", nullptr);
    }

    // Calls the handler directly: no click is posted and the button's enabled state is not
    // consulted, so the save's own effects can be checked as soon as this returns.
    static void save (PresetSavePanel& panel) { panel.buttonClicked (&panel.saveButton); }
};

TEST_F (SavePanel, TheFormsLayout)
{
    ProbePlugin p;
    signInAs (p, false);
    PresetSavePanel panel (&p);
    EXPECT_EQ (panel.getLocalBounds(), juce::Rectangle<int> (0, 0, 300, 420));
    // The fields start 45 pixels apart, at 30, 75, 120 and 165. The comments end at 165 + 60 =
    // 225, and the button follows after a gap of 4.
    EXPECT_EQ (panel.nameField.getBounds(), juce::Rectangle<int> (0, 30, 300, 20));
    EXPECT_EQ (panel.packChooser.getBounds(), juce::Rectangle<int> (0, 75, 300, 20));
    EXPECT_EQ (panel.tagsField.getBounds(), juce::Rectangle<int> (0, 120, 300, 20));
    EXPECT_EQ (panel.commentsField.getBounds(), juce::Rectangle<int> (0, 165, 300, 60));
    EXPECT_EQ (panel.saveButton.getBounds(), juce::Rectangle<int> (0, 229, 300, 30));
    EXPECT_EQ (panel.saveButton.getButtonText(), "save");
    // The card is found as the panel's last child, so a component added after it would make the
    // cast fail.
    auto* card = dynamic_cast<UserInfoBox*> (panel.getChildComponent (panel.getNumChildComponents() - 1));
    ASSERT_NE (card, nullptr);
    // A margin of 4 on each side leaves 300 - 8 = 292 in width, and 420 - 100 - 4 = 316 is the top
    // edge.
    EXPECT_EQ (card->getBounds(), juce::Rectangle<int> (4, 316, 292, 100));
    EXPECT_TRUE (panel.commentsField.isMultiLine());
    // Placeholders of a preset that has none of these yet.
    EXPECT_EQ (panel.nameField.getText(), "name");
    EXPECT_EQ (panel.tagsField.getText(), "tags");
    EXPECT_EQ (panel.commentsField.getText(), "comments");
    EXPECT_TRUE (panel.saveButton.isEnabled());

    // Nobody signed in: no save; the button follows at the next layout pass.
    p.sharedData->userData.removeProperty ("id", nullptr);
    // Called by hand because the size has not changed, so no layout pass would come by itself.
    panel.resized();
    EXPECT_FALSE (panel.saveButton.isEnabled());
    // Painting the form costs nothing special.
    EXPECT_TRUE (panel.createComponentSnapshot (panel.getLocalBounds()).isValid());
}

TEST_F (SavePanel, APlaceholderOrBlankNameIsRefusedAndAnyOtherSaved)
{
    struct Case
    {
        juce::String typed;
        bool saved;
        juce::String file;
    };
    // The comparison with the placeholder is case-sensitive: "name" counts as not filled in,
    // "Name" is a real name.
    for (const auto& c : { Case { "name", false, {} }, Case { "", false, {} }, Case { "  ", false, {} },
                           Case { "Name", true, "User/Name.fx" } })
    {
        ProbePlugin p;
        Notices notices;   // after the shared state, whose look and feel installs its own presenter
        signInAs (p, false);
        // The cases share one folder on disk, so an earlier case's file would appear in this
        // listing.
        userFolderOf (p).deleteRecursively();
        PresetSavePanel panel (&p);
        panel.nameField.setText (c.typed);
        save (panel);
        // A refusal shows the message, leaves the panel open, writes no file and stamps no
        // metadata; a save does the opposite of all four.
        EXPECT_EQ (notices.shown.contains (PresetSavePanel::nameMissingMessage), ! c.saved) << c.typed;
        EXPECT_EQ (panel.isVisible(), ! c.saved) << c.typed;
        EXPECT_EQ (filesBelow (userFolderOf (p)), c.file) << c.typed;
        EXPECT_EQ (p.getCurrentMetadata().hasProperty ("product_version"), c.saved) << c.typed;
    }
}

TEST_F (SavePanel, OrdinaryAccountsSaveToUserAndInHouseOnesMayTypeAPack)
{
    struct Case
    {
        bool inHouse;
        juce::String typedPack;
        juce::String expectedPack;
        bool chooserEnabled;
    };
    // An ordinary account always ends in "User". For an in-house one the characters /, : and ? are
    // dropped from the typed pack, and "..", which would name the parent folder, becomes "User".
    for (const auto& c : { Case { false, "Whatever", "User", false }, Case { true, "Dub/Se:ssions?", "DubSessions", true },
                           Case { true, "..", "User", true } })
    {
        ProbePlugin p;
        signInAs (p, c.inHouse);
        writePreset (userFolderOf (p).getChildFile ("Alpha/x.fx"), "x");
        p.getCurrentMetadata().setProperty ("pack", "Alpha", nullptr);
        PresetSavePanel panel (&p);

        EXPECT_EQ (panel.packChooser.isEnabled(), c.chooserEnabled);
        EXPECT_EQ (panel.packChooser.isTextEditable(), c.inHouse);
        EXPECT_EQ (panel.packChooser.getItemText (panel.packChooser.getNumItems() - 1), "User");
        // Ids start at 1 because a JUCE ComboBox uses 0 for no selection.
        EXPECT_EQ (panel.packChooser.getItemId (0), 1);
        // The chooser's text is read only after the posted messages have run.
        testing_helpers::runPostedMessages();
        EXPECT_EQ (panel.packChooser.getText(), c.inHouse ? "Alpha" : "User");

        if (c.inHouse)
            panel.packChooser.setText (c.typedPack, juce::dontSendNotification);
        panel.nameField.setText ("Keys");
        save (panel);
        EXPECT_EQ (p.getCurrentMetadata()["pack"].toString(), c.expectedPack) << c.typedPack;
        EXPECT_TRUE (userFolderOf (p).getChildFile (c.expectedPack + "/Keys.fx").existsAsFile()) << c.typedPack;
    }
}

TEST_F (SavePanel, ASaveStampsTheMetadataAndUploadsTheFileItWrote)
{
    StandInServer server;
    ProbePlugin p;
    signInAs (p, false);
    // The same name in another pack: the upload must carry the file just written.
    writePreset (userFolderOf (p).getChildFile ("Aaa/ab.fx"), "ab", "ff");
    p.getCurrentMetadata().setProperty ("group", "old group", nullptr);
    PresetSavePanel panel (&p);
    // The colon and question mark are removed, so the metadata says "ab", while the file is
    // written as "Ab.fx" in the proper spelling.
    panel.nameField.setText ("a:b?");
    panel.tagsField.setText ("warm, pad");
    save (panel);

    const auto meta = p.getCurrentMetadata();
    EXPECT_EQ (meta["name"].toString(), "ab");
    EXPECT_EQ (meta["preset_name"].toString(), "ab");
    EXPECT_EQ (meta["group"].toString(), "");
    // The old group is overwritten with an empty text, not removed: the property has to stay.
    EXPECT_TRUE (meta.hasProperty ("group"));
    EXPECT_EQ (meta["product_version"].toString(), "9.07");
    EXPECT_EQ (meta["product_name"].toString(), p.getName());
    EXPECT_EQ (meta["tags"].toString(), "warm, pad");
    EXPECT_FALSE (panel.isVisible());

    // The panel is hidden before the upload has reached the server, so the request must be waited
    // for.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! server.requestsTo ("presets/upload_preset/").empty(); }));
    const auto upload = server.requestsTo ("presets/upload_preset/")[0];
    EXPECT_FALSE (upload.hasField ("state"));
    EXPECT_EQ (upload.field ("preset_name"), "ab");
    EXPECT_EQ (upload.field ("user_email"), "someone@example.com");
    EXPECT_EQ (upload.partType ("preset_file"), "txt");
    ASSERT_EQ (upload.files.size(), 1u);
    // The file of the same name in "Aaa" was written with other contents; the size ties the upload
    // to the copy in "User".
    EXPECT_EQ (upload.files[0].size, userFolderOf (p).getChildFile ("User/Ab.fx").getSize());
}

TEST_F (SavePanel, APlugInDeletedWhileThePanelIsOpenSavesNothing)
{
    auto p = std::make_unique<ProbePlugin>();
    signInAs (*p, false);
    // Fetched while the plug-in still exists, since the path is worked out from it.
    const auto folder = userFolderOf (*p);
    PresetSavePanel panel (p.get());
    panel.nameField.setText ("Gone");
    // The panel is left with a plug-in that is gone. Its handler has to notice this before
    // touching any metadata, and then merely closes the form.
    p.reset();
    save (panel);
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (folder.getChildFile ("User/Gone.fx").exists());
}
}   // namespace preset_save_panel_test
