#include "PlayerControlsRig.h"
#include "ui/looper/WaveformViewer.h"
#include "online/DownloadPaths.h"
#include "ui/style/StyleSheet.h"
#include "../style/StyleTestHelpers.h"

using namespace player_controls_testing;

namespace waveform_viewer_test
{
/** A viewer on the display for the first player of the product. */
struct ViewerRig : PlayerControls
{
    explicit ViewerRig (int length, int width = 300, int height = 100)
    {
        loadClip (length);
        viewer = std::make_unique<OnScreen<WaveformViewer>> (width, height, &player());
        view().refreshUI();
    }
    WaveformViewer& view() { return viewer->c; }
    float freq() { return player().valueOf (SamplePlayer::freqParam); }
    std::unique_ptr<OnScreen<WaveformViewer>> viewer;
};

/** The viewer's own paint, without its children, on a clear image. */
juce::Image ownPaint (WaveformViewer& view)
{
    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g (image);
    view.paint (g);
    return image;
}

juce::Colour pixelAt (juce::Component& c, int x, int y) { return c.createComponentSnapshot (c.getLocalBounds()).getPixelAt (x, y); }

TEST (WaveformViewer, DrawsAWaveOnlyFromAHundredSamplesInTheWindow)
{
    for (auto [length, drawn] : { std::pair { 99, false }, std::pair { 100, true }, std::pair { bar, true } })
    {
        ViewerRig rig (length);
        ASSERT_TRUE (rig.view().isShowing());
        rig.view().RebuildPath();
        EXPECT_EQ (! rig.view().wavePath.isEmpty(), drawn) << length;
    }
}

TEST (WaveformViewer, AClipOverAMinuteGetsTheNavigatorAndNoBarShading)
{
    for (auto [length, isLong] : { std::pair { 60 * 48000, false }, std::pair { 60 * 48000 + 1, true } })
    {
        ViewerRig rig (length);
        auto& view = rig.view();
        EXPECT_EQ (view.isLongClip(), isLong) << length;
        EXPECT_EQ (view.navigator->isVisible(), isLong) << length;

        // The top-left corner shows the bar shading over the background, or the background alone.
        const auto corner = pixelAt (view, 2, 2);
        EXPECT_EQ (corner == view.findColour (StyleSheet::shadowColourId), isLong) << length;
    }
}

TEST (WaveformViewer, APressPlaysFromThePointInTheShownWindow)
{
    {
        ViewerRig rig (bar);
        // A one-shot player: a loop would keep to the host's place in the bar.
        rig.player().playMode = 1;
        press (rig.view(), { 150.0f, 50.0f });
        EXPECT_TRUE (rig.player().isScrubbing.load());
        rig.h.processBlock();
        EXPECT_NEAR (rig.player().playPosition.load(), bar / 2, 300.0f);
    }
    {
        ViewerRig rig (longClip);
        rig.view().navigator->viewStart = 0.25;
        rig.view().navigator->viewLength = 0.5;
        rig.view().refreshUI();
        ASSERT_FLOAT_EQ (rig.view().viewStart, 0.25f);
        press (rig.view(), { 150.0f, 50.0f });
        rig.h.processBlock();
        EXPECT_NEAR (rig.player().playPosition.load(), longClip / 2, 300.0f);
    }
}

TEST (WaveformViewer, ScrubbingGlidesNearTargetsJumpsToFarOnesAndReleasingRestoresTheRate)
{
    ViewerRig rig (longClip);
    auto& view = rig.view();
    rig.playFrom (0);
    ASSERT_TRUE (rig.player().isPlaying());

    const juce::Point<float> down (1.0f, 50.0f);
    press (view, down);
    const auto xFor = [&] (double secondsAhead) {
        const double target = rig.player().playPosition.load() + secondsAhead * 48000.0;
        return (float) (target / longClip * view.getWidth());
    };

    dragTo (view, { xFor (1.0), 50.0f }, down);
    view.timerCallback();
    EXPECT_NEAR (rig.freq(), 10.0f, 0.05f);

    dragTo (view, { xFor (5.0), 50.0f }, down);
    const auto queued = rig.player().getNumQueuedPlays();
    view.timerCallback();
    EXPECT_NEAR (rig.freq(), 4.0f, 0.05f);
    EXPECT_EQ (rig.player().getNumQueuedPlays(), queued + 1);

    release (view, { xFor (5.0), 50.0f }, down);
    EXPECT_FLOAT_EQ (rig.freq(), 1.0f);
    EXPECT_FALSE (rig.player().isScrubbing.load());
    EXPECT_EQ (view.scrubTarget, -1.0);
}

TEST (WaveformViewer, ThirtyPixelsHighIsTheCompactBar)
{
    for (auto [height, compact] : { std::pair { 30, true }, std::pair { 31, false } })
    {
        ViewerRig rig (bar, 300, height);
        auto& view = rig.view();
        view.createComponentSnapshot (view.getLocalBounds());
        EXPECT_EQ (view.loadButton.isVisible(), ! compact) << height;
        EXPECT_EQ (view.isOpaque(), ! compact) << height;
    }

    // Growing out of the compact bar brings the load button back.
    ViewerRig rig (bar, 300, 30);
    rig.view().createComponentSnapshot (rig.view().getLocalBounds());
    ASSERT_FALSE (rig.view().loadButton.isVisible());
    rig.view().setSize (300, 100);
    EXPECT_TRUE (rig.view().loadButton.isVisible());
}

TEST (WaveformViewer, TheTitleLosesAFinalUnderscoreP)
{
    ViewerRig rig (bar);
    for (auto [title, shown] : { std::pair { "x_p", "x" }, std::pair { "xp", "xp" }, std::pair { "x", "x" } })
    {
        rig.player().metaTree.setProperty ("title", title, nullptr);
        EXPECT_EQ (rig.view().getTitleText(), shown) << title;
    }
}

// A still viewer is asked every frame whether its title changed, without making the title
// (which takes the clip's lock): a new track title, or a new file for a clip without one,
// must still bring a frame, and one only.
TEST (WaveformViewer, AStillViewerAsksForAFrameWhenItsTitleChanges)
{
    ViewerRig rig (bar);
    auto& view = rig.view();
    auto& meta = rig.player().metaTree;
    juce::TemporaryFile saved (".wav");
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "titled", [&] { meta.setProperty ("title", "one", nullptr); } },
        { "retitled", [&] { meta.setProperty ("title", "two", nullptr); } },
        { "untitled, and the clip has no file", [&] { meta.removeProperty ("title", nullptr); } },
        { "saved: the file names it", [&] { EXPECT_TRUE (rig.player().clip->saveClipToFile (saved.getFile())); } },
    };
    view.frameChanged();
    ASSERT_FALSE (view.frameChanged());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = view.getTitleText();
        c.change();
        ASSERT_NE (view.getTitleText(), before);
        EXPECT_TRUE (view.frameChanged());
        EXPECT_FALSE (view.frameChanged());
    }
}

