// The loop player's load menu: library items, a file, the folder scan and the online browser.
#include "browser/PresetBrowserLayout.h"
#include "browser/ValueTreeSorter.h"
#include "engine/SamplePlayer.h"
#include "engine/ScannerPresetUploader.h"
#include "library/LibraryManager.h"
#include "library/ScanForAudioWindow.h"
#include "online/DownloadPaths.h"
#include "ui/frame/Screen.h"
#include "ui/style/CustomMenuItem.h"
#include "ui/style/StyleSheet.h"

namespace
{
/** A copy of a library list to walk, sorted first when the library is not busy. The copy is
    taken under the library's lock, so a scan that changes the list never changes it under us. */
juce::ValueTree takeSortedCopy (LibraryManager& library, juce::ValueTree& list)
{
    {
        // Only the sort depends on getting the lock at once; when another thread holds it, the
        // code below waits and copies the list in the order it has. The sort works on the
        // library's own list, not on the copy, so positions in the copy match the list that
        // loadMenuCallback later indexes.
        const juce::ScopedTryLock tryLock (library.lock);
        if (tryLock.isLocked())
        {
            ValueTreeSorter order { "artist", "title" };
            list.sort (order, nullptr, true);
            return list.createCopy();
        }
    }
    const juce::ScopedLock sl (library.lock);
    return list.createCopy();
}

/** One list of library items as artist submenus, in order, item i with id firstId + i. */
juce::PopupMenu buildLibraryList (const juce::ValueTree& list, int firstId, juce::Colour colour, const juce::DrawablePath* icon)
{
    // The group collects one artist's items until the artist changes. For artists A, A, B the
    // third item closes submenu A, then starts B, which is closed at once as it is the last. An
    // unsorted list can give an artist several submenus, but the ids still match the positions.
    juce::PopupMenu result, group;
    juce::String previousArtist;
    const auto addGroup = [&] (const juce::String& artist) {
        result.addSubMenu (artist, group, true, icon != nullptr ? icon->createCopy() : nullptr);
        group = {};
    };

    for (int i = 0; i < list.getNumChildren(); ++i)
    {
        const auto item = list.getChild (i);
        const auto artist = item.getProperty ("artist").toString();
        // The item count keeps the first item, whose artist differs from the empty start value,
        // from adding an empty submenu.
        if (artist != previousArtist && group.getNumItems() > 0)
            addGroup (previousArtist);
        // The hue turns a thousandth of the circle per item, so item 250 is a quarter turn from
        // the base colour.
        group.addColouredItem (firstId + i, item.getProperty ("title").toString(), colour.withRotatedHue ((float) i / 1000.0f), true, false);
        if (i == list.getNumChildren() - 1)
            addGroup (artist);
        previousArtist = artist;
    }
    return result;
}

/** An existing file named by a property, or none. */
juce::File existingFile (const juce::ValueTree& item, const char* key)
{
    if (! item.hasProperty (key))
        return {};
    const juce::File file (item.getProperty (key).toString());
    return file.existsAsFile() ? file : juce::File();
}
}   // namespace

juce::PopupMenu SamplePlayer::getLoadMenu()
{
    auto* style = StyleSheet::getDefault();
    const auto* sampleIcon = style != nullptr ? &style->fileIcon : nullptr;
    const auto* trackIcon = style != nullptr ? &style->speakerIcon : nullptr;

    juce::PopupMenu samples, tracks;
    // Without a library both submenus are still added below, just empty.
    if (auto* library = sharedData->library.get())
    {
        samples = buildLibraryList (takeSortedCopy (*library, library->samples), firstSampleId, juce::Colours::lightblue, sampleIcon);
        tracks = buildLibraryList (takeSortedCopy (*library, library->tracks), firstTrackId, juce::Colours::lightseagreen, trackIcon);
    }

    juce::PopupMenu menu;
    menu.addSubMenu ("Samples", samples, true, sampleIcon != nullptr ? sampleIcon->createCopy() : nullptr);
    menu.addSubMenu ("Tracks", tracks, true, trackIcon != nullptr ? trackIcon->createCopy() : nullptr);
    menu.addSeparator();

    juce::DrawablePath none;
    const auto addEntry = [&] (int id, juce::DrawablePath* icon, const char* text) {
        menu.addCustomItem (id, std::make_unique<CustomMenuItem> (icon != nullptr ? icon : &none, text, 0), nullptr, text);
    };
    addEntry (openFileId, style != nullptr ? &style->folderIcon : nullptr, "Open File");
    addEntry (scanForAudioId, style != nullptr ? &style->searchIcon : nullptr, "Scan for Audio");
    addEntry (browseOnlineId, style != nullptr ? &style->cloudIcon : nullptr, "Browse Online");
    return menu;
}

