/*
 * Runs modulators block by block and checks what they put out, what they save and which history
 * they offer for display. The plain modulator is the neutral case: its output stays at zero and
 * its scene stays empty. Outputs are pushed into a queue that getLatestData drains into a window
 * of 70 values. The knob-driven modulator turns a percentage into its output, and saving then
 * loading a scene must give a fresh instance the same output.
 */
#include <gtest/gtest.h>

#include "ModulatorTestHelpers.h"
#include "parameters/MetaAutomator.h"

using namespace modulator_testing;

TEST (AutoMod, PlainModulatorOutputsNothingAndStoresNothing)
{
    SharedTransport transport;
    AutoMod::Ptr mod = new AutoMod();

    EXPECT_FLOAT_EQ (runBlock (*mod, 0.8f), 0.0f);
    EXPECT_TRUE (mod->active.load());
    EXPECT_EQ (mod->modType.load(), AutoMod::plainMod);

    // A new modulator is bipolar and free-running.
    EXPECT_TRUE (mod->isBipolar());
    EXPECT_FALSE (mod->isSynced());

    juce::ValueTree scene ("mod0");
    mod->saveScene (scene);
    EXPECT_EQ (scene.getNumProperties(), 0);
    EXPECT_EQ (scene.getNumChildren(), 0);
}

TEST (AutoMod, SuccessiveModulatorsStepRoundTheColourWheel)
{
    SharedTransport transport;
    juce::ReferenceCountedArray<AutoMod> mods;
    // Eleven modulators span ten hue steps of 0.1, so the last has gone once round the wheel and
    // meets the first again.
    for (int i = 0; i < 11; ++i)
        mods.add (new AutoMod());

    // The fmod wraps a hue near the top: 0.95 + 0.1 becomes 0.05. The tolerance is needed because
    // a juce::Colour keeps 8-bit channels, so a hue read back is approximate.
    EXPECT_NEAR (mods[1]->colour.getHue(), std::fmod (mods[0]->colour.getHue() + 0.1f, 1.0f), 0.01f);
    EXPECT_NEAR (mods[10]->colour.getHue(), mods[0]->colour.getHue(), 0.01f);
    EXPECT_EQ (mods[0]->colour.getAlpha(), 255);
}

TEST (AutoMod, LatestDataKeepsTheLast70OutputsOldestFirst)
{
    SharedTransport transport;
    AutoMod::Ptr mod = new AutoMod();

    for (int i = 1; i <= 2; ++i)
    {
        mod->output = (float) i;
        mod->pushOutput();
    }
    auto latest = mod->getLatestData();
    ASSERT_EQ (latest.size(), 70);
    EXPECT_FLOAT_EQ (latest.getLast(), 0.0f) << "fewer than 3 waiting: unchanged";

    mod->output = 3.0f;
    mod->pushOutput();
    latest = mod->getLatestData();
    // Values 1, 2 and 3 now fill the last three places, 67 to 69, so the two held back earlier
    // were not lost.
    EXPECT_FLOAT_EQ (latest[67], 1.0f);
    EXPECT_FLOAT_EQ (latest[69], 3.0f);

    // The 90 pushes carry 100 to 189; a window of 70 keeps 120 to 189.
    for (int i = 0; i < 90; ++i)
    {
        mod->output = 100.0f + (float) i;
        mod->pushOutput();
    }
    latest = mod->getLatestData();
    EXPECT_FLOAT_EQ (latest.getFirst(), 120.0f);
    EXPECT_FLOAT_EQ (latest.getLast(), 189.0f);
}

TEST (MetaAutomator, KnobIsTheOutputAndComesBackWithItsScene)
{
    SharedTransport transport;
    juce::ReferenceCountedObjectPtr<MetaAutomator> meta = new MetaAutomator();
    EXPECT_EQ (meta->modType.load(), AutoMod::metaMod);

    const std::pair<float, float> cases[] = { { -100.0f, -1.0f }, { 50.0f, 0.5f }, { 0.0f, 0.0f } };
    for (auto [percent, expected] : cases)
    {
        meta->meta.setParamValue (percent);
        EXPECT_NEAR (runBlock (*meta), expected, 1.0e-5f) << percent;
    }

    meta->meta.setParamValue (-40.0f);
    juce::ValueTree scene ("mod0");
    meta->saveScene (scene);

    juce::ReferenceCountedObjectPtr<MetaAutomator> restored = new MetaAutomator();
    restored->loadScene (scene);
    EXPECT_NEAR (runBlock (*restored), -0.4f, 1.0e-5f);
}
