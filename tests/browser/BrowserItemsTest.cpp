// The rows and tiles of the search columns: previews, drags, hover, artwork, the pack download
// toggle and the curator's artwork drop, against the stand-in service.
#include "BrowserTestHelpers.h"
#include "../AllocationCounter.h"
#include "../ProductHarness.h"
#include "../library/LibraryTestHelpers.h"
#include "../ui/frame/FrameTestHelpers.h"
#include "library/AudioPlayer.h"

using namespace browser_testing;
using control_testing::mouseEvent;
using PresetItem = SearchCols::PresetColumn::PresetItem;
using PackItem = SearchCols::PackColumn::PackItem;

namespace browser_items_test
{
/** The stand-in service, a prepared preview player and a folder of audio of the test's own. */
class BrowserItems : public BrowserTest
{
protected:
    // The base fixture runs first because it fills the plug-in's presets. The preview player
    // belongs to the shared data, so it is prepared here and stopped before the test looks at it.
    void SetUp() override
    {
        BrowserTest::SetUp();
        player().prepareToPlay (256, 48000.0);
        player().playing = false;
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("items");
        folder.createDirectory();
    }
    void TearDown() override
    {
        // Playback stops before the folder goes, and the base class comes last because it still
        // uses the client and the plug-in.
        player().playing = false;
        folder.deleteRecursively();
        BrowserTest::TearDown();
    }

    AudioPlayer& player() { return *plugin.sharedData->getPreviewPlayer(); }

    /** A short silent wav, on disk and served by the stand-in at `path`. */
    juce::String serveWav (const juce::String& path, int delayMs = 0)
    {
        // Repeated calls write the same file name. That does no harm to earlier replies, because
        // the bytes are copied into the reply body before the server gets it.
        const auto file = library_testing::writeWav (folder.getChildFile ("served.wav"), 4000, 48000.0);
        StandInServer::Reply reply;
        file.loadFileAsData (reply.body);
        reply.delayMs = delayMs;
        server.answer (path, reply);
        return server.address (path);
    }

    static void press (juce::Component& c, float x, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        // Position and press point are equal, so the event carries no drag distance and just x
        // decides what the press does.
        c.mouseDown (mouseEvent (c, { x, 10.0f }, { x, 10.0f }, mods));
    }

    /** The colour at a point of a component painted alone. */
    static juce::Colour pixel (juce::Component& c, int x, int y)
    {
        return c.createComponentSnapshot (c.getLocalBounds()).getPixelAt (x, y);
    }

    static bool near (juce::Colour a, juce::Colour b)
    {
        // Allows two steps per channel for rounding in the colour arithmetic: 100 against 102
        // passes, 100 against 103 does not. Alpha is not compared.
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2 && std::abs (a.getBlue() - b.getBlue()) <= 2;
    }

