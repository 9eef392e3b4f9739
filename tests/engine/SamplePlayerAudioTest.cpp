#include "engine/SamplePlayer.h"
#include "../AllocationCounter.h"
#include "../ProductHarness.h"
#include "PlayerRig.h"
#include "SignalTestHelpers.h"
#include <gtest/gtest.h>
#include <algorithm>

using testing_helpers::PlayerRig;

namespace
{
constexpr int bar = PlayerRig::bar;

float clipAt (const PlayerRig& rig, int i) { return rig.player.clip->buffer.getSample (0, i % bar); }

/** The largest step between neighbouring samples of the clip itself, seam included. */
float clipSlope (const PlayerRig& rig)
{
    float m = 0.0f;
    for (int i = 1; i <= bar; ++i)
        m = juce::jmax (m, std::abs (clipAt (rig, i) - clipAt (rig, i - 1)));
    return m;
}

void launch (PlayerRig& rig) { rig.player.param (SamplePlayer::launchParam).updateValue (1.0f, true, 0.0); }

/** From stopAt on, no step larger than twice the clip's own, and silence once the 10 ms fade is over. */
void expectFadeOutWithoutAClick (const PlayerRig& rig, size_t stopAt)
{
    const float slope = clipSlope (rig);
    for (size_t i = stopAt - 10; i < rig.out.size(); ++i)
        ASSERT_LE (std::abs (rig.out[i] - rig.out[i - 1]), 2.0f * slope) << i;
    const int fade = (int) (PlayerRig::rate / 100.0);
    for (size_t i = stopAt + (size_t) fade; i < rig.out.size(); ++i)
        ASSERT_LT (std::abs (rig.out[i]), 1.0e-4f) << i;
}
} // namespace

TEST (SamplePlayerAudio, LaunchWaitsForTheNextBar)
{
    struct Case { double ppq; int wait; };
    for (const auto& c : { Case { 1.0, 3 * bar / 4 }, Case { 3.5, bar / 8 }, Case { 0.0, 0 } })
    {
        PlayerRig rig;
        rig.loadBarOfSine();
        rig.player.setLooping (true);
        rig.setHostPosition (c.ppq);
        launch (rig);
        rig.processSamples (c.wait + bar / 2);

        for (int i = 0; i < c.wait; ++i)
            ASSERT_EQ (rig.out[(size_t) i], 0.0f) << c.ppq << " sample " << i;
        // From the bar on it plays the clip from its start, after the short declick.
        for (int i = c.wait + 1000; i < c.wait + bar / 2; ++i)
            ASSERT_NEAR (rig.out[(size_t) i], clipAt (rig, i - c.wait), 0.02f) << c.ppq << " sample " << i;
    }
}

TEST (SamplePlayerAudio, LoopsTheBarSeamlessly)
{
    PlayerRig rig;
    rig.loadBarOfSine();
    rig.player.setLooping (true);
    launch (rig);
    rig.processSamples (4 * bar);

    const float slope = clipSlope (rig);
    const int declick = (int) (PlayerRig::rate / 100.0);
    for (int i = declick; i < 4 * bar; ++i)
        ASSERT_NEAR (rig.out[(size_t) i], clipAt (rig, i), 1.0e-5f) << i;
    for (int wrap = bar; wrap < 4 * bar; wrap += bar)
        for (int i = wrap - 50; i < wrap + 50; ++i)
            ASSERT_LE (std::abs (rig.out[(size_t) i] - rig.out[(size_t) i - 1]), slope * 1.01f) << i;
    EXPECT_TRUE (rig.player.isPlaying());
}

TEST (SamplePlayerAudio, LoopPointsWrapThroughTheFaderWithoutAClick)
{
    PlayerRig rig;
    rig.loadBarOfSine (480.0);
    rig.player.setLooping (true);
    // An out point that cuts the sine mid-cycle: the seam itself would click.
    rig.player.loopPointParams[1]->setParamValue (0.7013f);
    launch (rig);
    rig.processSamples (2 * bar);

    const float slope = clipSlope (rig);
    float worst = 0.0f;
    for (size_t i = 1000; i < rig.out.size(); ++i)
        worst = juce::jmax (worst, std::abs (rig.out[i] - rig.out[i - 1]));
    EXPECT_LE (worst, 2.0f * slope);
    EXPECT_TRUE (rig.player.isPlaying());
}

