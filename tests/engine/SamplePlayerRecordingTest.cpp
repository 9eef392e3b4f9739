#include "engine/SamplePlayer.h"
#include "../AllocationCounter.h"
#include "../ProductHarness.h"
#include "PlayerRig.h"
#include <gtest/gtest.h>

using testing_helpers::noise;
using testing_helpers::PlayerRig;

namespace
{
constexpr int bar = PlayerRig::bar;
constexpr int seamFade = bar / 32;


float sine (juce::int64 t) { return (float) std::sin (juce::MathConstants<double>::twoPi * 480.0 * (double) t / bar); }

float clipAt (const PlayerRig& rig, int i) { return rig.player.clip->buffer.getSample (0, i); }


/** A bar of sine looping from the next block, stacking under `decay`; the clip as it was. */
juce::AudioBuffer<float> launchBarOfSine (PlayerRig& rig, float decay)
{
    rig.loadBarOfSine();
    juce::AudioBuffer<float> old (rig.player.clip->buffer);
    rig.player.setLooping (true);
    rig.player.param (SamplePlayer::stackDecayParam).setParamValue (decay);
    rig.player.param (SamplePlayer::launchParam).updateValue (1.0f, true, 0.0);
    return old;
}

float maxStep (const PlayerRig& rig, int from, int to)
{
    float m = 0.0f;
    const int n = rig.player.getClipLength();
    for (int i = from; i < to; ++i)
        m = juce::jmax (m, std::abs (clipAt (rig, ((i % n) + n) % n) - clipAt (rig, (((i - 1) % n) + n) % n)));
    return m;
}
}   // namespace

TEST (SamplePlayerRecording, ALoopTakeBecomesWholeBarsWithItsOverhangFoldedOntoItsStart)
{
    PlayerRig rig;
    rig.player.setLooping (true);
    rig.input = noise;
    const int overhang = 56 * PlayerRig::block;   // 299 ms: the take is cut at a block's start
    rig.recordTake (2 * bar + overhang);

    ASSERT_EQ (rig.player.getClipLength(), 2 * bar);
    const int N = 2 * bar;
    EXPECT_FLOAT_EQ (rig.player.loopPointParams[0]->getValue(), (float) overhang / (float) N);
    EXPECT_FLOAT_EQ (rig.player.loopPointParams[1]->getValue(), (float) overhang / (float) N);
    EXPECT_FLOAT_EQ (rig.player.valueOf (SamplePlayer::measureLengthParam), 2.0f);
    EXPECT_EQ (rig.player.recordBuffer.getCapacity(), 0) << "the take's chunks go once it is the clip";

    const float step = 1.0f / (float) seamFade;
    for (int i = 0; i < N; ++i)
    {
        // The take fades in over its first 32nd of a bar; the overhang, whose sample N is
        // bar position 0 played again, lands on index 0 and fades out at its end.
        float expected = noise (i) * (i < seamFade ? (float) i * step : 1.0f);
        if (i < overhang)
        {
            const int fadeFrom = overhang - seamFade;
            expected += noise (N + i) * (i >= fadeFrom ? 1.0f - (float) (i - fadeFrom) * step : 1.0f);
        }
        ASSERT_NEAR (clipAt (rig, i), expected, 1.0e-5f) << i;
    }
}

TEST (SamplePlayerRecording, TheFoldedSeamIsNoSteeperThanTheSignal)
{
    PlayerRig rig;
    rig.player.setLooping (true);
    rig.input = sine;
    rig.setHostPosition (1.0);   // the take starts a beat into the bar
    rig.recordTake (2 * bar + 56 * PlayerRig::block);

    float slope = 0.0f;
    for (int i = 1; i < bar; ++i)
        slope = juce::jmax (slope, std::abs (sine (i) - sine (i - 1)));

    ASSERT_EQ (rig.player.getClipLength(), 2 * bar);
    // Across the wrap the loop carries on the signal; where take and overhang overlap the
    // two add up, so the level doubles there but never jumps.
    EXPECT_LE (maxStep (rig, -200, 200), slope * 1.01f);
    EXPECT_LE (maxStep (rig, 0, 2 * bar), 2.0f * slope * 1.01f);

    // It plays on from the host's place in the loop once the fold is done.
    rig.processSamples (bar);
    EXPECT_TRUE (rig.player.isPlaying());

    // A stop in the moment between the fold and the loop's first block holds.
    rig.recordTake (bar + 56 * PlayerRig::block);
    rig.player.stop();
    rig.processSamples (bar);
    EXPECT_FALSE (rig.player.isPlaying());
}