void SamplePlayer::loadMenuCallback (int id)
{
    // A JUCE menu dismissed without a choice reports 0.
    if (id <= 0)
        return;

    // The fixed ids are compared before the library range, as the last branch accepts any id from
    // firstSampleId up.
    if (id == openFileId)
        triggerLoadDialog();
    else if (id == scanForAudioId)
    {
        if (auto* library = sharedData->library.get())
            new ScanForAudioWindow (library);   // deletes itself when closed
    }
    else if (id == browseOnlineId)
        Screen::showPanel (new PresetBrowserLayout (this), getName() + " Presets", 1.25f);
    else if (id == scanDesktopFolderId)
        startFolderScan();
    else if (id >= firstSampleId && sharedData->library != nullptr)
    {
        auto& library = *sharedData->library;
        // Track ids start above the sample ids, so firstTrackId + 3 is track 3. This holds only
        // while there are fewer samples than ids between the two starts.
        const bool isTrack = id >= firstTrackId;
        const int index = id - (isTrack ? firstTrackId : firstSampleId);
        juce::ValueTree item;
        {
            // The lock covers just the lookup and copy, so loading runs without it. A position
            // past the end gives an invalid tree, which the test below drops.
            const juce::ScopedLock sl (library.lock);
            item = (isTrack ? library.tracks : library.samples).getChild (index).createCopy();
        }
        if (item.isValid())
            loadLibraryItem (item);
    }
}

// Tries the item's local files first, then its links. True means that a load was started or a
// download requested, not that the audio is already in the clip.
bool SamplePlayer::loadLibraryItem (juce::ValueTree item)
{
    auto file = existingFile (item, "audioFile");
    if (file == juce::File())
        file = existingFile (item, "path");

    if (file == juce::File())
    {
        // The first link present decides, since each path through the body returns or breaks:
        // preview_link counts only for an item without download_link.
        for (const auto* link : { "download_link", "preview_link" })
        {
            if (! item.hasProperty (link))
                continue;
            const juce::URL address (item.getProperty (link).toString());
            const auto local = getLocalFileForDownload (address);
            // A link whose copy would lie outside the downloads folder is not followed.
            if (local == juce::File())
                return false;
            if (! local.existsAsFile())
            {
                apiAdaptor.download (address);
                return true;
            }
            // A copy from an earlier download is loaded without asking the network again.
            file = local;
            break;
        }
    }

    if (file == juce::File())
        return false;
    loadAudio (file);
    return true;
}

void SamplePlayer::triggerLoadDialog()
{
    // The chooser is a member because it must outlive this call while the dialog is open.
    fileChooser = std::make_unique<juce::FileChooser> ("Load Audio", juce::File(), "*.wav;*.aif;*.aiff;*.mp3");
    juce::WeakReference<SamplePlayer> self (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectDirectories,
                              [self] (const juce::FileChooser& chooser) {
                                  // The player may be deleted before the dialog closes, hence the
                                  // weak reference. A cancelled dialog yields an empty file, which
                                  // loadAudio ignores.
                                  if (auto* p = self.get())
                                      p->loadAudio (chooser.getResult());
                              });
}

void SamplePlayer::startFolderScan()
{
    // A running scan is left alone, since assigning a new scanner destroys the old one; a finished
    // one is simply replaced.
    if (folderScanner != nullptr && folderScanner->isThreadRunning())
        return;
    folderScanner = std::make_unique<ScannerPresetUploader> (*this);
    folderScanner->startThread();
}
