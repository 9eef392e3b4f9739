/*
 * Shows the form for saving a plug-in's current preset and carries out the save. The constructor
 * fills the fields from the plug-in's metadata and offers its packs, with a free choice of pack
 * for administrators only. A click on the save button checks the title, fetches the metadata
 * afresh, writes the fields over it and then has the plug-in upload assets, save the file and
 * upload the preset. The plug-in may disappear while the panel is open, so it is looked up again
 * at each save.
 */
#include "library/PresetSavePanel.h"
#include "framework/MySharedData.h"
#include "framework/globals.h"
#include "library/PresetSearcher.h"
#include "ui/style/MessageWindows.h"

PresetSavePanel::PresetSavePanel (InternalPlugin* p) : plugin (p)
{
    if (p != nullptr)
    {
        metadata = p->getCurrentMetadata();
        if (! metadata.hasProperty ("userId"))
            p->refreshPresetMeta (true);
    }

    auto presetName = metadata["preset_name"].toString();
    // Falls back from "preset_name" to "name" and then to the literal text "name", which
    // buttonClicked refuses as a title nobody has filled in.
    if (presetName.isEmpty())
        presetName = metadata.getProperty ("name", "name").toString();

    addAndMakeVisible (nameField);
    nameField.setText (presetName, juce::sendNotification);
    nameField.addListener (this);

    addAndMakeVisible (packChooser);
    // Without a plug-in the chooser stays empty, and legalPackName then answers "User".
    if (p != nullptr)
        fillPackChooser (*p);

    addAndMakeVisible (tagsField);
    tagsField.setText (metadata.getProperty ("tags", "tags").toString(), juce::sendNotification);

    addAndMakeVisible (commentsField);
    commentsField.setText (metadata.getProperty ("comments", "comments").toString(), juce::sendNotification);
    commentsField.setMultiLine (true);

    addAndMakeVisible (saveButton);
    saveButton.setButtonText ("save");
    saveButton.addListener (this);

    userCard = std::make_unique<UserInfoBox> (-1);
    addAndMakeVisible (*userCard);
    userCard->setUser (sharedData->userData);

    // The opener moves the panel into its window at once, so it never goes on the desktop alone.
    centreWithSize (300, 420);
    setVisible (true);
}

PresetSavePanel::~PresetSavePanel()
{
    saveButton.removeListener (this);
    nameField.removeListener (this);
}

void PresetSavePanel::fillPackChooser (InternalPlugin& p)
{
    // Ids follow the list position; "User" comes after the whole list, so no two ids meet even
    // when an empty entry was skipped.
    const auto packNames = p.getPresetPacks();
    for (int i = 0; i < packNames.size(); ++i)
        if (packNames[i].isNotEmpty())
            packChooser.addItem (packNames[i], i + 1);
    // For the packs "A", "" and "B" the ids are 1 and 3, and "User" gets 4.
    packChooser.addItem ("User", packNames.size() + 1);

    if (sharedData->isAdministrator())
    {
        packChooser.setEditableText (true);
        // When the preset's pack is not in the list nothing is selected; the empty text then
        // becomes "User" on saving. If the name occurs twice, the later entry wins.
        const auto wanted = metadata.getProperty ("pack", "User").toString();
        for (int i = 0; i < packChooser.getNumItems(); ++i)
            if (packChooser.getItemText (i) == wanted)
                packChooser.setSelectedId (packChooser.getItemId (i), juce::sendNotificationAsync);
    }
    else
    {
        packChooser.setEditableText (false);
        packChooser.setEnabled (false);
        // "User" was added last, so the last item is the one fixed choice for everybody who is not
        // an administrator.
        packChooser.setSelectedId (packChooser.getItemId (packChooser.getNumItems() - 1), juce::sendNotificationAsync);
    }
}

juce::String PresetSavePanel::legalPackName() const
{
    // Characters that file names may not hold are dropped, so "My/Pack" becomes "MyPack". The
    // names "." and ".." would pass that step but mean the current and parent folders, so they are
    // replaced by "User", as is an empty text.
    const auto legal = juce::File::createLegalFileName (packChooser.getText()).trim();
    return legal.isEmpty() || legal == "." || legal == ".." ? juce::String ("User") : legal;
}

void PresetSavePanel::mouseDown (const juce::MouseEvent&) { toFront (true); }