TEST (SamplePlayerAudio, StopFadesOutWithoutAClick)
{
    PlayerRig rig;
    rig.loadBarOfSine();
    rig.player.play (0);
    rig.processSamples (bar / 4);
    const size_t stopAt = rig.out.size();
    rig.player.stop();
    rig.processSamples (PlayerRig::block * 8);

    expectFadeOutWithoutAClick (rig, stopAt);
    EXPECT_EQ (rig.player.playState.load(), SamplePlayer::Stopped);
}

// A clear on the message thread while the loop plays: the audio thread fades what sounds,
// then the player is emptied; a host that stops calling blocks still gets its clear.
TEST (SamplePlayerAudio, ClearingAPlayingLoopFadesOutThenEmpties)
{
    for (const bool blocksGoOn : { true, false })
    {
        SCOPED_TRACE (blocksGoOn ? "blocks go on" : "no more blocks");
        PlayerRig rig;
        rig.loadBarOfSine();
        rig.player.setLooping (true);
        launch (rig);
        rig.processSamples (bar + bar / 4);
        ASSERT_TRUE (rig.player.isPlaying());
        const size_t stopAt = rig.out.size();
        const float slope = clipSlope (rig);   // before the clip goes

        rig.player.clear();
        if (blocksGoOn)
        {
            rig.processSamples (PlayerRig::block * 8);
            rig.settle();
            rig.processSamples (PlayerRig::block * 4);
            // The fade starts and ends flat: no step larger than the loop's own, and silence
            // once its 10 ms are over.
            for (size_t i = stopAt - 10; i < rig.out.size(); ++i)
                ASSERT_LE (std::abs (rig.out[i] - rig.out[i - 1]), slope * 1.01f) << i;
            for (size_t i = stopAt + (size_t) (PlayerRig::rate / 100.0); i < rig.out.size(); ++i)
                ASSERT_LT (std::abs (rig.out[i]), 1.0e-4f) << i;
        }
        else
        {
            ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return rig.player.getClipLength() == 0; }, 5000));
        }
        EXPECT_EQ (rig.player.getClipLength(), 0);
        EXPECT_EQ (rig.player.playState.load(), SamplePlayer::Idle);
        EXPECT_FALSE (rig.player.isPlaying());
    }
}

// A host that stops takes a looping player's sound away with a tail, not a cut, and the loop
// carries on when the host plays again.
TEST (SamplePlayerAudio, HostStopFadesALoopOutWithoutAClick)
{
    PlayerRig rig;
    rig.loadBarOfSine();
    rig.player.setLooping (true);
    launch (rig);
    rig.processSamples (bar + bar / 4);
    const size_t stopAt = rig.out.size();
    ASSERT_GT (std::abs (rig.out.back()), 0.0f);

    rig.host.playing = false;
    rig.processSamples (PlayerRig::block * 8);

    expectFadeOutWithoutAClick (rig, stopAt);

    rig.host.playing = true;
    rig.processSamples (bar);
    EXPECT_TRUE (rig.player.isPlaying());
    EXPECT_GT (*std::max_element (rig.out.end() - bar / 2, rig.out.end()), 0.5f);
}

TEST (SamplePlayerAudio, SyncedLoopFollowsTheHostTempo)
{
    // The clip is one bar of 4/4 at 120 bpm; a bar of 6/8 is three quarter notes long.
    struct Case { double bpm; int numerator, denominator; double frequency; };
    for (const auto& c : { Case { 60.0, 4, 4, 120.0 }, Case { 120.0, 4, 4, 240.0 }, Case { 240.0, 4, 4, 480.0 },
                           Case { 120.0, 6, 8, 320.0 } })
    {
        PlayerRig rig;
        rig.host.bpm = c.bpm;
        rig.host.numerator = c.numerator;
        rig.host.denominator = c.denominator;
        rig.loadBarOfSine();
        rig.player.setLooping (true);
        launch (rig);
        rig.processSamples (PlayerRig::rate);

        EXPECT_NEAR (signal_helpers::measureFrequency (rig.out.data(), 4000, 44000, PlayerRig::rate), c.frequency, 0.5)
            << c.bpm << " " << c.numerator << "/" << c.denominator;
    }
}