TEST (WaveformViewer, DeleteOnAFocusedMarkerEmptiesItsCueUnlessAModifierIsHeld)
{
    ViewerRig rig (bar);
    auto& player = rig.player();
    auto* marker = rig.view().markers[2];
    const float before = player.playPoints[2].load();
    ASSERT_NE (before, -1.0f);

    for (auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        EXPECT_FALSE (marker->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, mods, 0), marker));
        EXPECT_EQ (player.playPoints[2].load(), before);
    }
    EXPECT_FALSE (marker->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey), marker));
    EXPECT_EQ (player.playPoints[2].load(), -1.0f);

    player.playPoints[3] = 0.5f;
    rig.view().markers[3]->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey), marker);
    EXPECT_EQ (player.playPoints[3].load(), -1.0f);
}

TEST (WaveformViewer, AMarkerDraggedPastTheEdgeStaysAtTheEndOfTheWindow)
{
    ViewerRig rig (bar);
    auto& view = rig.view();
    auto* marker = view.markers[1];
    view.layOutChildren();
    ASSERT_TRUE (marker->isVisible());
    const auto down = marker->getLocalBounds().getCentre().toFloat();
    marker->mouseDown (mouseEvent (*marker, down, down));
    marker->mouseDrag (mouseEvent (*marker, down + juce::Point<float> (1000.0f, 0.0f), down, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_EQ (rig.player().playPoints[1].load(), 1.0f);
    EXPECT_EQ (view.selectedMarker, 1);
}

TEST (WaveformViewer, ANotRecordingViewerNeverRebuildsItsPathBetweenFrames)
{
    ViewerRig rig (bar);
    auto& view = rig.view();
    view.RebuildPath();
    const int builds = view.pathBuilds;
    for (int i = 0; i < 100; ++i)
        view.timerCallback();
    EXPECT_EQ (view.pathBuilds, builds);

    rig.player().isRecording = true;
    for (int i = 0; i < 10; ++i)
        view.timerCallback();
    EXPECT_EQ (view.pathBuilds, builds + 1);
    rig.player().isRecording = false;
}

// A frame in which only the play line moved repaints the strips the line left and entered,
// either way it plays: painted over the last frame, they must give what a whole paint gives.
// A frame in which anything else changed, or the line stopped, is whole.
TEST (WaveformViewer, AMovingLineRepaintsItsStripsAndTheyMatchAWholePaint)
{
    ViewerRig rig (bar, 400, 120);
    auto& view = rig.view();
    auto* recorder = &testing_helpers::RepaintRecorder::on (view);
    rig.playFrom (bar / 4);

    const auto paintInto = [&] (juce::Image& image, const juce::RectangleList<int>& area) {
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        view.paintEntireComponent (g, true);
    };
    juce::Image screen (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    // The load button's look settles over its first paints; then a first frame, which is whole.
    for (int i = 0; i < 16; ++i)
        paintInto (screen, view.getLocalBounds());
    recorder->marked.clear();
    view.repaintFrame();
    EXPECT_EQ (recorder->marked.getBounds(), view.getLocalBounds());
    paintInto (screen, recorder->marked);

    // A frame after each change, and one more as the line plays on, before comparing.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool strips, thenStrips;
    };
    const auto playAt = [&] (float rate) {
        auto& freq = rig.player().param (SamplePlayer::freqParam);
        freq.updateValue (freq.convertTo0to1 (rate), true, 0.0);
        rig.h.processBlocks (6);
    };
    const std::vector<Step> steps {
        { "playing", [&] { rig.h.processBlocks (6); }, true, true },
        // The glow trails the line on the side it came from: the strips follow it round.
        { "playing backwards", [&] { playAt (-1.0f); }, true, true },
        { "forwards again", [&] { playAt (1.0f); }, true, true },
        { "drop hover", [&] { view.dragHover = true; rig.h.processBlocks (6); }, false, true },
        { "stopped", [&] { rig.player().stop(); rig.h.processBlocks (6); }, false, false },
    };
    for (const auto& step : steps)
    {
        step.change();
        for (const bool strips : { step.strips, step.thenStrips })
        {
            recorder->marked.clear();
            view.repaintFrame();
            const auto marked = recorder->marked;
            paintInto (screen, marked);
            EXPECT_EQ (marked.getBounds().getWidth() < view.getWidth() / 2, strips) << step.what;
            rig.h.processBlocks (3);
        }

        const auto whole = style_testing::paintedOnClear (view);
        // juce shades the last column of a clip that a path crosses at 255/256: one step at most.
        EXPECT_LE (style_testing::largestChannelDifference (screen, whole), 1) << step.what;
    }
    view.dragHover = false;
    view.setCachedComponentImage (nullptr);
}

// What does not move with the line is drawn from pictures the viewer keeps: after each change
// of what they show, the viewer draws what a viewer made for the new state draws.
TEST (WaveformViewer, ItsKeptPicturesFollowEachChangeOfWhatTheyShow)
{
    ViewerRig rig (bar, 300, 100);
    auto& view = rig.view();
    auto& player = rig.player();
    rig.playFrom (bar / 4);
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "playing on", [&] { rig.h.processBlocks (6); } },
        { "titled", [&] { player.metaTree.setProperty ("title", "one", nullptr); } },
        { "three bars", [&] {
             auto& m = player.param (SamplePlayer::measureLengthParam);
             m.updateValue (m.convertTo0to1 (3.0f), true, 0.0);
         } },
        { "moved on the screen", [&] { view.setTopLeftPosition (340, 240); } },
        { "stopped", [&] { player.stop(); rig.h.processBlocks (6); } },
    };
    ownPaint (view);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change();
        view.repaintFrame();
        OnScreen<WaveformViewer> fresh (300, 100, &player);
        fresh->setBounds (view.getBounds());
        fresh->refreshUI();
        EXPECT_EQ (style_testing::largestChannelDifference (ownPaint (view), ownPaint (fresh.c)), 0);
    }
    player.metaTree.removeProperty ("title", nullptr);
}

