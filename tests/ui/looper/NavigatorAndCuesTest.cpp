/*
 * Drives the wave navigator, the cue strip and the whole cue control with made-up mouse events,
 * then reads the result from their public fields and from the player. Places along the clip are
 * fractions of its length, for the navigator's window as for the player's cue points, and a cue
 * point of -1 is an empty slot. A press on the strip either selects a cue or sets an insertion
 * line, and adding or removing a cue acts on that outcome, so the tests press before they call
 * either. Only the last test runs the message loop, because there the control has to notice a
 * change of focus by itself.
 */
#include "PlayerControlsRig.h"
#include "ui/looper/CueControl.h"
#include "ui/looper/WaveNavigator.h"

using namespace player_controls_testing;

TEST (WaveNavigator, DraggingZoomsVerticallyAndCentresTheWindowOnThePointer)
{
    PlayerControls rig;
    WaveNavigator nav (&rig.player());
    nav.setSize (200, 40);

    struct Case
    {
        double startLength;
        juce::Point<float> down, to;
        double length, start;
    };
    // At a width of 200, x = 100 is 0.5 of the clip, so a window of 0.05 centred there starts at
    // 0.5 - 0.025 = 0.475. In the last two rows the pointer stays put, which keeps the length and
    // shows the limits: 0.1 - 0.25 falls below 0 and becomes 0, and 0.9 - 0.25 = 0.65 is cut to 1
    // - 0.5 = 0.5.
    const Case cases[] = {
        { 1.0, { 100, 10 }, { 100, 160 }, 0.05, 0.475 },   // 150 down: the narrowest window
        { 0.05, { 100, 160 }, { 100, 10 }, 1.0, 0.0 },     // 150 up: the whole clip again
        { 0.5, { 20, 10 }, { 20, 10 }, 0.5, 0.0 },         // at 0.1 w the window starts at 0
        { 0.5, { 180, 10 }, { 180, 10 }, 0.5, 0.5 },       // at 0.9 w it ends at the clip's end
    };
    for (const auto& c : cases)
    {
        // One navigator serves all the cases, so both fields are set afresh and no case starts
        // from the window the last one left.
        nav.viewStart = 0.0;
        nav.viewLength = c.startLength;
        press (nav, c.down);
        dragTo (nav, c.to, c.down);
        EXPECT_NEAR (nav.viewLength, c.length, 1e-9);
        EXPECT_NEAR (nav.viewStart, c.start, 1e-9);
    }
}

namespace
{
// The control is a member of the derived struct, so it is destroyed before the base and the player
// it was built on.
struct CueRig : PlayerControls
{
    CueRig()
    {
        loadClip (bar);
        control = std::make_unique<OnScreen<CueControl>> (350, 150, &player());
    }
    CueWaveform& strip() { return *control->c.cueStrip; }
    float cue (int i) { return player().playPoints[(size_t) i].load(); }
    void setCueAtX (int i, float x) { player().playPoints[(size_t) i] = x / (float) strip().getWidth(); }
    std::unique_ptr<OnScreen<CueControl>> control;
};
}   // namespace

TEST (CueStrip, APressSelectsTheNearestHigherCueWithinTenPixels)
{
    CueRig rig;
    ASSERT_EQ (rig.strip().getBounds(), juce::Rectangle<int> (0, 0, 350, 100));
    // Every slot is emptied first, so that only the two cues placed below can be hit.
    for (int i = 0; i < SamplePlayer::numCues; ++i)
        rig.player().playPoints[(size_t) i] = -1.0f;
    // Fractions a float holds exactly: cue 2 at x = 175, cue 5 about 5 pixels to its right.
    rig.player().playPoints[2] = 0.5f;
    rig.player().playPoints[5] = 33.0f / 64.0f;

    struct Case
    {
        float x;
        int selected, insertX;
    };
    // Cue 5 stands at 33/64 * 350 = 180.47. A press at 178 is 3 from cue 2 but 2.47 from cue 5,
    // which wins; 170 is 5 from cue 2 and 10.47 from cue 5. 165 is exactly 10 from cue 2 and
    // selects nothing, so the reach stops short of 10.
    for (const auto& c : { Case { 178.0f, 5, -1 }, Case { 170.0f, 2, -1 }, Case { 185.0f, 5, -1 }, Case { 195.0f, -1, 195 },
                           Case { 165.0f, -1, 165 } })
    {
        press (rig.strip(), { c.x, 30.0f });
        EXPECT_EQ (rig.strip().selectedCue, c.selected) << c.x;
        EXPECT_EQ (rig.strip().insertX, c.insertX) << c.x;
        EXPECT_EQ (rig.strip().addButton.isEnabled(), c.insertX != -1) << c.x;
        EXPECT_EQ (rig.strip().removeButton.isEnabled(), c.selected != -1) << c.x;
    }
}

