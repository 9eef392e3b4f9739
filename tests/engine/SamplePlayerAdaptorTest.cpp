/*
 * Runs a table of cases against the adaptor that turns parameter changes into player actions. Each
 * case gets its own rig, is put in a starting state, has its changes delivered in order straight
 * to the adaptor's callback, and is then judged by the player's flags, clip length, cue points and
 * queued plays. The runner renders no audio between delivery and check, so a cue jump shows as a
 * queued play rather than as sound.
 */
#include "engine/SamplePlayer.h"
#include "engine/SamplePlayerAdaptors.h"
#include "PlayerRig.h"
#include <gtest/gtest.h>

using testing_helpers::PlayerRig;

// Whatever moves a transport or cue parameter reaches the player through the adaptor; each
// case puts a player in a state, delivers one change and checks what the player did.
TEST (SamplePlayerAdaptor, TransportAndCueParametersDriveThePlayer)
{
    using P = SamplePlayer;
    // One change to deliver: the value is written to the parameter at this index and then passed
    // to the callback.
    struct Step
    {
        int index;
        float value;
    };
    // A null setUp is skipped and leaves the rig as constructed, but check is called without a
    // test and must be set.
    struct Case
    {
        const char* name;
        std::function<void (PlayerRig&)> setUp;
        std::vector<Step> steps;
        std::function<void (PlayerRig&)> check;
    };

    const auto loaded = [] (PlayerRig& rig) { rig.loadBarOfSine(); };
    // Builds a setUp for a clip of sixty seconds plus extra samples, so 0 and 1 sit on either side
    // of the one-minute limit. Tempo starts at 2 as a marker: a resync shows as its return to 1.
    // The returned lambda outlives this call, so extra is captured by value.
    const auto longClip = [] (int extra) {
        return [extra] (PlayerRig& rig) {
            rig.player.clip->resizeAudio (60 * (int) PlayerRig::rate + extra);
            rig.player.param (P::tempoParam).setParamValue (2.0f);
        };
    };

    // The + 2 offsets pick the third cue, playPoints[2], for both pressing and clearing. A cleared
    // cue holds -1, so clearing must come before the press that teaches it a position.
    const std::vector<Case> cases {
        { "Record on an empty player starts a take", nullptr, { { P::recordParam, 1.0f } }, [] (PlayerRig& rig) { EXPECT_TRUE (rig.player.isRecording.load()); } },
        { "Record's release on an empty player does nothing", nullptr, { { P::recordParam, 0.0f } }, [] (PlayerRig& rig) { EXPECT_FALSE (rig.player.isRecording.load()); EXPECT_EQ (rig.player.getClipLength(), 0); } },
        { "Record on a loaded clip stacks, and its release stops stacking", loaded, { { P::recordParam, 1.0f } }, [] (PlayerRig& rig) {
             EXPECT_TRUE (rig.player.isStacking.load());
             EXPECT_EQ (rig.player.param (P::stackParam).getValue(), 1.0f);
             // The release is delivered here, not as a second step, so stacking can be seen on
             // before it is seen off.
             rig.player.getAdaptor()->parameterValueChanged (P::recordParam, 0.0f);
             EXPECT_FALSE (rig.player.isStacking.load());
         } },
        { "Record during a take asks for its end", [] (PlayerRig& rig) { rig.player.setLooping (true); rig.player.recordNewClip(); }, { { P::recordParam, 0.0f } }, [] (PlayerRig& rig) { EXPECT_TRUE (rig.player.finishRequested.load()); } },
        { "Stack follows its value", loaded, { { P::stackParam, 1.0f } }, [] (PlayerRig& rig) { EXPECT_TRUE (rig.player.isStacking.load()); } },
        { "Clear at 0 does nothing", loaded, { { P::clearParam, 0.0f } }, [] (PlayerRig& rig) { EXPECT_EQ (rig.player.getClipLength(), PlayerRig::bar); } },
        { "Clear above 0 empties the player and lets go of Clear", loaded, { { P::clearParam, 1.0f } }, [] (PlayerRig& rig) {
             EXPECT_EQ (rig.player.getClipLength(), 0);
             // The step left this parameter at 1, so reading 0 shows that handling the change
             // reset it.
             EXPECT_EQ (rig.player.param (P::clearParam).getValue(), 0.0f);
         } },
        { "A set cue jumps at once", loaded, { { P::firstCueParam + 2, 1.0f } }, [] (PlayerRig& rig) { EXPECT_EQ (rig.player.getNumQueuedPlays(), 1); } },
        { "A cue in mid-travel or released does nothing", loaded, { { P::firstCueParam + 2, 0.5f }, { P::firstCueParam + 2, 0.0f } }, [] (PlayerRig& rig) { EXPECT_EQ (rig.player.getNumQueuedPlays(), 0); } },
        { "A cleared cue learns the play position on its next press", [] (PlayerRig& rig) { rig.loadBarOfSine(); rig.player.playPosition = 24000.0f; }, { { P::firstClearCueParam + 2, 1.0f }, { P::firstCueParam + 2, 1.0f } }, [] (PlayerRig& rig) {
              // Cue points are fractions of the clip: 24000 of the bar's 96000 samples is 0.25.
              EXPECT_FLOAT_EQ (rig.player.playPoints[2].load(), 0.25f);
              // The press that learns a position must not also jump to it.
              EXPECT_EQ (rig.player.getNumQueuedPlays(), 0); } },
        { "A cue press without a clip changes no cue", nullptr, { { P::firstClearCueParam + 2, 1.0f }, { P::firstCueParam + 2, 1.0f } }, [] (PlayerRig& rig) { EXPECT_EQ (rig.player.playPoints[2].load(), -1.0f); } },
        { "Sync Lock on a long track of exactly a minute does nothing", longClip (0), { { P::syncLockParam, 1.0f } }, [] (PlayerRig& rig) { EXPECT_FLOAT_EQ (rig.player.valueOf (P::tempoParam), 2.0f); } },
        { "Sync Lock on a track one sample over a minute resyncs", longClip (1), { { P::syncLockParam, 1.0f } }, [] (PlayerRig& rig) { EXPECT_FLOAT_EQ (rig.player.valueOf (P::tempoParam), 1.0f); } },
        { "Measure Length Base without a clip does nothing", nullptr, { { P::measureLengthParam, 0.5f } }, [] (PlayerRig& rig) { EXPECT_EQ (rig.player.valueOf (P::resyncParam), 0.0f) << "no synced length, no resync"; } },
        { "Measure Length Base on a loaded clip sets the synced length", loaded, { { P::measureLengthParam, 0.5f } }, [] (PlayerRig& rig) { EXPECT_EQ (rig.player.valueOf (P::resyncParam), 1.0f); } },
        { "Launch and Play cause nothing here", loaded, { { P::launchParam, 1.0f }, { P::playParam, 1.0f } }, [] (PlayerRig& rig) { EXPECT_EQ (rig.player.getNumQueuedPlays(), 0); EXPECT_FALSE (rig.player.armed.load()); } },
    };

    for (const auto& c : cases)
    {
        // All cases share one test, so the name tells which one failed.
        SCOPED_TRACE (c.name);
        PlayerRig rig;
        if (c.setUp)
            c.setUp (rig);
        for (const auto& step : c.steps)
        {
            // The adaptor reads some parameters' own values: they hold what was delivered.
            rig.player.param (step.index).updateValue (step.value, false, 0.0);
            // Calling the callback directly means no message loop has to run before the check.
            rig.player.getAdaptor()->parameterValueChanged (step.index, step.value);
        }
        c.check (rig);
    }
}
