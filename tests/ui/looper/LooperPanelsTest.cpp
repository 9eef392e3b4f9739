#include "LooperViewRig.h"
#include "ui/looper/AudioNodeUI.h"
#include "ui/style/ViewTransport.h"

using namespace looper_view_testing;
using Rect = juce::Rectangle<int>;

TEST (VarnControlPanel, LaysOutItsControlsAt250By366)
{
    EditorRig r;
    auto& p = r.editor->getControlPanel();
    ASSERT_EQ (p.getBounds(), Rect (500, 0, 250, 366));

    struct Case
    {
        const char* name;
        juce::Component* control;
        Rect expected;
    };
    const Case cases[] = {
        { "master sync", p.masterSyncButton.get(), { 125, 20, 90, 25 } },
        { "rec new", p.recNewButton.get(), { 8, 80, 30, 30 } },
        { "stack new", p.stackNewButton.get(), { 38, 80, 30, 30 } },
        { "add new", p.addNewButton.get(), { 68, 80, 30, 30 } },
        { "rec current", p.recCurrentButton.get(), { 8, 130, 30, 30 } },
        { "play current", p.playCurrentButton.get(), { 38, 130, 30, 30 } },
        { "stop current", p.stopCurrentButton.get(), { 68, 130, 30, 30 } },
        { "stack current", p.stackCurrentButton.get(), { 98, 130, 30, 30 } },
        { "clear current", p.clearCurrentButton.get(), { 128, 130, 30, 30 } },
        { "speed", p.playSpeedSlider.get(), { 8, 190, 30, 139 } },
        { "pitch", p.pitchSlider.get(), { 38, 190, 30, 139 } },
        { "tempo", p.tempoSlider.get(), { 68, 190, 30, 139 } },
        { "stack decay", p.stackDecaySlider.get(), { 129, 190, 30, 160 } },
        { "resync", p.resyncButton.get(), { 8, 329, 60, 21 } },
        { "sync loop", p.syncLoopButton.get(), { 68, 329, 30, 21 } },
        { "thru", p.thruMeter.get(), { 181, 210, 30, 151 } },
        { "loops", p.loopsMeter.get(), { 215, 210, 30, 151 } },
    };
    for (const auto& c : cases)
    {
        ASSERT_NE (c.control, nullptr) << c.name;
        EXPECT_EQ (c.control->getBounds(), c.expected) << c.name;
    }
    EXPECT_TRUE (p.masterSyncButton->isAlwaysOnTop());
    EXPECT_EQ (p.masterSyncButton->getTooltip(), "Master Lock\nLock to DAW tempo");
    EXPECT_EQ (p.recNewButton->connectedEdges, 6);
    EXPECT_EQ (p.addNewButton->connectedEdges, 5);
}

TEST (VarnControlPanel, ShowsTheTempoTheLastBlockPublished)
{
    EditorRig r;
    VarnControlPanel panel (&r.looper());
    EXPECT_EQ (panel.currentBpm, -1.0f);
    EXPECT_EQ (VarnControlPanel::tempoText (panel.currentBpm), "bpm -1");

    struct Case
    {
        bool withTempo;
        double bpm;
        const char* shown;
    };
    for (const auto& c : { Case { true, 119.9, "bpm 119" }, Case { false, 0.0, "bpm 120" }, Case { true, 87.0, "bpm 87" } })
    {
        r.publishTransport (c.withTempo, true, c.bpm);
        panel.timerCallback();
        EXPECT_EQ (VarnControlPanel::tempoText (panel.currentBpm), c.shown);
    }
}

