/*
 * Pins down how a new EffectsHost and its slots start out and how they are addressed: by slot
 * index, by control id and by parameter id. Each test builds its own chain, and the checks that do
 * not concern creating a plug-in read their results straight after the call, without running the
 * message loop.
 */
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

TEST (EffectsHost, NewChainHasOneEmptySlotAndChainParameters)
{
    EffectsHost first;
    EffectsHost second;
    // Chain names carry a running number. Other tests in the same process may have used some
    // already, so the two names are compared with each other: if the second ends in 7, the first
    // must end in 6.
    const int n = second.getName().fromLastOccurrenceOf (" ", false, false).getIntValue();
    EXPECT_EQ (first.getName(), "Effect Host " + juce::String (n - 1));
    EXPECT_TRUE (second.getName().startsWith ("Effect Host "));

    EXPECT_EQ (first.getNumSlots(), 1);
    EXPECT_EQ (first.getPlugin (0), nullptr);
    EXPECT_EQ (first.getSlot (0)->hostName, "");
    EXPECT_EQ (first.fxMix.getName (100), "Master FX Mix");
    EXPECT_EQ (first.fxMix.getValueObject()->value.load(), 100.0f);
    EXPECT_EQ (first.fxEnable.getValue(), 1.0f);
    EXPECT_TRUE (first.fxEnable.isBoolean());
    EXPECT_EQ (first.getNumParams(), 0);
}

TEST (EffectsHost, SlotsAreAddedOnDemandWithTheirHandles)
{
    EffectsHost chain;
    // A negative index gives null and must not add a slot.
    EXPECT_EQ (chain.getPluginRef (-1), nullptr);
    EXPECT_EQ (chain.getNumSlots(), 1);

    // Index 5 in a chain of one slot adds the five missing ones, not just the last.
    auto sixth = chain.getPluginRef (5);
    ASSERT_NE (sixth, nullptr);
    EXPECT_EQ (chain.getNumSlots(), 6);
    EXPECT_EQ (sixth, chain.getSlot (5));

    auto third = chain.getSlot (2);
    ASSERT_EQ (third->getNumParams(), 10);
    // The slot number in the id counts from 1 and the parameter number from 0, so slot 2 gives
    // FX3.0 to FX3.9.
    EXPECT_EQ (third->getControlParameter (0)->getParameterID(), "FX3.0");
    EXPECT_EQ (third->getControlParameter (9)->getParameterID(), "FX3.9");

    chain.setName ("Renamed");
    for (int i = 0; i < chain.getNumSlots(); ++i)
        EXPECT_EQ (chain.getSlot (i)->hostName, "Renamed");
}

TEST (EffectsHost, ControlIdsAddressSlotMirrors)
{
    EffectsHost chain;
    chain.addEffect();
    EXPECT_EQ (chain.getControlParameter (2000), chain.getSlot (0)->getEffect()->getControlParameter (0));
    // Ids start at 2000 with 50 per slot, so 2050 is slot 1, parameter 0.
    EXPECT_EQ (chain.getControlParameter (2050), chain.getSlot (1)->getEffect()->getControlParameter (0));
    EXPECT_EQ (chain.getControlParameter (2000)->getName (100), "p0");
    // Slot 0 has ten parameters, 2000 to 2009, so 2010 falls in the gap before slot 1. 1990 lies
    // below the range, and 2200 would be slot 4, which this chain does not have.
    EXPECT_EQ (chain.getControlParameter (2010), nullptr);
    EXPECT_EQ (chain.getControlParameter (1990), nullptr);
    EXPECT_EQ (chain.getControlParameter (2200), nullptr);
    EXPECT_EQ (chain.getControlParameterName (2000), "hmmm");
}

TEST (EffectsHost, LoadEffectStoresTheDescriptionInTheFirstFreeSlot)
{
    EffectsHost chain;
    chain.addEffect();

    auto d = std::make_unique<juce::PluginDescription>();
    d->name = "Delay";
    d->category = "Native";
    d->uniqueId = 4;
    chain.loadEffect (std::move (d));
    EXPECT_EQ (chain.getSlot (0)->getDescription().uniqueId, 4);
    EXPECT_EQ (chain.getSlot (1)->getDescription().uniqueId, 0);

    juce::PluginDescription unnamed;
    unnamed.uniqueId = 8;
    // A description without a name is ignored, so the slot keeps id 0 rather than taking 8.
    chain.getSlot (1)->loadPlugin (unnamed, false);
    EXPECT_EQ (chain.getSlot (1)->getDescription().uniqueId, 0);
}

TEST (EffectsHost, EmptyNativeDescriptionRefreshesOnlyTheNativeEntries)
{
    EffectsHost chain;
    auto& list = chain.sharedData->knownPluginList;

    juce::PluginDescription scanned;
    scanned.name = "Ext";
    scanned.fileOrIdentifier = "/x/Ext.vst3";
    scanned.pluginFormatName = "VST3";
    scanned.uniqueId = 1234;
    list.addType (scanned);
    list.addToBlacklist ("/bad.vst3");
    // Counted with the scanned entry included: an equal count afterwards means the refresh neither
    // dropped that entry nor added the native ones twice.
    const int before = list.getNumTypes();

    juce::PluginDescription empty;
    empty.name = "None";
    empty.category = "Native";
    empty.uniqueId = 0;
    chain.getSlot (0)->loadPlugin (empty, false);

    EXPECT_EQ (list.getNumTypes(), before);
    EXPECT_NE (list.getTypeForFile ("/x/Ext.vst3"), nullptr);
    EXPECT_TRUE (list.getBlacklistedFiles().contains ("/bad.vst3"));

    // Gives a load that might have been posted the time to arrive before the slot is checked.
    testing_helpers::runMessageLoopFor (50);
    EXPECT_EQ (chain.getPlugin (0), nullptr);
}

TEST (EffectsHost, SlotEffectParametersStartAsDocumented)
{
    EffectsHost chain;
    auto* effect = chain.getSlot (0)->getEffect();
    ASSERT_NE (effect, nullptr);
    EXPECT_EQ (effect->enabled.getValue(), 1.0f);
    EXPECT_EQ (effect->mix.getValueObject()->value.load(), 100.0f);
    EXPECT_EQ (effect->live.getValue(), 0.0f);
    EXPECT_EQ (effect->getNumParams(), 10);
    EXPECT_FALSE (effect->isNativeEffect());
    EXPECT_EQ (effect->getIndex(), 0);
    EXPECT_EQ (effect->getParamAsValue (0), nullptr);
}
