/*
 * Pins down what a player promises apart from its scenes: parameter positions, starting values,
 * chain names, the limit on stack decay, when isPlaying() holds and how a synced length changes
 * the speed. A bare SamplePlayer is enough for most of this, and a PlayerRig comes in where audio
 * or a play head matters. The isPlaying() test writes the public fields directly, so it checks how
 * the answer follows from the state and not how that state is reached.
 */
#include "engine/SamplePlayer.h"
#include "effectshost/EffectsHost.h"
#include "PlayerRig.h"
#include <gtest/gtest.h>

using testing_helpers::PlayerRig;

TEST (SamplePlayer, ParametersKeepTheirPositions)
{
    SamplePlayer player;
    EXPECT_EQ (player.getName(), "Vazezo Zurari");
    ASSERT_EQ (player.getNumParams(), 42);
    ASSERT_EQ (player.getParameters().size(), 42);

    // Spot checks that also fix the groups between them: the eight cues run from 6 to 13,
    // ClearCue1 follows at 14 and Volume stands at 22. A parameter inserted in the middle shifts
    // those after it and fails here.
    struct Case { int index; const char* id; };
    for (const auto& c : { Case { 0, "Launch" }, Case { 1, "Record" }, Case { 5, "Clear" }, Case { 6, "Cue1" }, Case { 13, "Cue8" },
                           Case { 14, "ClearCue1" }, Case { 22, "Volume" }, Case { 25, "Solo" }, Case { 26, "StackDecay" },
                           Case { 27, "Attack" }, Case { 30, "Release" }, Case { 31, "Tempo" }, Case { 32, "PitchSemis" },
                           Case { 33, "Speed" }, Case { 35, "MeasureLengthBase" }, Case { 39, "Resync" }, Case { 41, "SyncLock" } })
    {
        auto* p = player.getControlParameter (c.index);
        ASSERT_NE (p, nullptr) << c.index;
        EXPECT_EQ (p->id, c.id) << c.index;
        EXPECT_EQ (p->getParameterIndex(), c.index) << c.id;
    }
    // JUCE reports -1 for a parameter that was not added to a processor, so the loop points are
    // not among the 42.
    for (auto* loopPoint : player.loopPointParams)
        EXPECT_EQ (loopPoint->getParameterIndex(), -1);
}

TEST (SamplePlayer, StartsEmptyIdleAndSynced)
{
    SamplePlayer player;
    EXPECT_EQ (player.playState.load(), SamplePlayer::Idle);
    EXPECT_EQ (player.playMode.load(), 1);
    EXPECT_EQ (player.getClipLength(), 0);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_NEAR (player.valueOf (SamplePlayer::tempoParam), 1.0f, 1e-5f);
    EXPECT_NEAR (player.valueOf (SamplePlayer::measureLengthParam), 1.0f, 1e-5f);
    EXPECT_NEAR (player.valueOf (SamplePlayer::freqParam), 1.0f, 1e-5f);
    EXPECT_EQ (player.valueOf (SamplePlayer::syncLockParam), 1.0f);
    EXPECT_EQ (player.valueOf (SamplePlayer::syncPositionParam), 0.0f);
    // Defaults are normalised and need not match the starting state: SyncPosition begins at 0 but
    // has a default of 1, so resetting to defaults is not the same as making a new player.
    EXPECT_EQ (player.param (SamplePlayer::syncLockParam).getDefaultValue(), 1.0f);
    EXPECT_EQ (player.param (SamplePlayer::syncPositionParam).getDefaultValue(), 1.0f);
    EXPECT_NEAR (player.param (SamplePlayer::tempoParam).getDefaultValue(), 0.11111111f, 1e-6);
    EXPECT_NE (player.param (SamplePlayer::tempoParam).getValue(), player.param (SamplePlayer::tempoParam).getDefaultValue());
    EXPECT_EQ (player.outNode.solo.getValueObject()->value.load(), 0.0f);
    EXPECT_EQ (player.outNode.mute.getValueObject()->value.load(), 0.0f);
    for (int k = 0; k < SamplePlayer::numCues; ++k)
        EXPECT_EQ (player.playPoints[(size_t) k].load(), k * 0.125f);
    EXPECT_EQ (player.getTrackTitle(), "");
}