TEST (VarnControlPanel, ItsKnobsActOnTheFocusedPlayer)
{
    EditorRig r;
    r.press (VarnockProcessor::addNewLoopParam);
    r.press (VarnockProcessor::addNewLoopParam);
    ASSERT_EQ (r.looper().players.size(), 3);
    r.player (0).focus();
    r.settle();
    r.player (2).focus();
    r.settle();

    auto* speed = r.editor->getControlPanel().playSpeedSlider->getParam();
    ASSERT_NE (speed, nullptr);
    speed->updateValue (0.8f, true, 0.0);
    EXPECT_NEAR (r.player (2).param (SamplePlayer::speedParam).getValue(), 0.8f, 1.0e-4f);
    EXPECT_NE (r.player (0).param (SamplePlayer::speedParam).getValue(), 0.8f);
}

/** The first loop's "Record", clicked as the window opens and again a bar and a half later,
    records it: the take closes on its second bar and plays, on the host's clock and on the
    looper's own ("Sync to DAW" off, no host position, as in the standalone). */
TEST (VarnControlPanel, ItsRecordSwitchPressedTwiceRecordsTheSelectedLoopOnEitherClock)
{
    constexpr int bar = looper_testing::bar;
    for (const bool ownClock : { false, true })
    {
        SCOPED_TRACE (ownClock ? "the looper's own clock" : "the host's clock");
        EditorRig r;
        auto& p = r.editor->getControlPanel();
        if (ownClock)
        {
            r.clickHeld (*p.masterSyncButton);
            r.rig.h.host.hasPosition = false;
        }
        const auto tone = [] (int, juce::int64 t) { return looper_testing::loopTone (1, t); };
        r.clickHeld (*p.recCurrentButton);
        ASSERT_TRUE (r.player (0).isRecording.load());
        r.rig.run (bar + bar / 2, tone);
        r.clickHeld (*p.recCurrentButton);
        r.rig.run (bar, tone);
        r.settle();

        auto& loop = r.player (0);
        EXPECT_FALSE (loop.isRecording.load());
        EXPECT_EQ (loop.getClipLength(), 2 * bar);
        EXPECT_TRUE (loop.isPlaying());
        r.rig.out.clear();
        r.rig.run (bar / 2);
        EXPECT_GT (looper_testing::loopToneLevel (r.rig.out.data(), (int) r.rig.out.size(), 1), 0.1) << "the take loops";
    }
}

/** A press let go before the message thread has its next turn (a touchpad's tap, or a click
    while the window is busy) acts as a held one: the looper hears the press, not an unchanged 0. */