TEST (SamplePlayerAudio, ResyncRealignsToTheHostBar)
{
    PlayerRig rig;
    rig.loadRamp();
    rig.player.setLooping (true);
    launch (rig);
    rig.processSamples (bar / 4);

    // The host jumps half a bar; the loop carries on where it was until resynced.
    rig.setHostPosition (rig.host.ppqPosition + 2.0);
    rig.processBlock();
    const float before = rig.out.back();
    rig.player.resync();
    rig.processBlock();

    const double hostPlace = std::fmod (rig.host.ppqPosition, 4.0) / 4.0;
    EXPECT_GT (std::abs (before - (float) hostPlace), 0.4f);
    EXPECT_NEAR (rig.out.back(), hostPlace, 0.002);
}

TEST (SamplePlayerAudio, CuesAndSlicesJumpWithinOneBlock)
{
    PlayerRig rig;
    rig.loadRamp();
    rig.player.play (0);
    rig.processSamples (4 * PlayerRig::block);

    // Cue 3 sits at a quarter of the clip.
    rig.player.param (SamplePlayer::firstCueParam + 2).updateValue (1.0f, true, 0.0);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return rig.player.getNumQueuedPlays() > 0; }));
    rig.processBlock();
    EXPECT_NEAR (rig.player.playPosition.load(), bar / 4 + PlayerRig::block, 0.5f);
    // The jump's 10 ms declick has settled by the end of the next block.
    rig.processBlock();
    EXPECT_NEAR (rig.out.back(), (bar / 4 + 2 * PlayerRig::block - 1) / (float) bar, 1.0e-5f);

    // A held slice of a quarter bar (24000 samples) repeats from where it was taken.
    const float anchor = rig.player.playPosition.load();
    rig.player.param (SamplePlayer::sliceTriggerParam).setParamValue (1.0f);
    const size_t sliceStart = rig.out.size();
    rig.processSamples (24000 + 2 * PlayerRig::block);
    const size_t jump = sliceStart + 24000;
    EXPECT_NEAR (rig.player.playPosition.load(), anchor + (float) (rig.out.size() - jump), 1.0f);
    rig.processSamples (2 * PlayerRig::block);
    EXPECT_NEAR (rig.out.back(), (anchor + (float) (rig.out.size() - jump) - 1) / (float) bar, 1.0e-4f);
}

TEST (SamplePlayerAudio, SteadyPlaybackNeitherAllocatesNorLocks)
{
    PlayerRig rig;
    rig.loadBarOfSine();
    rig.player.setLooping (true);
    launch (rig);
    rig.processSamples (bar / 2);

    std::size_t count = 1;
    testing_helpers::ProductHarness::onAudioThread ([&] {
        juce::AudioBuffer<float> buffer (2, PlayerRig::block);
        juce::MidiBuffer midi;
        // The first blocks of a thread meet lazily made per-thread state.
        for (int i = 0; i < 8; ++i)
        {
            rig.player.sharedData->playHead.updateFromDAW (&rig.host);
            rig.player.processBlock (buffer, midi);
            rig.host.advance (PlayerRig::block, PlayerRig::rate);
        }
        // Half way the host slows down: the loop follows at a new rate, its filters with it.
        ScopedAllocationCounter counter;
        for (int i = 0; i < 2 * bar / PlayerRig::block; ++i)
        {
            if (i == bar / PlayerRig::block)
                rig.host.bpm = 100.0;
            rig.player.sharedData->playHead.updateFromDAW (&rig.host);
            rig.player.processBlock (buffer, midi);
            rig.host.advance (PlayerRig::block, PlayerRig::rate);
        }
        count = counter.getCount();
    });
    EXPECT_EQ (count, 0u);
    EXPECT_TRUE (rig.player.isPlaying());
}

