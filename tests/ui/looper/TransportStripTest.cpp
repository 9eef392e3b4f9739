/*
 * Checks the player's transport strip: its layout, the mode selector, the launch button's blink
 * and icon, and the play and stop buttons' images. Most tests write the player's state fields or
 * the shared play head directly and then ask the control for its colour, icon or snapshot, so a
 * state can be examined without playing up to it. The play head is changed by copying its
 * position, altering one field and storing it again. The strip keeps working from the player it
 * was given, so the player is declared before it.
 */
#include "PlayerControlsRig.h"
#include "ui/looper/SamplePlayerUI.h"
#include "ui/style/StyleSheet.h"

using namespace player_controls_testing;

TEST (TransportStrip, LaysOutItsChildrenAndDropsTheWaveformBelow100Wide)
{
    PlayerControls rig;
    SamplePlayerUI strip (&rig.player());
    // The strip chooses its own size when built; the bounds below follow from 300 x 180.
    ASSERT_EQ (strip.getBounds(), juce::Rectangle<int> (0, 0, 300, 180));

    using R = juce::Rectangle<int>;
    // The mode selector takes the right quarter of the width, 300 / 4 = 75 from x 225. The four
    // small buttons form a 2 x 2 grid of 20 pixel squares right of the launch button.
    const std::pair<juce::Component*, R> expected[] = {
        { &strip.waveform, R (0, 0, 300, 100) },
        { &strip.modeToggle, R (225, 134, 75, 36) },
        { &strip.launchButton, R (0, 120, 60, 60) },
        { strip.playButton.get(), R (60, 134, 20, 20) },
        { strip.stopButton.get(), R (80, 134, 20, 20) },
        { strip.recordButton.get(), R (60, 154, 20, 20) },
        { strip.stackButton.get(), R (80, 154, 20, 20) },
    };
    for (auto& [child, bounds] : expected)
    {
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();
        EXPECT_TRUE (child->isVisible()) << child->getName();
    }
    EXPECT_FALSE (strip.savePresetButton.isVisible());

    strip.setSize (99, 180);
    EXPECT_FALSE (strip.waveform.isVisible());
    // Below 100 wide the selector is not laid out again: it keeps the bounds it had at 300, beyond
    // the strip's right edge. At exactly 100 it gets its quarter again, 25 wide from x 75.
    EXPECT_EQ (strip.modeToggle.getBounds(), R (225, 134, 75, 36));
    strip.setSize (100, 180);
    EXPECT_TRUE (strip.waveform.isVisible());
    EXPECT_EQ (strip.modeToggle.getBounds(), R (75, 134, 25, 36));
}

TEST (TransportStrip, TheModeSelectorCyclesByTheClipsLengthInBars)
{
    PlayerControls rig;
    auto& player = rig.player();
    SamplePlayerUI strip (&player);
    auto& toggle = strip.modeToggle;
    // The selector changes mode on the press itself, so no release is sent.
    const auto click = [&] { press (toggle, { 5.0f, 5.0f }); };

    struct Case
    {
        int length, from, expected;
        const char* what;
    };
    // From 2 the next mode is Loop, 0, only if the clip reaches the threshold; a shorter clip
    // skips it and goes to 1. Two rows sit on either side of that limit, at 0.8 bar and one sample
    // less. A clip over a minute ends in Track, 3, from either starting mode.
    const Case cases[] = {
        { bar / 2, 2, 1, "half a bar is too short to loop" },
        { (int) (0.8 * bar), 2, 0, "exactly 0.8 bar loops" },
        { (int) (0.8 * bar) - 1, 2, 1, "one sample less does not" },
        { bar, 0, 1, "Loop goes to 1" },
        { bar, 1, 2, "1 goes to 2" },
        { longClip, 3, 3, "a clip over a minute stays in Track" },
        { longClip, 2, 3, "and returns to Track" },
    };
    for (const auto& c : cases)
    {
        rig.loadClip (c.length);
        // Set after the load, so that the case's starting mode stands whatever loading does to it.
        player.playMode = c.from;
        click();
        EXPECT_EQ (player.playMode.load(), c.expected) << c.what;
    }

    // Without a time signature the threshold is 0.8 s at 44.1 kHz.
    EXPECT_EQ (toggle.getLoopThreshold(), (int) (0.8 * bar));
    // This is a copy, so clearing the time signature has no effect until the position is stored
    // again.
    auto position = player.sharedData->playHead.getPositionInfo();
    position.setTimeSignature ({});
    player.sharedData->playHead.setPositionInfo (position);
    EXPECT_EQ (toggle.getLoopThreshold(), 35280);
}