TEST (SamplePlayerRecording, ShortTakesAndTempoChangesCloseCleanly)
{
    struct Case
    {
        const char* name;
        bool loop;
        int length;
        double newBpm;
        int expectedLength;
    };
    const int shortTake = 20 * PlayerRig::block;   // 107 ms
    for (const auto& c : { Case { "100 ms loop take", true, shortTake, 120.0, bar },
                           Case { "100 ms one-shot take", false, shortTake, 120.0, shortTake },
                           Case { "tempo falls mid-take", true, 3 * bar, 60.0, 2 * bar },
                           Case { "tempo rises mid-take", true, 3 * bar, 240.0, 3 * bar / 2 + 0 },
                           Case { "a take longer than the first reserve", false, 20 * 48000, 120.0, 20 * 48000 } })
    {
        SCOPED_TRACE (c.name);
        PlayerRig rig;
        rig.player.setLooping (c.loop);
        rig.input = sine;
        rig.player.recordNewClip();
        rig.processSamples (c.length / 2);
        rig.host.bpm = c.newBpm;
        rig.processSamples (c.length - c.length / 2);
        rig.player.stopRecording();
        rig.processBlock();
        rig.settle();

        const int length = rig.player.getClipLength();
        EXPECT_GT (length, 0);
        if (c.newBpm == 120.0)
            EXPECT_EQ (length, c.expectedLength);
        else
            EXPECT_EQ (length % (int) rig.player.readHostBar().barLength, 0) << "whole bars of the bar at the close";
        EXPECT_EQ (rig.player.recordBuffer.getNumDropped(), 0);
        for (int i = 0; i < length; ++i)
            ASSERT_TRUE (std::isfinite (clipAt (rig, i))) << i;
        for (auto* p : rig.player.loopPointParams)
            EXPECT_TRUE (std::isfinite (p->getValue()) && p->getValue() >= 0.0f && p->getValue() < 1.0f);

        rig.player.play (0);
        rig.processSamples (bar / 4);
        for (float v : rig.out)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (SamplePlayerRecording, ClearingRightAfterATakeClosesLeavesNothingBehind)
{
    PlayerRig rig;
    rig.player.setLooping (true);
    rig.input = sine;
    rig.player.recordNewClip();
    rig.processSamples (3 * bar + 1000);
    rig.player.stopRecording();
    rig.processBlock();
    DeferredNotifier::flushPending();
    rig.player.clear();
    rig.settle();
    // The loop sounds from its close on: the clear waits for its fade.
    rig.processSamples (bar / 8);
    rig.settle();

    EXPECT_EQ (rig.player.getClipLength(), 0);
    EXPECT_FALSE (rig.player.isLoaded());
    EXPECT_FALSE (rig.player.takeClosing.load());
    rig.out.clear();
    rig.processSamples (bar);
    for (float v : rig.out)
        ASSERT_EQ (v, 0.0f);
}

TEST (SamplePlayerRecording, StackingLayersPassesUnderTheStackDecay)
{
    struct Case
    {
        const char* name;
        float decay;
    };
    for (const auto& c : { Case { "half", 0.5f }, Case { "-100 dB from the looper", std::pow (10.0f, -100.0f / 20.0f) }, Case { "all kept", 1.0f } })
    {
        SCOPED_TRACE (c.name);
        PlayerRig rig;
        const auto old = launchBarOfSine (rig, c.decay);
        rig.input = noise;
        rig.processSamples (bar);

        rig.player.setStacking (true, true);
        rig.processSamples (2 * bar);
        rig.player.setStacking (false, true);
        rig.processSamples (PlayerRig::block * 8);

        const float d = c.decay;
        for (int i = 1000; i < bar; ++i)
        {
            const float expected = old.getSample (0, i) * d * d + noise (bar + i) * d + noise (2 * bar + i);
            ASSERT_NEAR (clipAt (rig, i), expected, 1.0e-4f) << i;
        }
    }
}

TEST (SamplePlayerRecording, AStackStartsAndEndsWithoutAStep)
{
    struct Case
    {
        const char* name;
        float decay;
        double bars;   // how long the stack lasts, from a place inside the bar
        bool byStop;   // ended by a record or stack press rather than the switch
    };
    for (const auto& c : { Case { "half, a third of a pass", 0.5f, 0.3, false }, Case { "half, over the pass's start", 0.5f, 1.4, false },
                           Case { "half, ended by a press", 0.5f, 1.4, true },
                           Case { "-100 dB from the looper", std::pow (10.0f, -100.0f / 20.0f), 0.3, false } })
    {
        SCOPED_TRACE (c.name);
        PlayerRig rig;
        const auto old = launchBarOfSine (rig, c.decay);
        rig.processSamples (bar + (int) (0.37 * bar));   // silent input

        const auto on = rig.host.timeInSamples;
        rig.player.setStacking (true, true);
        rig.processSamples ((int) (c.bars * bar));
        const auto off = rig.host.timeInSamples;
        if (c.byStop)
            rig.player.triggerStopRecording();
        else
            rig.player.setStacking (false, true);
        rig.processSamples (bar);

        // Where a stack begins and where it ends, the loop glides between its old level and
        // the kept one: no sample jumps further than the loop's own signal does.
        float slope = 0.0f;
        for (int i = 1; i < bar; ++i)
            slope = juce::jmax (slope, std::abs (old.getSample (0, i) - old.getSample (0, i - 1)));
        EXPECT_LE (maxStep (rig, 0, bar + 1), slope * 1.01f);

        // Between the glides, each place keeps the decay once for every pass stacked onto it.
        const auto passesBefore = [] (juce::int64 t, int i) { return t > i ? (t - i - 1) / bar + 1 : 0; };
        for (int i = 0; i < bar; ++i)
        {
            bool nearAnEnd = false;
            for (auto end : { on, off })
                nearAnEnd = nearAnEnd || (i - (int) (end % bar) + bar) % bar < 1100;
            if (nearAnEnd)
                continue;
            const auto passes = passesBefore (off, i) - passesBefore (on, i);
            ASSERT_NEAR (clipAt (rig, i), old.getSample (0, i) * std::pow (c.decay, (float) passes), 1.0e-4f) << i;
        }
    }
}

TEST (SamplePlayerRecording, TakesStacksAndStopsFollowTheirFlags)
{
    PlayerRig rig;
    rig.player.setLooping (true);
    auto& p = rig.player;

    // A new take starts on a silent bar with neutral rate controls and "Record" showing on.
    p.param (SamplePlayer::tempoParam).setParamValue (2.0f);
    p.recordNewClip();
    EXPECT_TRUE (p.isRecording.load());
    EXPECT_TRUE (p.isLoaded());
    EXPECT_EQ (p.getClipLength(), bar);
    EXPECT_EQ (p.clip->buffer.getMagnitude (0, bar), 0.0f);
    EXPECT_FLOAT_EQ (p.valueOf (SamplePlayer::tempoParam), 1.0f);
    EXPECT_FLOAT_EQ (p.valueOf (SamplePlayer::measureLengthParam), 1.0f);
    EXPECT_EQ (p.param (SamplePlayer::recordParam).getValue(), 1.0f);
    EXPECT_TRUE (p.armed.load() && p.gateOpen.load());

    // Stacking asked for during the take waits for its end, then starts on the new loop.
    rig.input = sine;
    rig.processSamples (bar / 2);
    p.setStacking (true, false);
    EXPECT_FALSE (p.isStacking.load());
    EXPECT_TRUE (p.stackAfterTake.load());

    // A loop take's stop waits for its bar: pending state, and the take runs on until then.
    p.triggerStopRecording();
    EXPECT_EQ (p.playState.load(), (int) SamplePlayer::RecordStopPending);
    EXPECT_TRUE (p.isRecording.load());
    rig.processSamples (bar);
    rig.settle();
    EXPECT_FALSE (p.isRecording.load());
    EXPECT_TRUE (p.isStacking.load());
    EXPECT_EQ (p.getClipLength(), bar);

    // During stacking a stop request ends the pass at once and leaves the clip.
    p.triggerStopRecording();
    EXPECT_FALSE (p.isStacking.load());
    EXPECT_EQ (p.getClipLength(), bar);

    // Clear takes everything back to an empty, idle player, once the loop's fade is out.
    p.clear();
    rig.processSamples (bar / 8);
    rig.settle();
    EXPECT_EQ (p.getClipLength(), 0);
    EXPECT_EQ (p.playState.load(), (int) SamplePlayer::Idle);
    EXPECT_FALSE (p.isRecording.load() || p.isStacking.load() || p.armed.load() || p.gateOpen.load());
    EXPECT_EQ (p.param (SamplePlayer::recordParam).getValue(), 0.0f);
    EXPECT_EQ (p.param (SamplePlayer::stackParam).getValue(), 0.0f);
    EXPECT_FLOAT_EQ (p.valueOf (SamplePlayer::tempoParam), 1.0f);

    // Stacking on an empty player makes one silent bar to stack onto.
    p.setStacking (true, true);
    EXPECT_EQ (p.getClipLength(), bar);
    EXPECT_TRUE (p.isStacking.load());
}

TEST (SamplePlayerRecording, TheTempoGuessFoldsTheClipIntoEightyToTwoHundred)
{
    SamplePlayer player;
    player.prepareToPlay (44100.0, 512);
    struct Case
    {
        double seconds;
        float bpm;
    };
    for (const auto& c : { Case { 2.0, 120.0f }, Case { 1.0, 120.0f }, Case { 4.0, 120.0f }, Case { 3.0, 80.0f },
                           Case { 2.5, 96.0f }, Case { 61.0, 0.0f }, Case { 0.0, 120.0f } })
    {
        player.clip->resizeAudio ((int) (c.seconds * 44100.0));
        EXPECT_NEAR (player.getBPM(), c.bpm, 1.0e-3f) << c.seconds << " s";
    }

    // A two-bar take at 120 bpm says 120 bpm.
    PlayerRig rig;
    rig.player.setLooping (true);
    rig.recordTake (2 * bar + 1024);
    EXPECT_NEAR (rig.player.getBPM(), 120.0f, 1.0e-3f);
}

TEST (SamplePlayerRecording, RecordingAndStackingNeitherAllocateNorLock)
{
    PlayerRig rig;
    rig.player.setLooping (true);
    rig.input = sine;
    rig.player.recordNewClip();
    rig.processSamples (PlayerRig::block * 4);

    std::size_t count = 1;
    const auto runBlocks = [&] (int numBlocks) {
        testing_helpers::ProductHarness::onAudioThread ([&] {
            juce::AudioBuffer<float> buffer (2, PlayerRig::block);
            juce::MidiBuffer midi;
            for (int i = 0; i < 4; ++i)   // per-thread state is made in the first blocks
            {
                rig.player.sharedData->playHead.updateFromDAW (&rig.host);
                rig.player.processBlock (buffer, midi);
                rig.host.advance (PlayerRig::block, PlayerRig::rate);
            }
            ScopedAllocationCounter counter;
            for (int i = 0; i < numBlocks; ++i)
            {
                for (int s = 0; s < PlayerRig::block; ++s)
                    buffer.setSample (0, s, sine (rig.host.timeInSamples + s));
                rig.player.sharedData->playHead.updateFromDAW (&rig.host);
                rig.player.processBlock (buffer, midi);
                rig.host.advance (PlayerRig::block, PlayerRig::rate);
            }
            count = counter.getCount();
        });
    };

    runBlocks (bar / PlayerRig::block);
    EXPECT_EQ (count, 0u) << "recording";
    rig.player.stopRecording();
    rig.processBlock();
    rig.settle();
    ASSERT_GT (rig.player.getClipLength(), 0);

    rig.player.setStacking (true, true);
    rig.processBlock();
    runBlocks (bar / PlayerRig::block);
    EXPECT_EQ (count, 0u) << "stacking";
    EXPECT_TRUE (rig.player.isStacking.load());
}