TEST (SamplePlayer, IndexNamesTheChain)
{
    auto first = std::make_unique<SamplePlayer>();
    const int i0 = first->index;
    EXPECT_EQ (first->getEffectsHost()->getName(), "Sampler" + juce::String (i0));
    EXPECT_EQ (first->getEffectsHost()->displayName, "Sampler " + juce::String (i0 + 1));
    // Deleting the first player does not free its number, so the next one gets i0 + 1. Later
    // setIndex() changes only the displayed name, index + 1 with no lower limit, so -3 shows as
    // -2.
    first.reset();

    SamplePlayer second;
    EXPECT_EQ (second.index, i0 + 1);
    second.setIndex (4);
    EXPECT_EQ (second.getEffectsHost()->displayName, "Sampler 5");
    second.setIndex (-3);
    EXPECT_EQ (second.getEffectsHost()->displayName, "Sampler -2");
    EXPECT_EQ (second.getEffectsHost()->getName(), "Sampler" + juce::String (i0 + 1));
}

TEST (SamplePlayer, StackDecayTakesIntermediateValuesButKeepsAtMostAll)
{
    SamplePlayer player;
    auto& decay = player.param (SamplePlayer::stackDecayParam);
    struct Case { float userValue, keep; };
    for (const auto& c : { Case { 0.501f, 0.501f }, Case { 0.0f, 0.0f }, Case { 1.0f, 1.0f }, Case { 50.0f, 1.0f } })
    {
        decay.setParamValue (c.userValue);
        // The parameter holds 50 as given, while getStackKeep() stops at 1. The tolerance grows
        // with the value, to 0.05 at 50.
        EXPECT_NEAR (player.valueOf (SamplePlayer::stackDecayParam), c.userValue, 1e-3f * juce::jmax (1.0f, c.userValue));
        EXPECT_NEAR (player.getStackKeep(), c.keep, 1e-3f) << c.userValue;
    }
}

TEST (SamplePlayer, PlayingNeedsAudioNoTakeAndThePlayingState)
{
    PlayerRig rig;
    auto& p = rig.player;
    struct Case { int state; bool withAudio, recording, playing; };
    for (const auto& c : { Case { 2, true, false, true }, Case { 2, false, false, false }, Case { 2, true, true, false },
                           Case { 0, true, false, false }, Case { 8, true, false, false }, Case { 9, true, false, false } })
    {
        // Each row sets all three inputs, so nothing carries over from the row before. In this
        // table only state 2 can count as playing.
        p.clip->resizeAudio (c.withAudio ? 100 : 0);
        p.playState = c.state;
        p.isRecording = c.recording;
        EXPECT_EQ (p.isPlaying(), c.playing) << c.state << c.withAudio << c.recording;
    }
}

TEST (SamplePlayer, SyncedLengthNeedsAPlayHeadAndResyncsUnderSyncLock)
{
    SamplePlayer bare;
    bare.setSyncedLength (2.0f);
    EXPECT_NEAR (bare.valueOf (SamplePlayer::measureLengthParam), 1.0f, 1e-5f);

    PlayerRig rig;
    rig.loadBarOfSine();
    rig.player.setLooping (true);
    // A length of 0 is ignored and the measure length stays at 1. SyncLock is on in a new player,
    // so the length of 2 that follows also adjusts the tempo.
    rig.player.setSyncedLength (0.0f);
    EXPECT_NEAR (rig.player.valueOf (SamplePlayer::measureLengthParam), 1.0f, 1e-5f);
    rig.player.setSyncedLength (2.0f);
    EXPECT_NEAR (rig.player.valueOf (SamplePlayer::measureLengthParam), 2.0f, 1e-4f);
    // One bar of audio stretched over two bars plays at half speed.
    EXPECT_NEAR (rig.player.valueOf (SamplePlayer::tempoParam), 0.5f, 1e-3f);
}