TEST (VarnControlPanel, ItsPressButtonsActOnATap)
{
    constexpr int bar = looper_testing::bar;
    struct Case
    {
        const char* name;
        std::unique_ptr<TW_Button> VarnControlPanel::*button;
        bool playingBefore;
        std::function<bool (VarnockProcessor&, SamplePlayer&)> acted;
    };
    const Case cases[] = {
        { "Stop Current Loop", &VarnControlPanel::stopCurrentButton, true, [] (VarnockProcessor&, SamplePlayer& p) { return ! p.isPlaying(); } },
        { "Play Current Loop", &VarnControlPanel::playCurrentButton, false, [] (VarnockProcessor&, SamplePlayer& p) { return p.isPlaying(); } },
        { "Clear Current Loop", &VarnControlPanel::clearCurrentButton, true, [] (VarnockProcessor&, SamplePlayer& p) { return p.getClipLength() == 0; } },
        { "Rec New Loop", &VarnControlPanel::recNewButton, true,
          [] (VarnockProcessor& l, SamplePlayer&) { return l.players.size() == 3 && l.players[2]->isRecording.load(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig r;
        auto& p = r.editor->getControlPanel();
        const auto tone = [] (int, juce::int64 t) { return looper_testing::loopTone (1, t); };
        r.clickHeld (*p.recNewButton);
        r.rig.run (bar, tone);
        r.clickHeld (*p.recNewButton);
        r.rig.run (bar, tone);
        r.settle();
        auto& loop = r.player (r.looper().getFocusedPlayerIndex());
        ASSERT_TRUE (loop.isPlaying());
        if (! c.playingBefore)
        {
            r.clickHeld (*p.stopCurrentButton);
            r.rig.run (bar / 4);
            r.settle();
            ASSERT_FALSE (loop.isPlaying());
        }

        auto& b = *(p.*(c.button));
        const juce::Point<float> centre { b.getWidth() / 2.0f, b.getHeight() / 2.0f };
        b.mouseDown (control_testing::mouseEvent (b, centre, centre));
        b.mouseUp (control_testing::mouseEvent (b, centre, centre));
        r.settle();
        r.rig.run (bar / 4);
        r.settle();
        EXPECT_TRUE (c.acted (r.looper(), loop));
    }
}

//==============================================================================
TEST (LoopSpaceDisplay, TheFocusedLoopGlidesToTheFrontOfTheCarousel)
{
    EditorRig r;
    r.press (VarnockProcessor::addNewLoopParam);
    auto& d = r.editor->getLoopSpaceDisplay();
    ASSERT_EQ (d.getBounds(), Rect (0, 0, 500, 366));
    ASSERT_EQ (d.getNumPads(), 2);
    r.player (1).focus();
    for (int i = 0; i < 300; ++i)
        d.resized();

    const auto front = d.getPad (1)->getBounds(), back = d.getPad (0)->getBounds();
    EXPECT_EQ (front.getWidth(), 241);
    EXPECT_EQ (back.getWidth(), 99);
    EXPECT_NEAR (front.getCentreX(), 250, 1);
    EXPECT_NEAR (front.getCentreY(), 211, 1);
    EXPECT_NEAR (back.getCentreX(), 250, 1);
    EXPECT_NEAR (back.getCentreY(), 32, 1);
    EXPECT_FLOAT_EQ (d.getPad (0)->rotation, -juce::MathConstants<float>::halfPi);

    // The other loop takes the focus: each pad moves a tenth of its way per tick.
    r.player (0).focus();
    for (int j = 0; j < 2; ++j)
    {
        const auto before = d.getPadPosition (j);
        const auto target = LoopSpaceDisplay::targetFor (j == 0 ? 0 : 1, 2, 500, 366);
        d.resized();
        const auto after = d.getPadPosition (j);
        EXPECT_NEAR (after.y, 0.9 * before.y + 0.1 * target.y, 0.01) << j;
    }
}

// The carousel tells juce it is opaque, so juce paints nothing under it: in every palette it
// must cover each of its pixels itself, pads or none.
TEST (LoopSpaceDisplay, ItCoversEveryPixelItClaimsAsOpaque)
{
    EditorRig r;
    r.press (VarnockProcessor::addNewLoopParam);
    auto& d = r.editor->getLoopSpaceDisplay();
    ASSERT_TRUE (d.isOpaque());
    auto& style = StyleSheet::installIfMissing();
    for (auto seed : { VarnockProcessor::productSeed(), juce::Colours::white, juce::Colours::black })
    {
        style.buildColors (seed);
        // A snapshot of an opaque view is an RGB image, opaque whatever was painted.
        const auto image = style_testing::paintedOnClear (d);
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        int seeThrough = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                seeThrough += data.getPixelColour (x, y).getAlpha() != 0xff ? 1 : 0;
        EXPECT_EQ (seeThrough, 0) << seed.toString();
    }
    style.buildColors (VarnockProcessor::productSeed());
}

TEST (LoopSpaceDisplay, ARingSpansTwoBarsOfTheLastBlock)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (120.0);
    EXPECT_EQ (LooperSpacePad::ringWindow (info, 48000.0), 88200.0);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    EXPECT_EQ (LooperSpacePad::ringWindow (info, 48000.0), 192000.0);
    EXPECT_EQ (LooperSpacePad::ringWindow (info, 0.0), 88200.0);
    info.setBpm (0.0);   // a tempo of 0 never divides: half a second per beat
    EXPECT_EQ (LooperSpacePad::ringWindow (info, 48000.0), 192000.0);
}

TEST (LoopSpaceDisplay, APadWhosePlayerHasGoneDrawsNothing)
{
    auto player = std::make_unique<SamplePlayer>();
    LooperSpacePad pad (player.get());
    pad.setSize (80, 80);
    EXPECT_FALSE (style_testing::isBlank (style_testing::snapshot (pad)));
    player = nullptr;
    EXPECT_EQ (pad.getPlayer(), nullptr);
    EXPECT_TRUE (style_testing::isBlank (style_testing::snapshot (pad)));
}

// A still pad draws the clip's levels from their cache, which the clip's loader writes under
// the clip's lock: every change of the cache, a rebuild of the same size included, brings a
// frame, and one only.
TEST (LoopSpaceDisplay, AStillPadAsksForAFrameWhenTheClipsLevelsChange)
{
    auto player = std::make_unique<SamplePlayer>();
    LooperSpacePad pad (player.get());
    pad.setSize (80, 80);
    auto& clip = *player->clip;
    juce::AudioBuffer<float> audio;
    ASSERT_TRUE (AudioClip::allocateSilence (audio, 48000));
    clip.replaceAudio (audio);
    const auto louder = [&] (int start, int length) {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::add (clip.buffer.getWritePointer (c, start), 0.25f, length);
    };
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "rebuilt at the same size", [&] { louder (0, 48000); clip.buildCachedArray (clip.cacheResolution); } },
        { "a region recomputed", [&] { louder (0, 4800); EXPECT_TRUE (clip.rebuildCacheRegion (0, 4800)); } },
        { "emptied", [&] { clip.clear(); } },
    };
    pad.frameChanged();
    ASSERT_FALSE (pad.frameChanged());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change();
        EXPECT_TRUE (pad.frameChanged());
        EXPECT_FALSE (pad.frameChanged());
    }
}