    juce::File folder;
};

// Builds a detached node with exactly the given properties, so a case can leave out a path or a
// link altogether instead of setting it empty.
juce::ValueTree row (juce::NamedValueSet properties)
{
    juce::ValueTree node ("Preset");
    for (const auto& p : properties)
        node.setProperty (p.name, p.value, nullptr);
    return node;
}

//==============================================================================
TEST_F (BrowserItems, ThePlayZoneIsTheLeftTwentyPixelsAndALoadedFileStartsAgain)
{
    const auto wav = library_testing::writeWav (folder.getChildFile ("Kick.wav"), 4000, 48000.0);
    PresetItem item (row ({ { "name", "Kick" }, { "path", wav.getFullPathName() } }));
    item.setSize (300, 20);

    // The values bracket the edge closely: 19.6 is already outside and 19.4 still inside, which is
    // what rounding to a whole pixel and then comparing with 20 gives. The last press has to start
    // a preview, since the checks after the loop need the file to be loaded.
    for (const auto& [x, previews] : { std::pair { 20.0f, false }, { 19.6f, false }, { 19.4f, true }, { 0.0f, true } })
    {
        // Without this reset, a preview started by one press would still be playing at the next,
        // and an expected false could not be told from a leftover true.
        player().playing = false;
        press (item, x);
        EXPECT_EQ (player().isPlaying(), previews) << x;
    }
    EXPECT_EQ (player().getPlayingItem(), wav.getFullPathName());

    // Again while playing, and again after the end: from the first sample without a new read.
    for (const bool ended : { false, true })
    {
        // A position away from zero makes the restart visible: the check for 0 below could
        // otherwise pass without the press having done anything.
        player().playPosition = 1000;
        player().playing = ! ended;
        press (item, 5.0f);
        EXPECT_TRUE (player().isPlaying()) << ended;
        EXPECT_EQ (player().playPosition.load(), 0) << ended;
    }
}

TEST_F (BrowserItems, AnUpperCaseExtensionIsNotAudioSoTheAddressStreamsAndEveryRowOfItShowsPlaying)
{
    const auto address = serveWav ("media/loop.wav");
    const auto upper = folder.getChildFile ("Loop.WAV");
    // The file really exists, so the row can't be falling back to its link because the path is
    // missing. What sets the path apart is the case of its extension.
    upper.replaceWithText ("not read");
    PresetItem first (row ({ { "name", "Loop" }, { "path", upper.getFullPathName() }, { "preview_link", address } }));
    PresetItem second (row ({ { "name", "Loop copy" }, { "preview_link", address } }));
    PresetItem other (row ({ { "name", "Other" }, { "preview_link", server.address ("media/other.wav") } }));
    first.setSize (300, 20);

    press (first, 3.0f);
    // No message loop runs between the press and these checks, so the press itself has to have
    // sent the request and started the player.
    ASSERT_TRUE (player().isPlaying());
    EXPECT_EQ (player().getPlayingItem(), address);
    EXPECT_EQ (server.requestsTo ("media/loop.wav").size(), 1u);
    EXPECT_TRUE (first.isBeingPreviewed());
    // This row was never pressed. It counts as previewed because its link equals the player's
    // current item, while the third row's link differs.
    EXPECT_TRUE (second.isBeingPreviewed());
    EXPECT_FALSE (other.isBeingPreviewed());
}

TEST_F (BrowserItems, SelectionHoverAndFadeSetTheRowsBrightness)
{
    // The expected colours are derived from the item's own style colour at three quarters of its
    // lightness, so they follow a change of the palette.
    const auto base = [] (PresetItem& item) { return item.findColour (StyleSheet::widgetColourId).withMultipliedLightness (0.75f); };
    struct Case
    {
        bool selected;
        int fade;
        float brightness;
        bool timerAfterPaint;
    };
    // Below 50 the fade counter brightens an unselected row by one hundredth a step: 25 gives 1 +
    // (50 - 25) / 100 = 1.25, 49 gives 1.01, and 50 or more gives 1. A selected row is at 2
    // whatever its counter, as the case with 10 shows.
    for (const auto& c : { Case { false, 100, 1.0f, false }, Case { true, 100, 2.0f, false }, Case { true, 10, 2.0f, false },
                           Case { false, 25, 1.25f, false }, Case { false, 49, 1.01f, false }, Case { false, 50, 1.0f, false } })
    {
        PresetItem item (row ({ { "name", "" } }));
        item.setSize (300, 20);
        item.selected = c.selected;
        item.fadeCounter = c.fade;
        // The point lies near the top edge of a row with an empty name, so no text can colour it.
        const auto seen = pixel (item, 150, 1);
        EXPECT_TRUE (near (seen, base (item).withMultipliedBrightness (c.brightness))) << c.fade << " " << c.selected;
        // Painting must leave the counter alone; otherwise the speed of the fade would depend on
        // how often the row is repainted.
        EXPECT_EQ (item.fadeCounter, c.fade);
    }
}

TEST_F (BrowserItems, TheCloudMarksOnlyARowThatIsOnlyOnline)
{
    const auto address = server.address ("media/cloud.wav");
    const auto downloadedAddress = server.address ("media/here.wav");
    // The file is put where a download of this address would land, which is how a row can tell
    // that its sound is already on disk.
    const auto here = getLocalFileForDownload (juce::URL (downloadedAddress));
    here.getParentDirectory().createDirectory();
    here.replaceWithText ("x");

    // Three situations: a link without a local file gets the cloud, a link whose file exists does
    // not, and a row without a link does not either.
    for (const auto& [node, cloud] : { std::pair { row ({ { "name", "" }, { "preview_link", address } }), true },
                                       { row ({ { "name", "" }, { "preview_link", downloadedAddress } }), false },
                                       { row ({ { "name", "" } }), false } })
    {
        PresetItem item (node);
        item.setSize (300, 20);
        const auto shot = item.createComponentSnapshot (item.getLocalBounds());
        // Any pixel in the right 20 columns that differs from this background counts as part of
        // the mark. The empty name keeps text out of both areas.
        const auto background = shot.getPixelAt (150, 1);
        int marked = 0;
        for (int x = 280; x < 300; ++x)
            for (int y = 2; y < 18; ++y)
                marked += shot.getPixelAt (x, y) != background ? 1 : 0;
        EXPECT_EQ (marked > 0, cloud) << node.toXmlString();
    }
    // The fixture's clean-up covers its own folder and one download folder, so this download is
    // removed by hand. Left behind, it would make the row look downloaded in a later run.
    here.deleteFile();
}

TEST_F (BrowserItems, ARowDragsItsPathOrLinkFromTenPixelsLabelledByItsName)
{
    // Nine pixels are too few and ten are enough, and an empty description stands for no drag
    // expected. The last case has two links and shows that the download link is preferred to the
    // preview link.
    for (const auto& [distance, node, description] :
         { std::tuple { 9, row ({ { "name", "n" }, { "path", "/x/y.wav" } }), juce::String() },
           { 10, row ({ { "name", "Named" }, { "title", "" }, { "path", "/x/y.wav" } }), juce::String ("/x/y.wav") },
           { 12, row ({ { "name", "n" }, { "download_link", "https://a.b/c.wav" }, { "preview_link", "https://a.b/p.mp3" } }),
             juce::String ("https://a.b/c.wav") } })
    {
        PresetItem item (node);
        frame_testing::OnDesktop desktop (item, { 40, 40, 300, 20 });
        item.setBounds (0, 0, 300, 20);
        desktop.press (item, { 100, 10 });
        desktop.move (item, { 100 + distance, 10 });
        EXPECT_EQ (item.isDragAndDropActive(), description.isNotEmpty()) << distance;
        if (item.isDragAndDropActive())
        {
            EXPECT_EQ (item.getCurrentDragDescription().toString(), description);
        }
        desktop.release (item, { 100 + distance, 10 });
        // The end of a drag is delivered through the message loop. Waiting for it keeps the item
        // from being destroyed, and the next case from starting, while a drag is still active.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! item.isDragAndDropActive(); }, 2000));
    }
    // An empty title counts as no title, so the name is used; a filled one wins over the name.
    EXPECT_EQ (dragLabelOf (row ({ { "name", "Named" }, { "title", "" } })), "Named");
    EXPECT_EQ (dragLabelOf (row ({ { "name", "Named" }, { "title", "Titled" } })), "Titled");
    // The component passed in has no size, so the 200 by 20 pixels can't have been taken from it.
    const auto image = makeRowDragImage (juce::Component(), "Named", juce::Image::RGB);
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 200, 20));
    EXPECT_EQ (image.getFormat(), juce::Image::RGB);
}

