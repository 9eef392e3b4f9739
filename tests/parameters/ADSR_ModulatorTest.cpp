/*
 * Runs the envelope as a modulator: runBlock() feeds it an input level, a shared transport
 * supplies tempo and play state, and its parameters supply lengths and levels. Parameter values
 * reach the working fields by three routes, each with its own test: an explicit
 * refreshAllParams(), loading a scene, and listeners served by the message loop. The transport is
 * created before the envelope in every test, and so outlives it.
 */
#include <gtest/gtest.h>

#include "ModulatorTestHelpers.h"
#include "parameters/ADSR_Generator.h"

using namespace modulator_testing;

namespace
{
using Ptr = juce::ReferenceCountedObjectPtr<ADSR_Generator>;
}

TEST (ADSR_Modulator, InputLevelDrivesTheEnvelope)
{
    SharedTransport transport;
    Ptr env = new ADSR_Generator();
    EXPECT_EQ (env->modType.load(), AutoMod::adsrMod);
    env->attackMs = 10.0f;
    env->decayMs = 10.0f;
    env->releaseMs = 10.0f;
    env->sustainLevel = 0.5f;

    EXPECT_FLOAT_EQ (runBlock (*env, 0.2f), 0.0f);
    EXPECT_FLOAT_EQ (env->inputLevel.load(), 0.2f);

    EXPECT_GT (runBlock (*env, 0.9f), 0.0f);
    EXPECT_EQ (env->phase.load(), ADSR_Generator::attack);
    // Ten blocks outlast the 20 ms of attack and decay together, so the output has settled on the
    // sustain level.
    for (int i = 0; i < 10; ++i)
        runBlock (*env, 0.9f);
    EXPECT_FLOAT_EQ (env->output.load(), 0.5f);

    for (int i = 0; i < 10; ++i)
        runBlock (*env, 0.0f);
    EXPECT_EQ (env->phase.load(), ADSR_Generator::idle);
    EXPECT_FLOAT_EQ (env->output.load(), 0.0f);
}

TEST (ADSR_Modulator, StandsStillWhileTheSyncedTransportIsStopped)
{
    SharedTransport transport;
    Ptr env = new ADSR_Generator();
    env->sync.setValue (1.0f);
    transport.host.playing = false;
    transport.sync();

    EXPECT_FLOAT_EQ (runBlock (*env, 0.9f), 0.0f);
    EXPECT_EQ (env->phase.load(), ADSR_Generator::idle);
    // An input that was taken in would have been recorded as 0.9, so 0 shows that the block was
    // skipped as a whole.
    EXPECT_FLOAT_EQ (env->inputLevel.load(), 0.0f);

    transport.host.playing = true;
    transport.sync();
    runBlock (*env, 0.9f);
    EXPECT_EQ (env->phase.load(), ADSR_Generator::attack);
}

TEST (ADSR_Modulator, ParametersGiveLengthsInMsAndMeasures)
{
    SharedTransport transport;
    Ptr env = new ADSR_Generator();
    EXPECT_NEAR (env->attackMs.load(), 108.5f, 1.0f);
    EXPECT_NEAR (env->decayMs.load(), 90.5f, 1.0f);
    EXPECT_FLOAT_EQ (env->releaseMs.load(), 500.0f);
    EXPECT_NEAR (env->sustainLevel.load(), 0.2512f, 1.0e-3f); // -12 dB

    env->releaseParam.setParamValue (250.0f);
    // The unit is switched before the value is set, so 1.0 is taken as one bar: 4 * 60000 / 120 =
    // 2000 ms.
    env->attackParam.setQProps (beatQuantized, juce::NormalisableRange<float> (0.0625f, 8.0f), 0);
    env->attackParam.getValueObject()->setBeatQuant (BeatQuantizations::straight);
    env->attackParam.setParamValue (1.0f);
    env->sustainParam.setParamValue (-80.0f);
    // This test runs no message loop, so the new values are taken over by this direct call and not
    // by listeners.
    env->refreshAllParams();

    EXPECT_FLOAT_EQ (env->attackMs.load(), 2000.0f) << "one bar at 120 bpm in 4/4";
    EXPECT_FLOAT_EQ (env->releaseMs.load(), 250.0f);
    EXPECT_NEAR (env->sustainLevel.load(), 0.0001f, 1.0e-8f);
}

TEST (ADSR_Modulator, SceneRoundTrips)
{
    SharedTransport transport;
    Ptr source = new ADSR_Generator();
    source->attackParam.setParamValue (20.0f);
    source->decayParam.setParamValue (300.0f);
    source->sustainParam.setParamValue (-6.0f);
    source->releaseParam.setParamValue (1200.0f);
    source->attackSlopeParam.setParamValue (50.0f);
    source->decaySlopeParam.setParamValue (-25.0f);
    source->releaseSlopeParam.setParamValue (75.0f);
    source->sync.setValue (1.0f);
    // Set as a plain field and not through a parameter, so the scene has to carry it separately.
    source->triggerLevel = 0.125f;

    juce::ValueTree scene ("mod0");
    source->saveScene (scene);

    Ptr loaded = new ADSR_Generator();
    loaded->loadScene (scene);
    // The first pair is spelled out because it gives the list its element type; the bare braces
    // after it take that type.
    for (auto [a, b] : { std::pair { &source->attackParam, &loaded->attackParam }, { &source->decayParam, &loaded->decayParam },
                         { &source->sustainParam, &loaded->sustainParam }, { &source->releaseParam, &loaded->releaseParam },
                         { &source->attackSlopeParam, &loaded->attackSlopeParam },
                         { &source->decaySlopeParam, &loaded->decaySlopeParam },
                         { &source->releaseSlopeParam, &loaded->releaseSlopeParam }, { &source->sync, &loaded->sync } })
        EXPECT_NEAR (AutoMod::valueOf (*b), AutoMod::valueOf (*a), 1.0e-3f) << a->name;
    EXPECT_FLOAT_EQ (loaded->triggerLevel.load(), 0.125f);
    // No refresh is called here: loadScene() itself has to bring the derived lengths and levels up
    // to date.
    EXPECT_NEAR (loaded->attackMs.load(), 20.0f, 1.0e-3f);
    EXPECT_NEAR (loaded->sustainLevel.load(), 0.501f, 1.0e-3f);
}

TEST (ADSR_Modulator, ParameterChangesReachTheEnvelopeAndItsViews)
{
    SharedTransport transport;
    Ptr env = new ADSR_Generator();
    ASSERT_TRUE (testing_helpers::runPostedMessages()); // the listeners are registered on the message thread

    struct Listener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    } view;
    env->addChangeListener (&view);

    // 42 is far from the default of about 90.5, so the wait cannot end early on the old value.
    env->decayParam.setParamValue (42.0f);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return std::abs (env->decayMs.load() - 42.0f) < 1.0e-3f && view.calls > 0; }));
    // view is destroyed before env, which must not keep a pointer to it.
    env->removeChangeListener (&view);
}