TEST (SamplePlayerAudio, PadPressesWhileTheHostIsStoppedArmForItsStart)
{
    struct Case { int presses; bool plays; };
    for (const auto& c : { Case { 1, true }, Case { 2, false } })
    {
        PlayerRig rig;
        rig.loadBarOfSine();
        rig.player.setLooping (true);
        rig.host.playing = false;
        for (int i = 0; i < c.presses; ++i)
        {
            launch (rig);
            rig.processBlock();
            // Far enough apart not to count as a double press.
            rig.player.param (SamplePlayer::launchParam).updateValue (0.0f, true, 0.0);
            rig.processBlock();
            juce::Thread::sleep (320);
        }
        EXPECT_EQ (rig.player.armed.load(), c.plays) << c.presses;

        rig.host.playing = true;
        rig.out.clear();
        rig.processSamples (bar / 4);
        EXPECT_EQ (rig.player.isPlaying(), c.plays) << c.presses;
        EXPECT_EQ (std::any_of (rig.out.begin(), rig.out.end(), [] (float v) { return v != 0.0f; }), c.plays) << c.presses;
    }
}

TEST (SamplePlayerAudio, HoldingALoopPadForTwoSecondsClearsIt)
{
    struct Case { juce::uint32 heldMs; bool clears; };
    for (const auto& c : { Case { 1500, false }, Case { 2200, true }, Case { 3000, false } })
    {
        PlayerRig rig;
        rig.loadBarOfSine();
        rig.player.setLooping (true);
        auto* launchValue = rig.player.param (SamplePlayer::launchParam).getValueObject();
        launchValue->value = 1.0f;
        launchValue->lastChangeMs = juce::Time::getMillisecondCounter() - c.heldMs;
        rig.processBlock();
        rig.settle();
        EXPECT_EQ (rig.player.getClipLength() == 0, c.clears) << c.heldMs;
    }
}

// A count-in or a pre-roll before bar one lies on the same grid of bars as the song: a ramp
// loop of one bar, launched at any beat before bar one or playing on through the host's stop
// into a pre-roll, reads its place in the bar as it does from bar one on. A launch waits for
// the entrance it is quantised to, bar one's or an earlier bar line's, and is silent before it.
TEST (SamplePlayerAudio, ACountInIsOnTheSameBarsAsTheSong)
{
    constexpr double samplesPerBeat = PlayerRig::rate / 2.0;
    struct Case { double from; bool launched; };
    for (const auto& c : { Case { -0.5, true }, Case { -1.0, true }, Case { -3.0, true }, Case { -4.0, true }, Case { -6.5, true },
                           Case { -8.0, true }, Case { -2.0, false }, Case { -6.0, false } })
    {
        PlayerRig rig;
        rig.loadRamp();
        rig.player.setLooping (true);
        if (c.launched)
        {
            rig.setHostPosition (c.from);
            launch (rig);
        }
        else
        {
            // Playing from bar one, through a stop, then the host rolls again from a pre-roll.
            launch (rig);
            rig.processSamples (bar + bar / 2);
            rig.host.playing = false;
            rig.processSamples (8 * PlayerRig::block);
            rig.host.playing = true;
            rig.setHostPosition (c.from);
        }
        rig.out.clear();
        const auto atBeat = [&] (double beat) { return (size_t) std::llround ((beat - c.from) * samplesPerBeat); };
        rig.processSamples ((int) atBeat (2.0) + PlayerRig::block);

        const double entrance = c.launched ? 4.0 * std::ceil (c.from / 4.0) : c.from;
        for (size_t i = 0; i < atBeat (entrance); ++i)
            ASSERT_EQ (rig.out[i], 0.0f) << "from beat " << c.from << ", sample " << i << " before the entrance";
        // Past the entrance's declick, each place reads its share of the bar.
        for (const double beat : { -1.0, -0.25, 0.5, 2.0 })
            if (beat >= entrance + 0.1)
                EXPECT_NEAR (rig.out[atBeat (beat)], (beat + 4.0 - 4.0 * std::floor ((beat + 4.0) / 4.0)) / 4.0, 0.002)
                    << "from beat " << c.from << (c.launched ? ", launched" : ", a pre-roll") << ", at beat " << beat;
    }
}
