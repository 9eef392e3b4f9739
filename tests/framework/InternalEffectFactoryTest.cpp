/*
 * Checks how effects are made from a type number and how a slot of the product's master chain
 * loads one. The factory is first called directly, then reached through a plugin description whose
 * uniqueId carries the type. Loading goes through the message loop, so the tests pump messages
 * before they look at a slot again. The last test measures the loaded gain in the audio output.
 */
#include "ProductHarness.h"
#include "framework/GainProcessor.h"
#include <gtest/gtest.h>

TEST (InternalEffectFactory, UnmadeTypesGiveNull)
{
    // Types without an effect class, and effects still to be built, give nothing.
    for (int type : { 0, 7, 9, 30, 36, 53, -1, 13, 44 })
    {
        std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (type));
        EXPECT_EQ (made, nullptr) << type;
    }
}

TEST (InternalEffectFactory, GainIsMadeRegisteredAndDescribesItsType)
{
    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (43));
    // The cast gives null both for a missing instance and for one of another class, so this one
    // check covers the two.
    ASSERT_NE (dynamic_cast<GainProcessor*> (made.get()), nullptr);
    EXPECT_EQ (made->getPluginDescription().uniqueId, 43);
    EXPECT_EQ (made->getPluginDescription().category, "Native");
    EXPECT_EQ (made->getParameters().size(), made->getNumParams());
    EXPECT_FALSE (made->isInEffectSlot);
    EXPECT_FALSE (made->isProductProcessor);
}

TEST (InternalEffectFactory, MasterChainSlotLoadsTheGainByDescription)
{
    testing_helpers::ProductHarness h (48000.0, 256);
    auto* gain = h.loadEffect (43, 1);
    ASSERT_NE (gain, nullptr);
    EXPECT_TRUE (gain->isInEffectSlot);
    EXPECT_EQ (gain->getSampleRate(), 48000.0);

    // The slot's switches are the effect's own.
    auto& effect = *h.chain().getPluginRef (1)->getEffect();
    EXPECT_TRUE (effect.isNativeEffect());
    effect.mix.setParamValue (40.0f);
    // A change made through the slot's effect must arrive in the processor's own parameter, in
    // percent and not as 0..1.
    EXPECT_EQ (gain->mixParam.getValueObject()->value.load(), 40.0f);

    // The same description again keeps the loaded instance.
    h.chain().getPluginRef (1)->loadPlugin (h.chain().getPluginRef (1)->getDescription(), false);
    // Gives a deferred load time to replace the instance, so that the pointer comparison below
    // would notice it.
    testing_helpers::runMessageLoopFor (50);
    EXPECT_EQ (h.chain().getPlugin (1), gain);

    // A type the factory does not make leaves the slot as it was.
    auto unknown = h.chain().getPluginRef (1)->getDescription();
    // Type 7 is one of those for which the factory returns null in the first test.
    unknown.uniqueId = 7;
    h.chain().getPluginRef (1)->loadPlugin (unknown, false);
    testing_helpers::runMessageLoopFor (50);
    EXPECT_EQ (h.chain().getPlugin (1), gain);
}

TEST (InternalEffectFactory, GainInTheMasterChainIsHeardAtItsLevel)
{
    testing_helpers::ProductHarness h (48000.0, 256);
    auto* gain = h.loadEffect (43, 0);
    ASSERT_NE (gain, nullptr);
    gain->getControlParameter (0)->setParamValue (-6.0f);
    // Half a bar runs first so that fades and ramps are over before the measured block. At -6 dB
    // the factor is 0.501, so an input of 0.5 comes out near 0.2506.
    h.runBars (0.5, [] (int, juce::int64) { return 0.5f; });
    const auto& out = h.processBlock ([] (int, juce::int64) { return 0.5f; });
    EXPECT_NEAR (out.getSample (0, 128), 0.5f * std::pow (10.0f, -6.0f / 20.0f), 1e-4);
    EXPECT_NEAR (out.getSample (1, 255), 0.5f * std::pow (10.0f, -6.0f / 20.0f), 1e-4);
}