TEST_F (BrowserItems, PreviewsFromASlowServiceNeitherAllocateNorWaitOnTheAudioThread)
{
    testing_helpers::ProductHarness product;
    // The reply is held back for 600 ms, which gives the audio thread plenty of blocks to process
    // while the press is waiting for it.
    const auto address = serveWav ("media/slow.wav", 600);
    PresetItem item (row ({ { "name", "Slow" }, { "preview_link", address } }));
    item.setSize (300, 20);
    // Some blocks run before counting begins, so that allocations made just once at the start are
    // not charged to the preview.
    product.processBlocks (20);

    // Shared by two threads, hence atomic. It is set after the press has returned, so the measured
    // blocks span the whole wait for the service.
    std::atomic<bool> pressed { false };
    // The press is posted and not called directly, because it has to run on the message thread
    // while the audio thread is inside the loop below.
    juce::MessageManager::callAsync ([&] {
        press (item, 5.0f);
        pressed = true;
    });
    // Starts at a value that fails the check, so a body that never ran can't pass as one without
    // allocations.
    size_t calls = 99;
    double longestMs = 0.0;
    testing_helpers::ProductHarness::onAudioThread ([&] {
        ScopedAllocationCounter counter;
        while (! pressed.load())
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            product.processBlock();
            longestMs = juce::jmax (longestMs, juce::Time::getMillisecondCounterHiRes() - start);
        }
        // Read before the counter leaves its scope and before control returns to the test's
        // thread.
        calls = counter.getCount();
    });
    EXPECT_EQ (calls, 0u);
    // With a slowdown of 1 the limit is a third of the service's delay, so a block that waited for
    // the reply would exceed it, while ordinary scheduling hiccups do not.
    EXPECT_LT (longestMs, 200.0 * testing_helpers::slowdown);
    EXPECT_EQ (player().getPlayingItem(), address);
}

