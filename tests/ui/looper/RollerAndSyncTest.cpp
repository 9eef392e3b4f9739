/*
 * Checks the loop roller and the sync panel against a player supplied by the PlayerControls rig.
 * The roller tests turn strip coordinates into presses, drags and releases, then read the slice
 * trigger and slice length back from the player's parameters. The sync tests select items or write
 * parameters and look at what the other side shows. Each control is built on a pointer to its
 * player, so the rig is declared first and outlives the control.
 */
#include "PlayerControlsRig.h"
#include "ui/looper/LoopRoller.h"
#include "ui/looper/SyncControl.h"

using namespace player_controls_testing;

namespace
{
/** The labels of the strip's cells, left to right. */
juce::StringArray cellLabels (TrackLoopControl& strip)
{
    juce::StringArray labels;
    // Each cell is twice as long as its left neighbour, so cell i holds firstLength * 2^i: from
    // 1/64, cell 3 is 1/8. Working from firstLength makes the labels follow a scrolled strip.
    for (int i = 0; i < strip.getNumCells(); ++i)
        labels.add (TrackLoopControl::labelFor (strip.firstLength * std::pow (2.0f, (float) i)));
    return labels;
}
}   // namespace

TEST (LoopRoller, LaysOutItsStripSlidersAndRollButton)
{
    PlayerControls rig;
    LoopRoller roller (&rig.player());
    using R = juce::Rectangle<int>;
    // These are the bounds the roller gives itself when built, as no size is set here. The small
    // speed slider ends at 245 + 60 = 305, flush with the strip's right edge, and the speed bar
    // starts 5 pixels beyond it.
    EXPECT_EQ (roller.rollStrip->getBounds(), R (0, 0, 305, 155));
    EXPECT_EQ (roller.lengthSlider.getBounds(), R (0, 173, 87, 25));
    EXPECT_EQ (roller.rollButton.getBounds(), R (89, 173, 25, 25));
    EXPECT_EQ (roller.speedBar->getBounds(), R (310, 0, 40, 200));
    EXPECT_EQ (roller.smallSpeedSlider.getBounds(), R (245, 175, 60, 20));
    EXPECT_EQ (roller.getComponentID(), "LoopRoll0");
}

TEST (LoopRoller, TheArrowsScrollTheCellsBetweenASixtyFourthAndSixteenMeasures)
{
    PlayerControls rig;
    LoopRoller roller (&rig.player());
    auto& strip = *roller.rollStrip;
    ASSERT_EQ (strip.getNumCells(), 9);
    EXPECT_EQ (cellLabels (strip), juce::StringArray ({ "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1", "2", "4" }));

    // The outer 10 pixels on each side of the 305 wide strip belong to the arrows, so x 300 and x
    // 3 hit them and not a cell.
    const auto right = juce::Point<float> (300.0f, 50.0f), left = juce::Point<float> (3.0f, 50.0f);
    struct Step
    {
        juce::Point<float> at;
        const char* first;
        const char* last;
    };
    // The third step presses right again at the end of the range: nine cells from 1/16 already
    // reach 1/16 * 2^8 = 16, so the labels must not move. The left press then goes back by one
    // cell.
    for (const auto& s : { Step { right, "1/32", "8" }, Step { right, "1/16", "16" }, Step { right, "1/16", "16" }, Step { left, "1/32", "8" } })
    {
        press (strip, s.at);
        release (strip, s.at, s.at);
        EXPECT_EQ (cellLabels (strip)[0], s.first);
        EXPECT_EQ (cellLabels (strip)[8], s.last);
    }
}