void PresetSavePanel::textEditorReturnKeyPressed (juce::TextEditor&) { repaint(); }

void PresetSavePanel::resized()
{
    const auto w = getWidth();
    // The gaps between the fields leave room for the captions, which paint places from these
    // bounds: a title field at 30 puts its caption at 13. Moving a field moves its caption too.
    nameField.setBounds (0, 30, w, 20);
    packChooser.setBounds (0, 75, w, 20);
    tagsField.setBounds (0, 120, w, 20);
    commentsField.setBounds (0, 165, w, 60);
    saveButton.setBounds (0, commentsField.getBottom() + 4, w, 30);
    // The card hangs from the bottom edge: at a height of 420 its top is at 316, well below the
    // save button, which ends at 259. A much lower panel would make them overlap.
    userCard->setBounds (4, (int) ((float) getHeight() - 4.0f - 100.0f), (int) ((float) w - 8.0f), 100);

    // A user id of -1 keeps the button disabled. The id is read at each layout, not at the click.
    saveButton.setEnabled (sharedData->getUserId() != -1);
}

void PresetSavePanel::paint (juce::Graphics& g)
{
    refreshColors();
    g.setFont (juce::Font (15.0f, juce::Font::italic));
    g.setColour (findColour (10006));

    // Draws one caption 15 pixels high, shortened with an ellipsis when it is too wide.
    const auto label = [&g, this] (const char* text, int x, int y, int width) {
        g.drawText (text, juce::Rectangle<int> (x, y, width, 15), juce::Justification::centredLeft, true);
    };
    label ("Title ", 0, nameField.getY() - 17, nameField.getWidth());
    label ("Pack", 0, packChooser.getY() - 15, nameField.getWidth());
    label ("Tags", 0, tagsField.getY() - 15, nameField.getWidth());
    label ("Comments ", 0, commentsField.getY() - 15, nameField.getWidth());
    label ("Preset by ", 4, userCard->getY() - 16, getWidth() - 8);

    g.setColour (findColour (10020));
    if (getWidth() > 0)
        g.fillRect (0, userCard->getY() - 1, getWidth(), 1);
}

void PresetSavePanel::buttonClicked (juce::Button* button)
{
    if (button != &saveButton)
        return;

    const auto typed = nameField.getText();
    if (typed == "name" || typed.trim().isEmpty())
    {
        displayMessageWindow (nameMissingMessage);
        return;
    }

    auto* p = plugin.get();
    if (p == nullptr)
    {
        // The plug-in went while the panel was open: nothing left to save.
        setVisible (false);
        return;
    }
    // The panel stays open with its fields untouched, so the user can click again once the plug-in
    // has finished.
    if (p->isLoading() || p->isSaving())
        return;

    // The metadata may have changed since the panel opened, so it is fetched again and only the
    // properties listed below are overwritten.
    metadata = p->getCurrentMetadata();
    const auto legalName = juce::File::createLegalFileName (typed);
    const auto pack = legalPackName();
    // Both name properties get the same cleaned title, for example "BassLead" for "Bass/Lead", and
    // "group" is emptied.
    const std::pair<const char*, juce::String> fields[] {
        { "name", legalName },
        { "preset_name", legalName },
        { "tags", tagsField.getText() },
        { "group", {} },
        { "comments", commentsField.getText() },
        { "pack", pack },
        { "product_name", p->getName() },
        { "product_version", "9.07" },
    };
    for (const auto& [key, value] : fields)
        metadata.setProperty (key, value, nullptr);

    // The metadata is handed to the plug-in before saveCurrentPreset runs, and the upload comes
    // after it because it needs the file that call returns.
    p->uploadAssets (sharedData->isAdministrator());
    p->updateLibraryMeta (metadata);

    // The file the writer reports, not the first search hit: another pack may hold the same name.
    const auto file = p->saveCurrentPreset();
    p->apiAdaptor.uploadPreset (metadata, file, false);
    // An empty file object means the writer reported no file, so there is nothing to add to the
    // plug-in's presets.
    if (file != juce::File())
        p->addPreset (file);

    // The searcher may not exist; when it does, it is asked to refresh after the new preset has
    // been added.
    if (auto* searcher = p->presetSearcher.get())
        searcher->requestRefresh();

    // The panel only hides itself here; deleting it is left to its owner.
    setVisible (false);
}