//==============================================================================
TEST_F (BrowserItems, PseudoPacksHaveNoButtonsOrCountAndOthersCountTheirPresets)
{
    juce::ValueTree three ("presets");
    for (int i = 0; i < 3; ++i)
        three.appendChild (row ({ { "name", i } }), nullptr);
    struct Case
    {
        juce::ValueTree node;
        juce::String count;
        bool buttons;
    };
    // The presets are copied because a tree node can have just one parent, and the same three
    // presets serve two cases.
    const auto pack = [] (juce::NamedValueSet props, juce::ValueTree presets = {}) {
        juce::ValueTree node ("pack");
        for (const auto& p : props)
            node.setProperty (p.name, p.value, nullptr);
        if (presets.isValid())
            node.appendChild (presets.createCopy(), nullptr);
        return node;
    };
    // The names All and User mark pseudo packs, even with a stored count of 4. For others a stored
    // count above zero wins over the children, so 1 with three children reads "1 presets"; at zero
    // the children are counted, giving 3. The last case has neither a count nor children, and its
    // name sits in another property.
    for (const auto& c : { Case { pack ({ { "name", "All" } }), "", false }, Case { pack ({ { "name", "User" }, { "preset_count", 4 } }), "", false },
                           Case { pack ({ { "name", "Dub" }, { "preset_count", 0 } }, three), "3 presets", true },
                           Case { pack ({ { "name", "Dub" }, { "preset_count", 1 } }, three), "1 presets", true },
                           Case { pack ({ { "pack_name", "Dub" } }), "0 presets", true } })
    {
        PackItem tile (c.node, &client());
        tile.setSize (200, 200);
        tile.refreshUI();
        EXPECT_EQ (tile.countText(), c.count) << c.node.toXmlString();
        EXPECT_EQ (tile.viewButton.isVisible(), c.buttons);
        EXPECT_EQ (tile.downloadButton.isVisible(), c.buttons);
        if (c.buttons)
        {
            // In a tile of 200 by 200 the two buttons of 33 pixels flank the centre with 2 pixels
            // on either side: the left starts at 100 - 33 - 2 = 65, the right at 102. Both end 4
            // pixels above the bottom, so their top is 200 - 33 - 4 = 163.
            EXPECT_EQ (tile.viewButton.getBounds(), juce::Rectangle<int> (100 - 33 - 2, 100 + 100 - 33 - 4, 33, 33));
            EXPECT_EQ (tile.downloadButton.getBounds(), juce::Rectangle<int> (102, 163, 33, 33));
        }
    }
    EXPECT_EQ (PackItem::progressBarWidth (0.0f, 200), 0.0f);
    // A full bar leaves 26 pixels of the tile's width free: 0.9999 of 174 is about 173.98, inside
    // the tolerance.
    EXPECT_NEAR (PackItem::progressBarWidth (0.9999f, 200), 200.0f - 26.0f, 0.1f);
}

