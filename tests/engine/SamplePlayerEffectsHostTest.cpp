/*
 * Checks the effects chain that a SamplePlayer owns from the side of its controls: the panels it
 * lists, the parameter a numeric id leads to, and the copies it keeps of the player's parameters.
 * Each test builds a player, takes the chain from it through chainOf and compares what the chain
 * returns with the player's own objects. Both sides share their parameter values, so a write on
 * one is read back on the other.
 */
#include "engine/SamplePlayer.h"
#include "engine/SamplePlayerEffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

namespace
{
SamplePlayerEffectsHost& chainOf (SamplePlayer& player)
{
    auto* chain = dynamic_cast<SamplePlayerEffectsHost*> (player.getEffectsHost());
    EXPECT_NE (chain, nullptr);
    return *chain;
}
}   // namespace

TEST (SamplePlayerEffectsHost, OffersThePlayersEightPanelsWhateverTheChainHolds)
{
    SamplePlayer player;
    auto& chain = chainOf (player);
    const juce::StringArray expected { "Mixing", "Transport", "Tempo & Key", "Cues", "Loop Roll", "Effects Rack", "Automation", "ADSR" };
    EXPECT_EQ (chain.getListOfControls(), expected);

    chain.getPluginRef (4);
    EXPECT_EQ (chain.getListOfControls(), expected);
    // Panel ids run from 0 to 7, so these are the nearest ones outside. The unique_ptr takes
    // ownership, so a component made by mistake is still deleted.
    for (int id : { -1, 8 })
        EXPECT_EQ (std::unique_ptr<juce::Component> (chain.createCustomControl (id)), nullptr) << id;
}

TEST (SamplePlayerEffectsHost, ControlIdsReachTheOutputStripAndTheSlots)
{
    SamplePlayer player;
    auto& chain = chainOf (player);
    chain.addEffect();
    auto* volume = &player.outNode.volume;
    auto* pan = &player.outNode.pan;
    auto* slot0 = chain.getSlot (0)->getEffect();
    auto* slot1 = chain.getSlot (1)->getEffect();

    struct Case { int id; MidiParam* param; const char* name; };
    // Slot ids start at 2000 and take 50 per slot: 2051 is 2000 + 1 * 50 + 1, parameter 1 of slot
    // 1, while 2100 would open slot 2 and gives null. A null name skips the name check.
    for (const auto& c : { Case { 1101, volume, "Volume" }, Case { 1102, pan, "Pan" }, Case { 1100, volume, "none" }, Case { 1000, volume, "none" },
                           Case { 1103, volume, "none" }, Case { 1199, volume, "none" }, Case { 1200, nullptr, "none" }, Case { 1999, nullptr, "none" },
                           Case { 2000, slot0->getControlParameter (0), "hmmm" }, Case { 2049, slot0->getControlParameter (49), "hmmm" },
                           Case { 2051, slot1->getControlParameter (1), "hmmm" }, Case { 2100, nullptr, "hmmm" }, Case { 3000, nullptr, nullptr } })
    {
        EXPECT_EQ (chain.getControlParameter (c.id), c.param) << c.id;
        if (c.name != nullptr)
        {
            EXPECT_EQ (chain.getControlParameterName (c.id), c.name) << c.id;
        }
    }
    EXPECT_EQ (chain.getControlParameter (500), volume);

    // Through either of the chain's faces the mapping is the same; positions reach the copies.
    ObjectWithParamArray& array = chain;
    EXPECT_EQ (array.getControlParameter (5), volume);
    EXPECT_NE (array.getMidiParam (5), volume);
}

TEST (SamplePlayerEffectsHost, EveryPlayerParameterHasALinkedCopyNamedByItsId)
{
    SamplePlayer player;
    auto& chain = chainOf (player);
    ASSERT_EQ (chain.getNumParams(), player.getNumParams());

    for (int i = 0; i < player.getNumParams(); ++i)
    {
        auto* original = player.getControlParameter (i);
        auto* copy = chain.getMidiParam (i);
        EXPECT_EQ (copy->id, original->id) << i;
        // Sharing one value object, not merely holding equal numbers, is what links the two
        // parameters.
        EXPECT_EQ (chain.getParamAsValue (i), original->getValueObject()) << i;
    }

    // A change on either side is the other's.
    auto& tempo = player.param (SamplePlayer::tempoParam);
    tempo.setParamValue (2.0f);
    EXPECT_FLOAT_EQ (chain.getMidiParam (SamplePlayer::tempoParam)->getValueObject()->value.load(), 2.0f);
    chain.getMidiParam (SamplePlayer::speedParam)->setParamValue (-5.0f);
    EXPECT_FLOAT_EQ (player.valueOf (SamplePlayer::speedParam), -5.0f);
}

TEST (SamplePlayerEffectsHost, FocusFocusesThePlayersChainAndPlayersGoBeforeTheirCopies)
{
    auto player = std::make_unique<SamplePlayer>();
    SamplePlayer other;
    // Focus starts on another player, so the chain's call has to move it for both checks to pass.
    other.focus();
    chainOf (*player).focus();
    EXPECT_TRUE (player->isFocused());
    EXPECT_FALSE (other.isFocused());
    player.reset();   // the copies outlive nothing they share a value with
}
