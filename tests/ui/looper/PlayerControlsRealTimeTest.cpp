#include "AllocationCounter.h"
#include "PlayerControlsRig.h"
#include "ui/looper/CueControl.h"
#include "ui/looper/WaveformViewer.h"

using namespace player_controls_testing;

namespace
{
/** Does a piece of message-thread work on every tick until the work says it is done. It stops
    itself: JUCE's message queue runs until it is empty, so a timer whose work outlasts its
    interval (as under a sanitizer) would keep the test's message loop from ever returning. */
struct Ticker : juce::Timer
{
    explicit Ticker (std::function<bool (int)> work) : fn (std::move (work)) { startTimer (5); }
    ~Ticker() override { stopTimer(); }
    void timerCallback() override
    {
        if (! fn (ticks++))
            stopTimer();
    }
    std::function<bool (int)> fn;
    int ticks = 0;
};
}   // namespace

// While a playing player is scrubbed from its viewer and its cues are moved, added and removed
// on the cue strip, the audio thread allocates nothing and waits for no lock: everything the
// controls hand it are atomic stores, queued plays and parameter values.
TEST (PlayerControlsRealTime, ScrubbingAndCueEditsAllocateNothingOnTheAudioThread)
{
    PlayerControls rig;
    auto& player = rig.player();
    rig.loadClip (longClip);
    OnScreen<WaveformViewer> viewer (300, 100, &player);
    OnScreen<CueControl> cues (350, 150, &player);
    auto& strip = *cues->cueStrip;
    rig.playFrom (0);
    ASSERT_TRUE (player.isPlaying());

    const juce::Point<float> down (10.0f, 50.0f);
    press (viewer.c, down);
    std::size_t allocations = 0, frees = 0, locks = 0;
    std::atomic<int> blocksDone { 0 };
    constexpr int numBlocks = 400;
    Ticker edits ([&] (int tick) {
        if (blocksDone.load() >= numBlocks)
            return false;
        // Scrub back and forth; the viewer's own timer steers the rate and jumps.
        dragTo (viewer.c, { (float) (10 + (tick * 37) % 280), 50.0f }, down);
        // Select cue 1, drag it, then empty a slot and fill it again.
        const juce::Point<float> at (player.playPoints[1].load() * 350.0f, 30.0f);
        press (strip, at);
        dragTo (strip, at + juce::Point<float> (3.0f, 0.0f), at);
        if (tick % 4 == 0)
        {
            press (strip, { 300.0f, 30.0f });
            strip.addCue();
            press (strip, { player.playPoints[7].load() * 350.0f, 30.0f });
            strip.removeCue();
        }
        return true;
    });

    rig.h.onAudioThread ([&] {
        for (int block = 0; block < numBlocks; ++block)
        {
            ScopedAllocationCounter counter;
            rig.h.processBlock();
            allocations += counter.getAllocations();
            frees += counter.getFrees();
            locks += counter.getBlockingLocks();
            ++blocksDone;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });
    release (viewer.c, down, down);

    EXPECT_GT (edits.ticks, 20 / testing_helpers::slowdown);
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (frees, 0u);
    EXPECT_EQ (locks, 0u);
}

TEST (PlayerControlsRealTime, ACueButtonPlaysFromItsCue)
{
    PlayerControls rig;
    auto& player = rig.player();
    rig.loadClip (bar);
    OnScreen<CueControl> cues (350, 150, &player);
    // A one-shot player: a loop would keep to the host's place in the bar.
    player.playMode = 1;
    rig.playFrom (0);
    player.playPoints[2] = 0.75f;

    auto& cue3 = *cues->cueButtons[2];
    ASSERT_EQ (cue3.getMidiParam(), &player.param (SamplePlayer::firstCueParam + 2));
    press (cue3, { 5.0f, 5.0f });
    // The press reaches the player's transport through the parameter's change on the message thread.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return player.getNumQueuedPlays() > 0; }, 2000));
    rig.h.processBlock();
    EXPECT_NEAR (player.playPosition.load(), 0.75f * bar, 600.0f);
    release (cue3, { 5.0f, 5.0f }, { 5.0f, 5.0f });
}