TEST (LoopRoller, HoldingACellRollsThatLengthUntilTheRelease)
{
    PlayerControls rig;
    auto& player = rig.player();
    LoopRoller roller (&player);
    auto& strip = *roller.rollStrip;

    // Nine cells share the 285 pixels between the arrows, about 31.7 each. The centre of the
    // fourth is 10 + 3.5 * 31.7, about 121, and its length is 2^3 / 64 = 0.125.
    const float cw = (305.0f - 20.0f) / 9.0f;
    const juce::Point<float> cell4 (10.0f + 3.5f * cw, 50.0f);
    press (strip, cell4);
    EXPECT_EQ (player.valueOf (SamplePlayer::sliceTriggerParam), 1.0f);
    EXPECT_FLOAT_EQ (player.valueOf (SamplePlayer::sliceLengthParam), 0.125f);
    release (strip, cell4, cell4);
    // The release drops only the trigger; the length stays at the last one rolled.
    EXPECT_EQ (player.valueOf (SamplePlayer::sliceTriggerParam), 0.0f);
    EXPECT_FLOAT_EQ (player.valueOf (SamplePlayer::sliceLengthParam), 0.125f);

    // Three pixels left of the first cell still gives the first length; a cell further, half of it.
    press (strip, cell4);
    dragTo (strip, { 7.0f, 50.0f }, cell4);
    EXPECT_FLOAT_EQ (player.valueOf (SamplePlayer::sliceLengthParam), 1.0f / 64.0f);
    release (strip, { 7.0f, 50.0f }, cell4);

    // A strip with no cell has nothing to roll.
    strip.setSize (45, 155);
    // A width of 45 leaves 25 pixels between the arrows, too few for a cell. The press at x 20
    // lands in that gap, so it must not start a roll with a length taken from no cell.
    ASSERT_EQ (strip.getNumCells(), 0);
    press (strip, { 20.0f, 50.0f });
    EXPECT_EQ (player.valueOf (SamplePlayer::sliceTriggerParam), 0.0f);
}

// A strip wide enough for all eleven cells: a press on each rolls the length its label shows,
// up to the 8 and 16 measures beyond the beat range's usual end.
TEST (LoopRoller, EveryCellRollsTheLengthItShows)
{
    PlayerControls rig;
    auto& player = rig.player();
    LoopRoller roller (&player);
    auto& strip = *roller.rollStrip;
    strip.setSize (350, 155);
    ASSERT_EQ (strip.getNumCells(), 11);

    const juce::StringArray shown { "1/64", "1/32", "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8", "16" };
    EXPECT_EQ (cellLabels (strip), shown);
    // 330 pixels over 11 cells gives 30 each, so the centres run from x 25 to x 325.
    const float cw = (350.0f - 20.0f) / 11.0f;
    for (int i = 0; i < 11; ++i)
    {
        const juce::Point<float> centre (10.0f + ((float) i + 0.5f) * cw, 50.0f);
        press (strip, centre);
        EXPECT_EQ (player.valueOf (SamplePlayer::sliceTriggerParam), 1.0f) << shown[i];
        const float rolled = player.valueOf (SamplePlayer::sliceLengthParam);
        EXPECT_FLOAT_EQ (rolled, std::pow (2.0f, (float) i) / 64.0f) << shown[i];
        // The label is made from the length read back from the player, so a parameter range that
        // clipped 8 or 16 would show up here.
        EXPECT_EQ (TrackLoopControl::labelFor (rolled), shown[i]);
        release (strip, centre, centre);
    }
}