TEST (TransportStrip, AWaitingLaunchButtonBlinksWithTheBeat)
{
    PlayerControls rig;
    auto& player = rig.player();
    ASSERT_TRUE (player.hasPlayHead());
    SamplePlayerUI strip (&player);
    auto& launch = strip.launchButton;
    player.playState = 7;

    // Moves only the beat position and keeps the rest of the play head, then reads the colour for
    // that moment.
    const auto at = [&] (double ppq) {
        auto position = player.sharedData->playHead.getPositionInfo();
        position.setPpqPosition (ppq);
        player.sharedData->playHead.setPositionInfo (position);
        return launch.getBaseColour();
    };
    // The whole beat decides the phase: 5.3 and 7.5 lie in the odd beats 5 and 7 and show the
    // colour, while 6.0 opens an even beat and shows the plain surface. Recording turns the lit
    // colour from green to red.
    EXPECT_EQ (at (5.3), juce::Colours::lightgreen.withAlpha ((juce::uint8) 0x80));
    EXPECT_EQ (at (6.0), launch.findColour (StyleSheet::widgetColourId));
    EXPECT_TRUE (launch.isTimerRunning());

    player.isRecording = true;
    EXPECT_EQ (at (7.5), juce::Colours::darkred.withAlpha ((juce::uint8) 0xb2));
    player.isRecording = false;

    // Out of the waiting states the timer stops at its next tick.
    player.playState = SamplePlayer::Stopped;
    // The tick is called by hand, so the test need not wait for the message loop to deliver it.
    launch.timerCallback();
    EXPECT_FALSE (launch.isTimerRunning());
}

TEST (TransportStrip, WithoutAPlayHeadTheBlinkFollowsTheClock)
{
    PlayerControls rig;
    SamplePlayer lone;
    ASSERT_FALSE (lone.hasPlayHead());
    // The caller owns the component that createNativeUI returns. Declared after the player, it is
    // destroyed before it.
    std::unique_ptr<juce::Component> ui (lone.createNativeUI());
    auto* strip = dynamic_cast<SamplePlayerUI*> (ui.get());
    ASSERT_NE (strip, nullptr);
    auto& launch = strip->launchButton;
    const auto surface = launch.findColour (StyleSheet::widgetColourId);

    lone.playState = 7;
    EXPECT_EQ (launch.getBaseColour(), surface);
    // The first read falls at the start of the count and is plain. The pause has to carry the
    // clock into the lit phase without passing through it.
    juce::Thread::sleep (320);
    EXPECT_EQ (launch.getBaseColour(), juce::Colours::lightgreen.withAlpha ((juce::uint8) 0x80));

    // In state 8 the timer stops at its first tick, so every paint starts the count again.
    lone.playState = SamplePlayer::RecordStopPending;
    launch.timerCallback();
    juce::Thread::sleep (320);
    // The same 320 ms now ends on the plain surface: the timer had stopped, so this read starts a
    // new count instead of finding the old one in its lit phase.
    EXPECT_EQ (launch.getBaseColour(), surface);
}

TEST (TransportStrip, PaintAsButtonDrawsNothingBelowTenPixels)
{
    auto& style = StyleSheet::installIfMissing();
    juce::TextButton button;
    // Either side under 10 is enough to draw nothing, and exactly 10 draws.
    for (auto [w, h, blank] : { std::tuple { 9, 20, true }, std::tuple { 20, 9, true }, std::tuple { 10, 20, false } })
    {
        button.setSize (w, h);
        // The image starts out cleared, so any pixel found in it came from paintAsButton.
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        style.paintAsButton (g, button, false, false, true);
        EXPECT_EQ (isBlank (image), blank) << w << " x " << h;
    }
}

TEST (TransportStrip, PlayAndStopShowTheirOnStateByWhetherThePlayerPlays)
{
    PlayerControls rig;
    auto& player = rig.player();
    rig.loadClip (bar);
    SamplePlayerUI strip (&player);

    const auto snapshot = [] (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds()); };
    // A snapshot draws the button as it is at that moment, so the stopped images must be taken
    // before playback starts.
    const auto stoppedPlay = snapshot (*strip.playButton), stoppedStop = snapshot (*strip.stopButton);
    rig.playFrom (0);
    // If playback had not started, the images would match and the failure would wrongly point at
    // the drawing.
    ASSERT_TRUE (player.isPlaying());
    const auto playingPlay = snapshot (*strip.playButton), playingStop = snapshot (*strip.stopButton);

    // Only the first image's size is used, which suits both, since each pair shows one button
    // whose bounds have not changed.
    const auto differs = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE (differs (stoppedPlay, playingPlay));
    EXPECT_TRUE (differs (stoppedStop, playingStop));
}