TEST_F (BrowserItems, TheDownloadToggleStartsCancelsAndSwitchesPacksWithoutKillingAThread)
{
    // Each preset's record comes slowly, so a download runs long enough to be cancelled.
    StandInServer::Reply slow;
    const juce::String record ("{\"presets\":[{\"name\":\"p\"}]}");
    slow.body = juce::MemoryBlock (record.toRawUTF8(), record.getNumBytesAsUTF8());
    slow.delayMs = 300;
    server.answer ("presets/get_preset/", slow);

    auto& library = *plugin.sharedData->library;
    // Adds a pack of four presets to the library and returns a separate copy for the tile, so the
    // tile and the library do not share a node.
    const auto addPack = [&] (int id) {
        juce::ValueTree node ("pack", { { "id", id }, { "name", "Pack " + juce::String (id) }, { "plugin", "Varnock" } });
        juce::ValueTree presets ("presets");
        for (int i = 0; i < 4; ++i)
            presets.appendChild (row ({ { "name", "p" + juce::String (i) } }), nullptr);
        node.appendChild (presets, nullptr);
        // The lock covers the change to the shared packs and also the copy, which is made before
        // the lock is released on return.
        const juce::ScopedLock sl (library.lock);
        library.packs.getOrCreateChildWithName ("Varnock", nullptr).appendChild (node, nullptr);
        return node.createCopy();
    };
    PackItem first (addPack (71), &client()), second (addPack (72), &client());
    for (auto* tile : { &first, &second })
        tile->setSize (200, 200);
    auto& downloader = library.packDownloader;
    const auto endWait = 10000 * testing_helpers::slowdown;

    first.toggleDownload();
    ASSERT_TRUE (downloader.isThreadRunning());
    EXPECT_TRUE (first.isDownloading());
    // Refreshed by hand so the new look can be checked at once. During a download the view button
    // gives way and the other shrinks to 20 pixels, centred at 100 - 10 = 90 with its top still at
    // 163.
    first.refreshUI();
    EXPECT_TRUE (first.downloadButton.getToggleState());
    EXPECT_FALSE (first.viewButton.isVisible());
    EXPECT_EQ (first.downloadButton.getBounds(), juce::Rectangle<int> (90, 163, 20, 20));

    // The cancel only signals; the downloader's thread ends on its own and the poll shows it.
    first.toggleDownload();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! downloader.isThreadRunning(); }, endWait));
    // No refresh is called here: the tile has to notice the end of the download by itself while
    // the message loop runs.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return first.viewButton.isVisible() && ! first.downloadButton.getToggleState(); }, endWait));
    EXPECT_EQ (first.downloadButton.getBounds(), juce::Rectangle<int> (102, 163, 33, 33));

    first.toggleDownload();
    ASSERT_TRUE (first.isDownloading());
    // Pressed while the first pack is still downloading. The downloader is shared, so the second
    // pack can take over once the first has given way, which is why its start is waited for.
    second.toggleDownload();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return second.isDownloading(); }, endWait));
    EXPECT_FALSE (first.isDownloading());
    // Cancelled and waited for, so that no download is still running when the tiles and the
    // library are destroyed.
    second.toggleDownload();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return ! downloader.isThreadRunning(); }, endWait));
}