// The ring's body shade comes from an image made once per size, colour, focus and rotation; each
// frame must show what filling with the gradients themselves shows, over any background, to a
// step of a colour channel, and a change of any of those must draw the image again. What the
// pad keeps between frames must follow too: it draws what a new pad draws for the same state.
TEST (LoopSpaceDisplay, ARingShadedFromImagesMatchesItsGradients)
{
    auto player = std::make_unique<SamplePlayer>();
    auto& clip = *player->clip;
    juce::AudioBuffer<float> audio (2, 240000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, 0.9f * (float) std::sin (0.02 * i) * (float) (1 + (i / 9000) % 5) / 5.0f);
    clip.replaceAudio (audio);
    clip.buildCachedArray (clip.cacheResolution > 0.0f ? clip.cacheResolution : 256.0f);
    LooperSpacePad pad (player.get());
    pad.colour = juce::Colour (0xff3a9be0);
    float scale = 1.0f;

    const auto paintPad = [&scale] (LooperSpacePad& which, bool fromImages) {
        juce::Image picture (juce::Image::ARGB, (int) std::ceil ((float) which.getWidth() * scale) + 3,
                             (int) std::ceil ((float) which.getHeight() * scale) + 3, true);
        juce::Random noise (11);
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                picture.setPixelAt (x, y, juce::Colour ((juce::uint32) noise.nextInt()).withAlpha ((juce::uint8) 0xff));
        juce::Graphics g (picture);
        // A scaled window, where it is one, draws the pad at a place that is no whole pixel.
        if (scale != 1.0f)
            g.addTransform (juce::AffineTransform::scale (scale).translated (1.3f, 0.6f));
        which.paintRing (g, fromImages);
        return picture;
    };
    const auto paint = [&] (bool fromImages) { return paintPad (pad, fromImages); };
    const auto largestStep = style_testing::largestChannelDifference;

    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        { "first frame", [&] { pad.setSize (150, 150); player->playPosition = 30000.0f; } },
        { "the play position moved", [&] { player->playPosition = 61234.0f; } },
        { "another colour", [&] { pad.colour = juce::Colour (0xffe0703a); } },
        { "turned", [&] { pad.rotation = -juce::MathConstants<float>::halfPi; } },
        { "an odd size", [&] { pad.setSize (97, 97); } },
        { "recording", [&] { player->isRecording = true; } },
        { "a large pad", [&] { player->isRecording = false; pad.setSize (268, 268); player->playPosition = 150000.0f; } },
        { "a scaled window", [&] { scale = 1.37f; } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change();
        // As a display refresh does: the frame is shaped, then painted.
        pad.frameChanged();
        const auto fromImages = paint (true);
        EXPECT_LE (largestStep (fromImages, paint (false)), 1);
        EXPECT_FALSE (style_testing::isBlank (fromImages));

        LooperSpacePad fresh (player.get());
        fresh.colour = pad.colour;
        fresh.rotation = pad.rotation;
        fresh.setSize (pad.getWidth(), pad.getHeight());
        fresh.frameChanged();
        EXPECT_TRUE (style_testing::samePixels (fromImages, paintPad (fresh, true)));
    }
}

