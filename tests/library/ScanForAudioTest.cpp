/*
 * Drives the scan window and its content component against a real library: layout, what a click on
 * the button does to the library's trees and search path, the overlay, and what closing leaves
 * behind. A scan works on a thread of its own, so the tests click, pump the message loop until the
 * library reports that it is idle, and only then read the trees.
 */
#include "LibraryTestHelpers.h"
#include "library/ScanForAudioUI.h"
#include "library/ScanForAudioWindow.h"

using namespace library_testing;

namespace
{
/** The opacity the content paints at a point, children and overlay included. */
int alphaAt (juce::Component& c, int x, int y)
{
    return c.createComponentSnapshot (c.getLocalBounds()).getPixelAt (x, y).getAlpha();
}

/** A click on "Scan" as the user makes it: delivered through the message loop. */
void clickScan (ScanForAudioUI& ui)
{
    // triggerClick() only posts a message, so without the pump below the click would not have been
    // handled when this returns.
    ui.scanButton.triggerClick();
    testing_helpers::runPostedMessages();
}
}   // namespace

using ScanWindow = LibraryFixture;

TEST_F (ScanWindow, TheWindowAndItsLayout)
{
    auto& lib = makeLibrary();
    // The window has no owner here. The SafePointer turns null once the window has deleted itself,
    // which the end of the test checks.
    juce::Component::SafePointer<ScanForAudioWindow> window (new ScanForAudioWindow (&lib));
    auto* ui = dynamic_cast<ScanForAudioUI*> (window->getContentComponent());
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (window->getName(), "Scan for Audio");
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_EQ (window->getTitleBarHeight(), 20);
    // The window was centred 20 pixels larger than its content; the content follows it.
    EXPECT_EQ (ui->getWidth(), 370);

    ScanForAudioUI bare (&lib);
    // Without a window the content keeps its own size. The button is centred, 150 + 50 + 150 =
    // 350, and starts 10 below the list, which ends at 30 + 350 = 380.
    EXPECT_EQ (bare.getLocalBounds(), juce::Rectangle<int> (0, 0, 350, 420));
    EXPECT_EQ (bare.pathList.getBounds(), juce::Rectangle<int> (10, 30, 330, 350));
    EXPECT_EQ (bare.scanButton.getBounds(), juce::Rectangle<int> (150, 390, 50, 20));
    EXPECT_EQ (bare.scanButton.getButtonText(), "Scan");

    window->closeButtonPressed();
    EXPECT_EQ (window.getComponent(), nullptr);
}

TEST_F (ScanWindow, ScanRebuildsTheTreesFromTheChosenFoldersOncePerPath)
{
    const auto folder = scratch.getChildFile ("drums");
    for (int i = 0; i < 5; ++i)
        writeWav (folder.getChildFile ("hit" + juce::String (i) + ".wav"), 800);

    auto& lib = makeLibrary();
    // Neither old entry lies in a chosen folder, so a scan over an empty path must remove both.
    lib.samples.appendChild (juce::ValueTree ("Sample", { { "path", "/old.wav" } }), nullptr);
    lib.tracks.appendChild (juce::ValueTree ("Track", { { "path", "/old-song.wav" } }), nullptr);

    ScanForAudioUI ui (&lib);
    ui.pathList.setPath (juce::FileSearchPath());
    clickScan (ui);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! lib.isScanning(); }));
    EXPECT_EQ (lib.samples.getNumChildren(), 0);
    EXPECT_EQ (lib.tracks.getNumChildren(), 0);

    // The folder is given twice: the library's path keeps both entries, but the scanner must visit
    // it once.
    ui.pathList.setPath (juce::FileSearchPath (folder.getFullPathName() + ";" + folder.getFullPathName()));
    clickScan (ui);
    clickScan (ui);   // again while the first scan may still run
    ASSERT_TRUE (runMessageLoopUntil ([&] { return lib.getScanner() != nullptr && ! lib.isScanning() && lib.samples.getNumChildren() == 5; }));
    // Gives a second scan time to add its files again before the count is repeated.
    testing_helpers::runMessageLoopFor (100);
    EXPECT_EQ (lib.getScanner()->folders, juce::StringArray (folder.getFullPathName()));
    EXPECT_EQ (lib.samples.getNumChildren(), 5);
    EXPECT_EQ (lib.searchPath.getNumPaths(), 2);
    int dirs = 0;
    for (const auto& dir : lib.libraryTree.getChildWithName ("directories"))
        dirs += dir["path"].toString() == folder.getFullPathName() ? 1 : 0;
    EXPECT_EQ (dirs, 1);
}

TEST_F (ScanWindow, TheOverlayShowsWhileAScanRuns)
{
    for (int i = 0; i < 3; ++i)
        writeWav (scratch.getChildFile ("s" + juce::String (i) + ".wav"), 800);
    auto& lib = makeLibrary();
    ScanForAudioUI ui (&lib);
    ui.pathList.setPath (juce::FileSearchPath (scratch.getFullPathName()));
    // The point lies below the list and left of the button, so only the overlay can paint there.
    EXPECT_EQ (alphaAt (ui, 5, 400), 0);

    {
        // The scanner waits at its first node while the lock is held here.
        const juce::ScopedLock sl (lib.lock);
        clickScan (ui);
        ASSERT_TRUE (lib.isScanning());
        EXPECT_EQ (alphaAt (ui, 5, 400), 0xA8);
    }
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! lib.isScanning(); }));
    EXPECT_EQ (alphaAt (ui, 5, 400), 0);
}

TEST_F (ScanWindow, ClosingWithoutScanKeepsThePathAndTheWindowGoesWithItsLibrary)
{
    const auto kept = scratch.getChildFile ("kept");
    kept.createDirectory();
    auto& lib = makeLibrary();
    lib.searchPath.add (kept);

    juce::Component::SafePointer<ScanForAudioWindow> window (new ScanForAudioWindow (&lib));
    // The list is edited but never scanned, so closing must drop the edit.
    dynamic_cast<ScanForAudioUI*> (window->getContentComponent())->pathList.setPath (juce::FileSearchPath (scratch.getFullPathName()));
    window->closeButtonPressed();
    ASSERT_EQ (lib.searchPath.getNumPaths(), 1);
    EXPECT_EQ (lib.searchPath[0], kept);

    window = new ScanForAudioWindow (&lib);
    // Destroys the library under an open window; lib must not be used after this.
    library.reset();
    EXPECT_TRUE (runMessageLoopUntil ([&] { return window.getComponent() == nullptr; }));
}