/** A short silent WAV file at `file`. */
void writeWav (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 48000.0, 2, 16, {}, 0));
    juce::AudioBuffer<float> audio (2, 4800);
    audio.clear();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// A desktop file on the viewer or on its navigator, a dragged path, and a web address whose
// full-quality file is already in the download folder: each loads into the player, no download.
TEST (WaveformViewer, DropsLoadIntoThePlayer)
{
    juce::TemporaryFile temp (".wav");
    writeWav (temp.getFile());
    const juce::URL preview ("https://example.com/media/5462/packs/loop_p.mp3");
    const auto sibling = getLocalFileForDownload (juce::URL ("https://example.com/media/1/packs/loop.wav"));
    ASSERT_NE (sibling, juce::File());
    writeWav (sibling);
    ASSERT_EQ (getLocalFileForDownload (preview), sibling);

    enum Way
    {
        viewerFiles,
        navigatorFiles,
        pathText,
        webAddress
    };
    for (auto way : { viewerFiles, navigatorFiles, pathText, webAddress })
    {
        ViewerRig rig (bar);
        auto& view = rig.view();
        const auto expected = way == webAddress ? sibling : temp.getFile();
        const juce::StringArray files { temp.getFile().getFullPathName() };
        if (way == viewerFiles)
            view.filesDropped (files, 0, 0);
        else if (way == navigatorFiles)
            view.navigator->filesDropped (files, 0, 0);
        else
        {
            const juce::String text = way == pathText ? temp.getFile().getFullPathName() : preview.toString (false);
            const juce::DragAndDropTarget::SourceDetails details (text, nullptr, {});
            ASSERT_TRUE (view.isInterestedInDragSource (details));
            view.itemDropped (details);
        }
        EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return rig.player().clip->getFile() == expected && rig.player().getClipLength() > 0; }))
            << way;
        EXPECT_EQ (rig.player().getLoadedFilePath(), expected.getFullPathName()) << way;
        EXPECT_FALSE (rig.player().apiAdaptor.isDownloading()) << way;
    }
}