TEST (CueStrip, APressOnEmptySpaceMovesThePlayPositionAndPlusFillsTheFirstEmptySlot)
{
    CueRig rig;
    auto& strip = rig.strip();
    for (int i = 0; i < SamplePlayer::numCues; ++i)
        rig.player().playPoints[(size_t) i] = i < 2 ? 0.9f + 0.01f * (float) i : -1.0f;

    // The strip maps x over its current width: at 400 wide, x = 100 is a quarter of the clip,
    // sample 24000.
    strip.setSize (400, 100);
    press (strip, { 100.0f, 30.0f });
    EXPECT_NEAR (rig.player().playPosition.load(), bar / 4, 1.0f);
    EXPECT_TRUE (strip.addButton.isEnabled());
    EXPECT_FALSE (strip.removeButton.isEnabled());
    EXPECT_TRUE (strip.addButton.isVisible());

    strip.addCue();
    // Slots 0 and 1 are taken, so the cue goes to slot 2. The tolerance of 0.003 is 1.2 pixels of
    // 400.
    EXPECT_NEAR (rig.cue (2), 0.25f, 0.003f);
    EXPECT_EQ (strip.selectedCue, 2);
    EXPECT_EQ (strip.insertX, -1);

    // With all eight set, "+" changes nothing and the line stays.
    for (int i = 0; i < SamplePlayer::numCues; ++i)
        rig.player().playPoints[(size_t) i] = 0.05f * (float) i + 0.5f;
    // The cues now stand at x = 200 to 340 in steps of 20, so 20 is empty space and the press sets
    // a line there.
    press (strip, { 20.0f, 30.0f });
    strip.addCue();
    EXPECT_EQ (strip.insertX, 20);
    for (int i = 0; i < SamplePlayer::numCues; ++i)
        EXPECT_FLOAT_EQ (rig.cue (i), 0.05f * (float) i + 0.5f);

    // "-" on slot 0, a press and "+" put slot 0 at the pressed place.
    press (strip, { 0.5f * 400.0f, 30.0f });
    ASSERT_EQ (strip.selectedCue, 0);
    strip.removeCue();
    EXPECT_EQ (rig.cue (0), -1.0f);
    press (strip, { 40.0f, 30.0f });
    strip.addCue();
    EXPECT_NEAR (rig.cue (0), 0.1f, 0.003f);
}

TEST (CueStrip, ASelectedCueDraggedPastAnEdgeStaysInsideTheClip)
{
    CueRig rig;
    auto& strip = rig.strip();
    rig.setCueAtX (4, 200.0f);
    for (auto [to, expected] : { std::pair { 1000.0f, 1.0f }, std::pair { -1000.0f, 0.0f } })
    {
        // The first round leaves the cue at the right edge, so the place to press is worked out
        // again from its present value.
        const auto at = juce::Point<float> (rig.cue (4) * 350.0f, 30.0f);
        press (strip, at);
        ASSERT_EQ (strip.selectedCue, 4);
        dragTo (strip, { to, 30.0f }, at);
        EXPECT_EQ (rig.cue (4), expected);
    }
}

TEST (CueStrip, ThirtyPixelsHighHidesTheButtons)
{
    CueRig rig;
    auto& strip = rig.strip();
    for (auto [height, shown] : { std::pair { 30, false }, std::pair { 31, true } })
    {
        // The limit is tested from both sides. The button's bounds must be right even while it is
        // hidden: its x of 306 is 6 to the right of the press at 300.
        strip.setSize (350, height);
        press (strip, { 300.0f, 10.0f });
        EXPECT_EQ (strip.addButton.isVisible(), shown) << height;
        EXPECT_EQ (strip.addButton.getBounds(), juce::Rectangle<int> (306, 4, 20, 20));
    }
}

TEST (CueControl, LaysOutEightPairsAndFollowsTheFocusedSampler)
{
    CueRig rig;
    auto& control = rig.control->c;
    ASSERT_EQ (control.cueButtons.size(), 8);
    // Eight pairs share 350 pixels, 43.75 each, so the second pair starts at 43. The row begins 4
    // below the strip's 100 and ends at the control's height, 104 + 46 = 150.
    EXPECT_EQ (control.cueButtons[1]->getBounds(), juce::Rectangle<int> (43, 104, 21, 46));
    EXPECT_EQ (control.clearButtons[1]->getBounds(), juce::Rectangle<int> (65, 104, 21, 46));
    EXPECT_EQ (control.cueButtons[0]->getMidiParam(), &rig.player().param (SamplePlayer::firstCueParam));

    // A second player takes the focus, as a pad press gives it.
    ASSERT_NE (rig.looper.addNewLoop(), nullptr);
    testing_helpers::runPostedMessages();
    ASSERT_GE (rig.looper.players.size(), 2);
    auto& other = rig.player (rig.looper.players.size() - 1);
    // Adding a loop focuses it; the control was built for the first player after that.
    rig.player().focus();
    control.setSamplePlayer (&rig.player());
    ASSERT_EQ (control.player.get(), &rig.player());
    other.focus();
    // From here on nobody hands the control its new player; it has to find it while the message
    // loop runs.
    SamplePlayer::gFocusedSampler = &other;

    const auto start = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return control.player == &other; }, 1000));
    EXPECT_LE (juce::Time::getMillisecondCounter() - start, 150u * testing_helpers::slowdown);
    // Still eight of each: the switch must not add a second set of buttons to the first.
    EXPECT_EQ (control.cueButtons.size(), 8);
    EXPECT_EQ (control.clearButtons.size(), 8);
    EXPECT_EQ (control.cueButtons[7]->getMidiParam(), &other.param (SamplePlayer::firstCueParam + 7));
    EXPECT_EQ (control.cueStrip->player.get(), &other);
}
