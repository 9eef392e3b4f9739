/*
 * Shows one pack as a tile with artwork, name and preset count, and lets the user open its
 * contents, download it or, as an administrator, replace its picture. The download belongs to the
 * library's shared packDownloader: toggleDownload starts or cancels it, then a 100 ms timer
 * follows its state until nothing runs or waits for this tile. refreshUI brings the buttons in
 * line with that state and paint draws the progress. Artwork is requested through libraryClient
 * and picked up from the downloads folder by a later paint.
 */
#include "browser/PackItem.h"
#include "browser/BrowserHelpers.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "online/API_Adaptor.h"
#include "online/DownloadPaths.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

namespace
{
// These two names get neither buttons nor a preset count.
bool isPseudoPack (const juce::String& name) { return name == "All" || name == "User"; }

juce::File downloadLocationOf (const juce::String& address) { return getLocalFileForDownload (juce::URL (address)); }

// A default-constructed File stands for "no location" and is ruled out before the disk is asked.
bool existsAsFile (const juce::File& f) { return f != juce::File() && f.existsAsFile(); }
}   // namespace

SearchCols::PackColumn::PackItem::PackItem (juce::ValueTree n, API_Adaptor* client) : node (n)
{
    // Without a default style the buttons simply stay without images.
    if (auto* style = StyleSheet::getDefault())
    {
        viewButton.setImages (&style->listIcon, nullptr, nullptr, nullptr, &style->listGoldIcon);
        downloadButton.setImages (&style->downloadIcon, nullptr, nullptr, nullptr, &style->deleteIcon);
    }
    viewButton.setColour (juce::TextButton::buttonColourId, juce::Colours::darkgoldenrod);
    viewButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::gold);
    viewButton.setColour (StyleSheet::outlineColourId, juce::Colours::gold);
    viewButton.setTooltip ("Explore");
    addAndMakeVisible (viewButton);
    downloadButton.setTooltip ("Download");
    addAndMakeVisible (downloadButton);

    // Must be set before the artwork is fetched below, since fetchArtworkIfMissing goes through
    // it. A null client means the library's own one.
    libraryClient = client != nullptr ? client : &sharedData->library->api;
    fetchArtworkIfMissing (node["image_link"].toString());

    viewButton.onClick = [this] { viewPackItems(); };
    downloadButton.onClick = [this] { toggleDownload(); };
    // The pack may already be downloading when its tile is created, so the buttons take their
    // state from the library at once.
    refreshUI();
}

// A running download is the library's: the tile going does not stop it.
SearchCols::PackColumn::PackItem::~PackItem() { stopTimer(); }

bool SearchCols::PackColumn::PackItem::isDownloading() const
{
    // A node without id asks for -1, the same default that toggleDownload uses.
    return sharedData->library->isDownloadingPack ((int) node.getProperty ("id", -1));
}

juce::String SearchCols::PackColumn::PackItem::artworkAddress() const
{
    // "image_link" comes first, and "artwork_link" serves only when it is empty or missing. The
    // result may be empty.
    const auto image = node["image_link"].toString();
    return image.isNotEmpty() ? image : node["artwork_link"].toString();
}

void SearchCols::PackColumn::PackItem::fetchArtworkIfMissing (const juce::String& address)
{
    // The client ignores an empty address and never fetches one file twice at once.
    if (! existsAsFile (downloadLocationOf (address)))
        libraryClient->download (juce::URL (address));
}

//==============================================================================
void SearchCols::PackColumn::PackItem::refreshUI()
{
    // Called on creation and by every timer tick, so it must be cheap to repeat and must not
    // trigger actions.
    const bool downloading = isDownloading();
    viewButton.setVisible (! downloading);
    // Without notification, because a notified change would count as a click and run
    // toggleDownload again.
    downloadButton.setToggleState (downloading, juce::dontSendNotification);
    if (const auto address = artworkAddress(); address.isNotEmpty())
        fetchArtworkIfMissing (address);
    // Must come after setVisible above: it places the buttons for the current state and hides them
    // again on "All" and "User".
    resized();
}