TEST_F (BrowserItems, AnUndecodableArtworkIsDeletedOnceAndAGoodOneShows)
{
    const auto address = server.address ("art/cover.png");
    const auto file = getLocalFileForDownload (juce::URL (address));
    file.getParentDirectory().createDirectory();

    // Text stands where the downloaded picture would be, so the tile finds a file but can't decode
    // it. Painting is what triggers the attempt.
    file.replaceWithText ("not an image");
    PackItem broken (juce::ValueTree ("pack", { { "name", "Dub" }, { "image_link", address } }), &client());
    broken.setSize (200, 100);
    (void) broken.createComponentSnapshot (broken.getLocalBounds());
    EXPECT_FALSE (file.exists());
    EXPECT_FALSE (broken.artwork.isValid());
    file.replaceWithText ("again not an image");
    (void) broken.createComponentSnapshot (broken.getLocalBounds());
    // The same tile is painted again and leaves the second bad file in place, so it makes one
    // attempt and does not repeat it with every repaint.
    EXPECT_TRUE (file.exists());

    juce::Image red (juce::Image::RGB, 40, 40, true);
    red.clear (red.getBounds(), juce::Colours::red);
    {
        // A file output stream appends to an existing file, so the old text has to go first or the
        // picture would follow it. The scope closes the stream before the tile reads the file.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (red, out);
    }
    // A new tile is needed, since the first has already used up its attempt at this address.
    PackItem good (juce::ValueTree ("pack", { { "name", "Dub" }, { "image_link", address } }), &client());
    good.setSize (200, 100);
    (void) good.createComponentSnapshot (good.getLocalBounds());
    EXPECT_TRUE (good.artwork.isValid());
    EXPECT_EQ (good.artworkPath, file.getFullPathName());
    file.deleteFile();
}

TEST_F (BrowserItems, ACuratorsPngUploadsThePacksArtworkAndAsksForItsRecord)
{
    const auto png = folder.getChildFile ("cover.png");
    png.replaceWithText ("png bytes");
    const auto upper = folder.getChildFile ("cover.PNG");
    // Both files hold the same text, so the test also works on a disk that ignores case, where
    // they are one file.
    upper.replaceWithText ("png bytes");
    for (auto* path : { "clips/pack/update/", "presets/pack/update/" })
        server.answerJson (path, "{}");

    struct Case
    {
        juce::String email;
        juce::File file;
        bool clips;
        const char *upload, *record;
    };
    // A producer makes the pack a clip pack and selects the first pair of paths. The upper-case
    // extension is accepted while hovering but not uploaded on the drop, and an account that is no
    // curator's gets neither.
    for (const auto& c : { Case { "curator@tarnwick.com", png, true, "clips/pack/update/", "clip/get_pack_info/" },
                           Case { "curator@tarnwick.com", png, false, "presets/pack/update/", "presets/get_pack/" },
                           Case { "curator@tarnwick.com", upper, false, nullptr, nullptr },
                           Case { "someone@example.com", png, true, nullptr, nullptr } })
    {
        SharedAccount account (*plugin.sharedData, c.email);
        // Requests that are still under way have to finish before the counts below are taken, or
        // they would be added to this case.
        waitForClient();
        const auto uploads = [&] { return server.requestsTo ("clips/pack/update/").size() + server.requestsTo ("presets/pack/update/").size(); };
        // The server keeps its requests through all the cases, so each one compares with the count
        // before its own drop.
        const auto before = uploads();
        juce::ValueTree node ("pack", { { "name", "Dub" }, { "id", 12 } });
        if (c.clips)
            node.setProperty ("producer", "Ann", nullptr);
        PackItem tile (node, &client());
        EXPECT_EQ (tile.isInterestedInFileDrag ({ c.file.getFullPathName() }), c.email.contains ("tarnwick"));
        const auto records = c.record != nullptr ? server.requestsTo (c.record).size() : 0;
        tile.filesDropped ({ c.file.getFullPathName() }, 1, 1);
        waitForClient();

        if (c.upload == nullptr)
        {
            EXPECT_EQ (uploads(), before) << c.email << c.file.getFileName();
            continue;
        }
        // An assertion that ends the test, because taking the last request from an empty list
        // below would be undefined.
        ASSERT_EQ (uploads(), before + 1);
        const auto upload = server.requestsTo (c.upload).back();
        EXPECT_EQ (upload.field ("id"), "12");
        EXPECT_EQ (upload.partType ("pack_image"), "image");
        EXPECT_EQ (server.requestsTo (c.record).size(), records + 1);
    }
}
}   // namespace browser_items_test
