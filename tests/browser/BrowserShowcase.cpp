/*
 * Puts the browser's parts on the display with made-up content and holds them there for a set
 * time, checking nothing. Both tests are disabled, so they run just when asked for explicitly. The
 * first opens the browser through a loop player's menu command; the second builds the columns and
 * the table itself and feeds them through a result tree. Each replaces the root address of the
 * service and restores it after an inner scope has destroyed the components, so these never see
 * the old address come back.
 */
#include "BrowserTestHelpers.h"
#include "../ShowcaseWindow.h"
#include "browser/ValueTreeTable.h"
#include "engine/SamplePlayer.h"
#include "ui/frame/Screen.h"

// Opens a loop player's browser the way its load menu's "Browse Online" does, with local packs
// and rows, and holds it on the display for a screenshot taken from outside.
TEST (BrowserShowcase, DISABLED_HoldsALoopPlayersBrowserOnTheDisplay)
{
    const juce::String previousRoot = API_Adaptor::getRootAddress();
    API_Adaptor::setRootAddress ({});
    {
        SamplePlayer player;
        // The player's presets are set aside and put back at the end, since the scene replaces
        // them with its own.
        const auto saved = player.presetsTree.createCopy();
        player.presetsTree.removeAllChildren (nullptr);
        const char* packs[] = { "Drums", "Keys", "Bass Lines", "Vocal Chops" };
        // The packs take turns: i = 5 gives "Loop 6" in "Keys" with the title "Keys Loop 2", so
        // each of the four packs ends up with six rows.
        for (int i = 0; i < 24; ++i)
            player.presetsTree.appendChild (juce::ValueTree ("Sample", { { "name", "Loop " + juce::String (i + 1) },
                                                                         { "title", juce::String (packs[i % 4]) + " Loop " + juce::String (i / 4 + 1) },
                                                                         { "pack", packs[i % 4] } }),
                                            nullptr);
        player.loadMenuCallback (SamplePlayer::browseOnlineId);
        testing_helpers::runMessageLoopFor (testing_helpers::showcaseSeconds() * 1000);
        // Counts down because deleting a screen takes it off the desktop's list and would shift
        // the ones after it.
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* screen = dynamic_cast<Screen*> (juce::Desktop::getInstance().getComponent (i)))
                delete screen;
        player.presetsTree.removeAllChildren (nullptr);
        player.presetsTree.copyPropertiesAndChildrenFrom (saved, nullptr);
    }
    API_Adaptor::setRootAddress (previousRoot);
}

// The search columns and the result table over a scene of the showcase's own: a selected pack
// tile with artwork, count and buttons, rows with play icons, one of them only online.
TEST (BrowserShowcase, DISABLED_HoldsPackTilesRowsAndTheResultTableOnTheDisplay)
{
    const juce::String previousRoot = API_Adaptor::getRootAddress();
    API_Adaptor::setRootAddress ({});
    {
        browser_testing::BrowsedPlugin plugin;
        const auto online = [] (const juce::String& path) { return "http://127.0.0.1:9/" + path; };
        const auto art = online ("art/dub.png");
        // The picture is written where a download of its address would be stored, so the tile
        // finds it without a service.
        const auto artFile = getLocalFileForDownload (juce::URL (art));
        artFile.getParentDirectory().createDirectory();
        {
            juce::Image image (juce::Image::RGB, 200, 200, true);
            juce::Graphics g (image);
            g.setGradientFill (juce::ColourGradient (juce::Colours::darkorange, 0, 0, juce::Colours::purple, 200, 200, false));
            g.fillAll();
            g.setColour (juce::Colours::gold.withAlpha (0.6f));
            // Here r is a diameter: 20 spans 90 to 110 around the centre, and the largest of the
            // six rings has 170.
            for (int r = 20; r < 200; r += 30)
                g.drawEllipse (100.0f - r / 2.0f, 100.0f - r / 2.0f, (float) r, (float) r, 6.0f);
            // The stream would append to a picture left by an earlier run, so that one is deleted
            // first.
            artFile.deleteFile();
            juce::FileOutputStream out (artFile);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }

        juce::ValueTree results ("Results");
        juce::Component scene;
        SearchCols columns (&plugin);
        columns.setResults (results);
        // The columns listen before any pack is added, so they are told of the packs appended
        // below.
        results.addListener (&columns);
        auto packs = results.getOrCreateChildWithName ("packs", nullptr);
        const char* names[] = { "Dub Techniques", "Keys", "All" };
        for (int p = 0; p < 3; ++p)
        {
            juce::ValueTree pack ("pack", { { "name", names[p] }, { "id", p + 1 }, { "plugin", "Varnock" } });
            if (p == 0)
                pack.setProperty ("image_link", art, nullptr);
            auto list = pack.getOrCreateChildWithName ("presets", nullptr);
            for (int i = 0; i < 9; ++i)
            {
                const auto link = online ("media/" + juce::String (names[p]).removeCharacters (" ") + juce::String (i) + ".mp3");
                // The fourth row of each pack gets no local file and so is the one that shows as
                // only online. For the others a file with a single letter is enough, as nothing is
                // played here.
                if (i != 3)
                {
                    const auto local = getLocalFileForDownload (juce::URL (link));
                    local.getParentDirectory().createDirectory();
                    local.replaceWithText ("x");
                }
                list.appendChild (juce::ValueTree ("Preset", { { "name", juce::String (names[p]) + " " + juce::String (i + 1) },
                                                               { "title", juce::String (names[p]) + " Loop " + juce::String (i + 1) },
                                                               { "user_name", "ann" },
                                                               { "length", 17 + 9 * i },
                                                               { "preview_link", link } }),
                                  nullptr);
            }
            packs.appendChild (pack, nullptr);
        }

        ValueTreeTable table (packs.getChild (0).getChildWithName ("presets"));
        table.setColumnNames ({ "title", "user_name", "length" });
        scene.addAndMakeVisible (columns);
        scene.addAndMakeVisible (table);
        scene.setSize (900, 520);
        // The columns' 520 pixels, a gap of 10 and the table's 370 fill the scene's width of 900.
        columns.setBounds (0, 0, 520, 520);
        table.setBounds (530, 0, 370, 520);
        // Lets the tiles and rows be built and laid out before the window appears.
        testing_helpers::runMessageLoopFor (300);
        testing_helpers::ShowcaseWindow window ("Browser items", scene, { 40, 40 });
        testing_helpers::runMessageLoopFor (testing_helpers::showcaseSeconds() * 1000);
        // The tree was declared before the columns and outlives them, so it must not keep them as
        // a listener.
        results.removeListener (&columns);
        // The placeholder files would make these addresses count as downloaded later on, so both
        // folders are removed.
        artFile.getParentDirectory().deleteRecursively();
        downloadDirectory.getChildFile ("media").deleteRecursively();
    }
    API_Adaptor::setRootAddress (previousRoot);
}