void SearchCols::PackColumn::PackItem::resized()
{
    const int w = getWidth(), h = getHeight();
    // The bottom edge is measured from the w by w artwork square that paint centres on the tile.
    // At 120 x 120 the buttons are 20 wide and y is 60 + 60 - 20 - 4 = 96, which leaves 4 pixels
    // below them.
    const int s = w / 6, y = w / 2 + h / 2 - s - 4;
    viewButton.setBounds (w / 2 - s - 2, y, s, s);
    // While downloading, the view button is hidden, so the remaining button sits in the middle at
    // a fixed 20 pixels; otherwise the two stand side by side, 2 pixels either side of the centre.
    if (isDownloading())
        downloadButton.setBounds (w / 2 - 10, y, 20, 20);
    else
        downloadButton.setBounds (w / 2 + 2, y, s, s);
    // Stays last, since it overrides the visibility that refreshUI has just set.
    if (isPseudoPack (node["name"].toString()))
    {
        viewButton.setVisible (false);
        downloadButton.setVisible (false);
    }
}

void SearchCols::PackColumn::PackItem::toggleDownload()
{
    auto& library = *sharedData->library;
    auto& downloader = library.packDownloader;
    const auto product = node["plugin"].toString();
    const int id = node.getProperty ("id", -1);
    // Each click drops a start that is still waiting, so an older choice cannot begin after a
    // newer one.
    pendingStart = {};

    // Cancels only signal: the downloader's thread ends at its next check, and the 100 ms poll
    // shows the end. Nothing here waits for it.
    if (library.isDownloadingPack (id))
        downloader.cancel();
    else
    {
        // The library has a single downloader, so another pack's download is cancelled to make
        // room for this one.
        if (downloader.isThreadRunning())
            downloader.cancel();
        if (product.isNotEmpty())
        {
            // The download is started from the library's record of the pack, not from this node;
            // an invalid record starts nothing.
            const auto meta = library.getPackMeta (product, id);
            libraryClient->getPresetPackInfo (product, meta["name"].toString());
            if (meta.isValid())
            {
                // Asked again because the cancel above only signals: the old thread may still be
                // running, and then the start is left to timerCallback.
                if (downloader.isThreadRunning())
                    pendingStart = meta;   // started by the poll once the other pack's thread has ended
                else
                    downloader.startPack (meta);
            }
        }
    }
    // Also started after a cancel, so that the tile keeps following until the thread has really
    // ended. With nothing running or waiting, the first tick stops it.
    startTimer (100);
}

void SearchCols::PackColumn::PackItem::timerCallback()
{
    auto& downloader = sharedData->library->packDownloader;
    // The exchange empties pendingStart as it hands the record over, so one click leads to one
    // start even though this runs every 100 ms.
    if (pendingStart.isValid() && ! downloader.isThreadRunning())
        downloader.startPack (std::exchange (pendingStart, {}));
    // A waiting start keeps the timer alive although this pack is not downloading yet; without
    // that test the start would never be made.
    if (! isDownloading() && ! pendingStart.isValid())
        stopTimer();
    // Runs on the stopping tick too, which is what brings the buttons back and clears the progress
    // display after the end.
    refreshUI();
    repaint();
}