// The launch button's icon table, row by row: an idle player shows the ring by its record-arm
// flag, whatever the engine's own arm toggle says.
TEST (TransportStrip, TheLaunchIconFollowsStateModeAndRecordArm)
{
    PlayerControls rig;
    auto& player = rig.player();
    auto& style = StyleSheet::installIfMissing();
    SamplePlayerUI strip (&player);

    // Compares shapes by the text of their paths, so a recoloured copy of an icon still matches
    // its model. It returns null for another shape or another kind of drawable.
    const auto samePath = [] (const juce::Drawable& d, const juce::DrawablePath& model) {
        auto* path = dynamic_cast<const juce::DrawablePath*> (&d);
        return path != nullptr && path->getPath().toString() == model.getPath().toString() ? path : nullptr;
    };
    // Icons used as they stand in the style sheet are known by address. The others are matched by
    // shape and then by colour, as the shape alone would not tell a dark red loop from a plain
    // one. An icon that fits nothing becomes "unknown", which the failed comparison then prints.
    const auto name = [&] (const juce::Drawable& icon) -> juce::String {
        const std::pair<const juce::DrawablePath*, const char*> known[] = {
            { &style.recordOnIcon, "record disc" },
            { &style.loopYellowGreenIcon, "loop yellow-green" }, { &style.loopDarkGreenIcon, "loop dark green" },
            { &style.playIcon, "play" },                   { &style.playOnIcon, "play on" },
            { &style.stopIcon, "stop" },
        };
        for (auto& [drawable, text] : known)
            if (&icon == drawable)
                return text;
        if (auto* ring = samePath (icon, style.recordIcon); ring != nullptr && ring->getFill().colour.isTransparent())
            return "ring";
        if (auto* outline = samePath (icon, style.playOutlineIcon);
            outline != nullptr && outline->getStrokeFill().colour == strip.launchButton.findColour (StyleSheet::textColourId))
            return "play outline";
        if (auto* loop = samePath (icon, style.loopIcon); loop != nullptr && loop->getStrokeFill().colour == juce::Colours::darkred)
            return "loop dark red";
        return "unknown";
    };

    struct Case
    {
        int state;
        bool armToRec, engineArmed;
        int mode;
        bool recording, stacking;
        int clip;
        const char* expected;
    };
    constexpr int idle = SamplePlayer::Idle, playing = SamplePlayer::Playing, stopped = SamplePlayer::Stopped;
    // The idle rows give the same icon with no clip in mode 1 as with a clip in mode 0, so only
    // armToRec counts there. While playing, recording shows the disc in modes 0 and 1, but
    // stacking shows it only in mode 0; in mode 1 it gives the dark red loop.
    const Case cases[] = {
        { idle, true, false, 1, false, false, 0, "ring" },
        { idle, false, true, 1, false, false, 0, "play outline" },
        { idle, true, true, 0, false, false, bar, "ring" },
        { idle, false, false, 0, false, false, bar, "play outline" },
        { playing, true, false, 0, true, false, bar, "record disc" },
        { playing, true, false, 0, false, true, bar, "record disc" },
        { playing, true, false, 0, false, false, bar, "loop yellow-green" },
        { stopped, true, false, 0, false, false, bar, "loop dark green" },
        { playing, true, false, 1, true, false, bar, "record disc" },
        { playing, true, false, 1, false, true, bar, "loop dark red" },
        { stopped, true, false, 1, false, false, bar, "play" },
        { playing, false, false, 2, false, false, bar, "play on" },
        { playing, false, false, 3, false, false, longClip, "stop" },
    };
    for (const auto& c : cases)
    {
        // The clip is loaded first and the state written over it. No audio block runs before the
        // icon is read, so the engine cannot move the state on.
        rig.loadClip (c.clip);
        player.playState = c.state;
        player.armToRec = c.armToRec;
        player.armed = c.engineArmed;
        player.playMode = c.mode;
        player.isRecording = c.recording;
        player.isStacking = c.stacking;
        EXPECT_EQ (name (strip.launchButton.getStateIcon()), c.expected)
            << "state " << c.state << ", armToRec " << c.armToRec << ", mode " << c.mode;
    }
    // Puts the player back to idle, so that the strip and the rig are not torn down in the middle
    // of a pretended recording.
    player.isRecording = false;
    player.isStacking = false;
    player.playState = idle;
}