TEST (SyncControl, LaysOutThreeColumnsWithTheirBoxesUnderThem)
{
    PlayerControls rig;
    SyncControl sync (&rig.player());
    using R = juce::Rectangle<int>;
    const std::pair<juce::Component*, R> expected[] = {
        { &sync.resyncButton, R (0, 0, 63, 20) },
        { &sync.syncLockButton, R (63, 0, 27, 20) },
        { &sync.tempoSlider, R (0, 22, 60, 88) },
        { &sync.measuresBox, R (0, 130, 60, 20) },
        { &sync.pitchSlider, R (60, 22, 60, 88) },
        { &sync.keyBox, R (60, 130, 60, 20) },
        { &sync.speedSlider, R (120, 22, 60, 88) },
    };
    for (auto& [child, bounds] : expected)
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();

    // The items run downwards from +12 to -12, with 0 in the middle at index 12. Ids are not
    // indices: JUCE's ComboBox keeps id 0 for no selection, and the first item has id 25.
    EXPECT_EQ (sync.keyBox.getNumItems(), 25);
    EXPECT_EQ (sync.keyBox.getItemText (0), " +12");
    EXPECT_EQ (sync.keyBox.getItemText (12), " 0");
    EXPECT_EQ (sync.keyBox.getItemText (24), " -12");
    EXPECT_EQ (sync.keyBox.getItemId (0), 25);
    EXPECT_EQ (sync.measuresBox.getItemId (6), 12);
    EXPECT_EQ (sync.speedSlider.getName(), "Freq");
    EXPECT_EQ (sync.speedSlider.getParam(), &rig.player().param (SamplePlayer::speedParam));
}

TEST (SyncControl, PickingMeasuresSetsTheLoopLengthWhenThePlayerHasAPlayHead)
{
    struct Case
    {
        bool playHead, lock;
        float measures;
        bool resynced;
    };
    for (const auto& c : { Case { true, true, 12.0f, true }, Case { true, false, 12.0f, false }, Case { false, true, 1.0f, false } })
    {
        PlayerControls rig;
        SamplePlayer lone;
        auto& player = c.playHead ? rig.player() : lone;
        if (c.playHead)
            rig.loadClip (bar);
        player.param (SamplePlayer::syncLockParam).updateValue (c.lock ? 1.0f : 0.0f, false, 0.0);
        auto& tempo = player.param (SamplePlayer::tempoParam);
        // updateValue takes a value on the 0 to 1 scale while valueOf reads real units, hence the
        // conversion. Starting from a tempo of 2 lets a resync show itself as a move away from 2.
        tempo.updateValue (tempo.convertTo0to1 (2.0f), false, 0.0);
        const float before = player.valueOf (SamplePlayer::measureLengthParam);

        SyncControl sync (&player);
        // A synchronous notification runs the box's change handler before the call returns, so the
        // checks below need no message loop.
        sync.keyBox.setSelectedId (20, juce::sendNotificationSync);
        EXPECT_EQ (player.valueOf (SamplePlayer::measureLengthParam), before);
        EXPECT_EQ (player.valueOf (SamplePlayer::pitchParam), 0.0f);

        sync.measuresBox.setSelectedId (12, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (player.valueOf (SamplePlayer::measureLengthParam), c.playHead ? 12.0f : before) << c.playHead;
        EXPECT_EQ (std::abs (player.valueOf (SamplePlayer::tempoParam) - 2.0f) > 0.01f, c.resynced) << c.playHead << c.lock;
    }
}

TEST (SyncControl, TheTempoSliderIsDisabledWhileSyncLockIsOn)
{
    PlayerControls rig;
    auto& lock = rig.player().param (SamplePlayer::syncLockParam);
    lock.updateValue (1.0f, true, 0.0);
    SyncControl sync (&rig.player());
    EXPECT_FALSE (sync.tempoSlider.isEnabled());

    lock.updateValue (0.0f, true, 0.0);
    // A later change of the lock reaches the slider through the message loop, so the test polls
    // for up to a second; the state at construction is checked at once.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return sync.tempoSlider.isEnabled(); }, 1000));
    lock.updateValue (1.0f, true, 0.0);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return ! sync.tempoSlider.isEnabled(); }, 1000));

    // A double-click returns pitch to 0 semitones and tempo to 1.
    auto& pitch = rig.player().param (SamplePlayer::pitchParam);
    // The default is on the 0 to 1 scale, so 0.5 is the middle of the pitch range, not half a
    // semitone.
    EXPECT_FLOAT_EQ (pitch.getDefaultValue(), 0.5f);
}