// A playing ring repaints only the areas where its picture moved. Painted only there, frame
// after frame, over what the screen held, it must show what painting the whole pad shows,
// and stay within the still tolerance's shade of what a new pad draws for the same moment.
TEST (LoopSpaceDisplay, APlayingRingRepaintsOnlyWhereItsPictureMoved)
{
    auto player = std::make_unique<SamplePlayer>();
    auto& clip = *player->clip;
    // A steady tone with a louder stretch, which goes round the ring as the loop plays.
    juce::AudioBuffer<float> audio (2, 192000);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            audio.setSample (c, i, (i > 60000 && i < 70000 ? 0.9f : 0.3f) * (float) std::sin (0.0573 * i));
    clip.replaceAudio (audio);
    clip.buildCachedArray (clip.cacheResolution > 0.0f ? clip.cacheResolution : 256.0f);
    player->playState = SamplePlayer::Playing;
    player->playPosition = 1000.0f;
    ASSERT_TRUE (player->isPlaying());

    LooperSpacePad pad (player.get());
    pad.colour = juce::Colour (0xff3a9be0);
    pad.rotation = -juce::MathConstants<float>::halfPi;
    pad.setSize (201, 201);

    juce::Image background (juce::Image::RGB, 201, 201, false);
    juce::Random noise (3);
    for (int y = 0; y < 201; ++y)
        for (int x = 0; x < 201; ++x)
            background.setPixelAt (x, y, juce::Colour ((juce::uint32) noise.nextInt()).withAlpha ((juce::uint8) 0xff));
    const auto paintWhole = [&background] (LooperSpacePad& which) {
        auto picture = background.createCopy();
        juce::Graphics g (picture);
        which.paintRing (g, true);
        return picture;
    };
    const auto largestStep = style_testing::largestChannelDifference;

    ASSERT_TRUE (pad.frameChanged());
    auto screen = paintWhole (pad);
    juce::int64 repainted = 0;
    int frames = 0, partial = 0;
    for (int frame = 1; frame <= 90; ++frame, ++frames)
    {
        SCOPED_TRACE ("frame " + std::to_string (frame));
        // A display refresh's worth of play at 48 kHz, and now and then the focus changing.
        player->playPosition = player->playPosition.load() + 800.0f;
        if (frame == 40 || frame == 41)
            player->focus();
        if (! pad.frameChanged())
            continue;
        const auto& area = pad.getChangedArea();
        partial += area.getBounds() != pad.getLocalBounds();
        for (const auto& r : area)
        {
            repainted += (juce::int64) r.getWidth() * r.getHeight();
            juce::Graphics g (screen);
            g.reduceClipRegion (r);
            g.drawImageAt (background, 0, 0);
            pad.paintRing (g, true);
        }
        // Rasterised under a smaller clip, a shape's smoothed pixels may round a step or two
        // the other way; a part left unpainted would differ by a whole shade.
        ASSERT_LE (largestStep (screen, paintWhole (pad)), 2);

        LooperSpacePad fresh (player.get());
        fresh.colour = pad.colour;
        fresh.rotation = pad.rotation;
        fresh.setSize (201, 201);
        EXPECT_LE (largestStep (screen, paintWhole (fresh)), 24);
    }
    EXPECT_GT (partial, 40);
    // The louder stretch and the marker move; the rest of the ring stands still.
    EXPECT_LT (repainted, (juce::int64) frames * 201 * 201 / 5);
}