// A drop of several desktop files on the viewer or its navigator lights the frame and loads
// the first file; the others are left alone.
TEST (WaveformViewer, ADropOfSeveralFilesLoadsTheFirst)
{
    juce::TemporaryFile folder;
    const auto dir = folder.getFile();
    juce::StringArray all;
    for (int i = 0; i < 5; ++i)
    {
        const auto file = dir.getChildFile ("take" + juce::String (i) + ".wav");
        writeWav (file);
        all.add (file.getFullPathName());
    }

    for (const int count : { 1, 2, 5 })
        for (const bool onNavigator : { false, true })
        {
            ViewerRig rig (bar);
            auto& view = rig.view();
            juce::StringArray files;
            files.addArray (all, 0, count);
            if (onNavigator)
            {
                EXPECT_TRUE (view.navigator->isInterestedInFileDrag (files));
                view.navigator->filesDropped (files, 0, 0);
            }
            else
            {
                EXPECT_TRUE (view.isInterestedInFileDrag (files));
                view.fileDragEnter (files, 0, 0);
                EXPECT_TRUE (view.dragHover);
                view.filesDropped (files, 0, 0);
                EXPECT_FALSE (view.dragHover);
            }
            const juce::File first (all[0]);
            EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return rig.player().clip->getFile() == first && rig.player().getClipLength() > 0; }))
                << count << " files, navigator " << onNavigator;
            EXPECT_EQ (rig.player().getLoadedFilePath(), first.getFullPathName()) << count;
        }
    dir.deleteRecursively();
}
}   // namespace waveform_viewer_test