//==============================================================================
void SearchCols::PackColumn::PackItem::paint (juce::Graphics& g)
{
    refreshColors();
    const juce::ScopedLock sl (_searchLock);   // the search may be completing the node
    const int w = getWidth(), h = getHeight();

    auto b = findColour (StyleSheet::widgetColourId);
    // Three levels: a selected tile is lighter, a hovered one keeps the plain colour and the rest
    // are darkened.
    if (selected)
        b = b.withMultipliedLightness (1.25f);
    else if (! isMouseOver (true))
        b = b.withMultipliedLightness (0.66f);
    g.fillAll (b);

    // An empty artworkPath means that no file has been tried yet. Once it is set the disk is not
    // read again, and later paints draw the image kept in artwork.
    if (artworkPath.isEmpty())
    {
        if (const auto address = artworkAddress(); address.isNotEmpty())
        {
            const auto file = downloadLocationOf (address);
            // The file is not there yet, so this paint only asks for it; a later paint finds it
            // and loads it.
            if (! existsAsFile (file))
                libraryClient->download (juce::URL (address));
            else if (juce::ImageFileFormat::findImageFormatForFileExtension (file) != nullptr)
            {
                // Stored before decoding, so a file that fails to decode is not tried again by
                // this tile on every paint.
                artworkPath = file.getFullPathName();
                artwork = juce::ImageFileFormat::loadFrom (file);
                // A broken download goes, so that a later one can replace it; this tile keeps
                // no artwork (the file lies in the downloads folder, named by its address).
                if (! artwork.isValid())
                    file.deleteFile();
            }
        }
    }
    if (artwork.isValid())
    {
        g.setOpacity (1.0f);
        // The target is a square as wide as the tile, centred vertically: at 120 x 80 it starts at
        // -20 and loses 20 pixels above and below. Smaller pictures are centred without being
        // enlarged.
        g.drawImageWithin (artwork, 0, -((w - h) / 2), w, w, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    }

    auto name = node["name"].toString();
    if (name.isEmpty())
        name = node["pack_name"].toString();
    const auto shade = findColour (StyleSheet::shadowColourId);
    // A translucent veil, densest near the middle, lies over the artwork so that the name drawn on
    // it stays readable.
    g.setGradientFill (juce::ColourGradient (shade.withAlpha ((juce::uint8) 0xCC), 0.52f * (float) w, 0.52f * (float) h,
                                             shade.withAlpha ((juce::uint8) 0x66), 0.85f * (float) w, 0.85f * (float) h, true));
    g.fillAll();
    const auto text = findColour (StyleSheet::textColourId);
    g.setColour (text);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawFittedText (name, 0, 0, w, h, juce::Justification::centred, 1);

    if (const auto count = countText(); count.isNotEmpty())
    {
        g.setFont (juce::Font (14.0f));
        // Placed 4 pixels below the top of the artwork square, which is the top of the tile when
        // the tile is square.
        g.drawText (count, 4, h / 2 - w / 2 + 4, w / 2, 10, juce::Justification::centredLeft, true);
    }

    if (isDownloading())
    {
        // Drawn over the name and artwork, so they stay only faintly visible behind the progress
        // display.
        g.fillAll (shade.withAlpha ((juce::uint8) 0xD9));
        g.setColour (text);
        g.setFont (juce::Font (14.0f, juce::Font::italic));
        g.drawText ("downloading", 0, 0, w, h, juce::Justification::centred, true);

        // Read once into a local, since the download thread may change it between the uses below.
        const float p = sharedData->library->packDownloader.progress.load();
        // The bar brightens as it fills, from 0.3 at the start to 0.9 at full progress.
        g.setColour (text.withBrightness (p * 0.6f + 0.3f));
        g.drawRect (10.0f, (float) (h / 2 + 10), (float) (w - 20), 15.0f, 1.5f);
        g.fillRect (13.0f, (float) (h / 2 + 13), progressBarWidth (p, w), 9.0f);
    }

    // Border and shine come after the download veil, so they look the same in both states.
    paintBorder (g, this);
    paintShine (g, this);
    if (selected)
    {
        g.setColour (text.withAlpha ((juce::uint8) 0x54));
        // The jmax keeps the size from going negative on a tile less than 2 pixels wide or high.
        g.drawRect (juce::Rectangle<int> (1, 1, juce::jmax (w - 2, 0), juce::jmax (h - 2, 0)), 2);
    }
}

juce::String SearchCols::PackColumn::PackItem::countText() const
{
    auto name = node["name"].toString();
    if (name.isEmpty())
        name = node["pack_name"].toString();
    if (isPseudoPack (name))
        return {};
    int count = node.getProperty ("preset_count", 0);
    // A count of 0 or none at all falls back to the presets held in the tree; without such a child
    // the number of children is 0 and the text reads "0 presets".
    if (count == 0)
        count = node.getChildWithName ("presets").getNumChildren();
    return juce::String (count) + " presets";
}

float SearchCols::PackColumn::PackItem::progressBarWidth (float progress, int width)
{
    // The frame is width - 20 wide and the bar stays 3 pixels inside it at each end, hence the 6.
    // For a width of 120, progress 0.5 gives 44 and 1.0 gives 94; 0.05 gives 5 - 6, which is
    // raised to 0.
    return juce::jmax (0.0f, juce::jmax (0.0f, progress * (float) (width - 20)) - 6.0f);
}

//==============================================================================
bool SearchCols::PackColumn::PackItem::isInterestedInFileDrag (const juce::StringArray&) { return sharedData->isAdministrator(); }

void SearchCols::PackColumn::PackItem::filesDropped (const juce::StringArray& files, int, int)
{
    // Checked again at the drop, as isInterestedInFileDrag only answered when the drag came over
    // the tile.
    if (! sharedData->isAdministrator())
        return;
    // Only the first file counts. An empty list yields an empty string, which fails the suffix
    // test below.
    const auto first = files[0];
    // The suffixes are case-sensitive, so "cover.PNG" is ignored. The path must be absolute before
    // a juce::File is made from it.
    if (! (first.endsWith ("png") || first.endsWith ("jpeg") || first.endsWith ("jpg")) || ! juce::File::isAbsolutePath (first))
        return;

    // The curator's own file; the service decides whether this account may change the pack.
    const int id = node.getProperty ("id", 0);
    // A "producer" property marks a pack of audio clips; without it the node is handled as a
    // preset pack. viewPackItems tells them apart in the same way.
    const bool clips = node.hasProperty ("producer");
    const auto request = API_Adaptor::endpoint (clips ? "clips/pack/update/" : "presets/pack/update/")
                             .withParameter ("id", juce::String (id))
                             .withFileToUpload ("pack_image", juce::File (first), "image");
    libraryClient->addRequest (request, API_Adaptor::post, {});
    // Asked after the update has been added, to read the pack's details again with its new
    // picture.
    if (clips)
        libraryClient->getAudioPackInfo (id);
    else
        libraryClient->getPresetPackInfo (id);
}

//==============================================================================
void SearchCols::PackColumn::PackItem::viewPackItems()
{
    const int id = node.getProperty ("id", 0);
    const auto email = userData["email"].toString();
    const bool clips = node.hasProperty ("producer");
    // A preset pack cannot be listed without its id. A clip pack passes this test and would send
    // the default id of 0.
    if (! clips && ! node.hasProperty ("id"))
        return;

    // The request goes to the back of the client's queue: the worker is never stopped for it,
    // since stopping a thread inside its connection could kill it.
    auto& query = libraryClient->currentSearch;
    // The client's search state is rewritten for this pack before the request is added, and the
    // old search text is cleared so that it does not filter the pack's contents.
    query.packId = id;
    query.page = 0;
    query.numPages = 1;
    query.searchType = clips ? SearchParameters::audioClips : SearchParameters::productPresets;
    query.searchText = {};

    // The two endpoints name their fields differently: clips take "pack" and "email", presets
    // "pack_id" and "user_email".
    auto request = API_Adaptor::endpoint (clips ? "audioclip/search_audio/" : "presets/get_presets/")
                       .withParameter (clips ? "pack" : "pack_id", juce::String (id))
                       .withParameter ("search", {})
                       .withParameter ("searchPlatform", "Varnock")
                       .withParameter ("page", "1");
    // Sent only when an account email is known. withParameter returns a new URL, so the result has
    // to be assigned back.
    if (email.isNotEmpty())
        request = request.withParameter (clips ? "email" : "user_email", email);
    libraryClient->addRequest (request, API_Adaptor::post, {});
}