//==============================================================================
TEST (ViewTransport, LevelToHeightSpansSixtyDecibels)
{
    struct Case
    {
        float rms, height;
    };
    for (const auto& c : { Case { 0.0f, 0.0f }, Case { -1.0f, 0.0f }, Case { 0.001f, 0.0f }, Case { 0.1f, 2.0f / 3.0f }, Case { 1.0f, 1.0f }, Case { 4.0f, 1.0f } })
        EXPECT_NEAR (ViewTransport::levelToHeight (c.rms), c.height, 1.0e-5f) << c.rms;
}

//==============================================================================
TEST (AudioNodeUI, LaysOutByItsWidthAndNeverShowsSolo)
{
    StyleSheet::installIfMissing();
    AudioNode strip ("Sampler 1");
    AudioNodeUI tile (&strip, "Sampler 1");
    EXPECT_EQ (tile.getName(), "Sampler 1");
    EXPECT_EQ (tile.getBounds(), Rect (0, 0, 100, 100));
    EXPECT_EQ (tile.meter->getBounds(), Rect (5, 20, 40, 76));
    EXPECT_EQ (tile.mute->getBounds(), Rect (59, 19, 25, 25));
    EXPECT_EQ (tile.pan->getBounds(), Rect (47, 49, 51, 51));

    tile.setBounds (4, 4, 92, 92);
    EXPECT_EQ (tile.getBounds(), Rect (4, 4, 100, 92));
    EXPECT_EQ (tile.meter->getBounds(), Rect (5, 20, 36, 68));
    EXPECT_EQ (tile.mute->getBounds(), Rect (56, 5, 27, 27));
    EXPECT_EQ (tile.pan->getBounds(), Rect (43, 37, 55, 55));

    const auto mute = tile.mute->getBounds(), pan = tile.pan->getBounds();
    tile.setBounds (0, 0, 60, 70);
    EXPECT_EQ (tile.meter->getBounds(), Rect (2, 30, 96, 100));
    EXPECT_EQ (tile.mute->getBounds(), mute);
    EXPECT_EQ (tile.pan->getBounds(), pan);

    strip.solo.updateValue (1.0f, true, 0.0);
    runPostedMessages();
    EXPECT_FALSE (tile.solo->isVisible());
    EXPECT_EQ (tile.getTooltip(), "Mixing Control\nThe typical mixing controls for an audio node, see the mixer for more");
}

TEST (AudioNodeUI, APanDoubleClickCentresAndAGoneStripDrawsNothing)
{
    StyleSheet::installIfMissing();
    auto strip = std::make_unique<AudioNode> ("out");
    AudioNodeUI tile (strip.get(), "Sampler 1");
    strip->pan.updateValue (0.9f, true, 0.0);
    tile.pan->mouseDoubleClick (control_testing::mouseEvent (*tile.pan, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
    EXPECT_NEAR (strip->pan.getValue(), 0.5f, 1.0e-4f);

    EXPECT_FALSE (style_testing::isBlank (style_testing::snapshot (tile)));
    strip = nullptr;
    EXPECT_TRUE (style_testing::isBlank (style_testing::snapshot (tile)));
    tile.timerCallback();
    EXPECT_EQ (tile.meter, nullptr);
}
