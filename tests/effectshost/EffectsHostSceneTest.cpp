/*
 * Checks that the slots of a chain survive being written to and read from a juce::ValueTree scene.
 * saveScene() puts one chain node with a child per slot into the parent it is given, and
 * loadScene() reads it back. Plug-ins are made and removed by way of the message thread, so after
 * a load the tests run the message loop until the slot shows the expected result. A stub with a
 * fixed state shows exactly what is written or received, while the gain effect from the chain's
 * own plug-in list is used where a slot must be rebuilt from its stored name.
 */
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "framework/GainProcessor.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

using testing_helpers::runMessageLoopUntil;

namespace
{
/** A hosted plug-in with a fixed state that records the state it is given. */
class StatefulEffect : public testing_helpers::StubProcessor<juce::AudioPluginInstance>
{
public:
    StatefulEffect()
        : StubProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true).withOutput ("Out", juce::AudioChannelSet::stereo(), true))
    {
    }
    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = "Stateful";
        d.pluginFormatName = "test";
        d.uniqueId = 998;
    }
    const juce::String getName() const override { return "Stateful"; }
    using juce::AudioPluginInstance::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    void getStateInformation (juce::MemoryBlock& d) override
    {
        // Saved as the hex text "00 1f a0". The first two bytes show that small values keep their
        // leading zero.
        const unsigned char bytes[] = { 0, 31, 160 };
        d.replaceAll (bytes, sizeof (bytes));
    }
    // Only the size is noted; an empty list means that no state was ever handed over.
    void setStateInformation (const void*, int size) override { receivedStates.push_back (size); }

    std::vector<int> receivedStates;
};

juce::PluginDescription gainDescription (EffectsHost& chain)
{
    // Both the id and the category must match, since an id alone could also belong to a plug-in of
    // another category.
    for (const auto& d : chain.sharedData->knownPluginList.getTypes())
        if (d.uniqueId == GainProcessor::gainType && d.category == "Native")
            return d;
    // ADD_FAILURE records the failure and carries on, which a function with a return value needs;
    // the ASSERT macros can only be used where the function returns void.
    ADD_FAILURE() << "no gain effect in the list";
    return {};
}

// Gives null for an empty slot and also for a slot holding some other plug-in, so a wait can
// simply poll it.
GainProcessor* hostedGain (EffectsHost& chain, int slot) { return dynamic_cast<GainProcessor*> (chain.getPlugin (slot)); }

/** Loads the gain effect into a slot and waits for the message thread to make it. */
GainProcessor* loadGain (EffectsHost& chain, int slot)
{
    chain.getPluginRef (slot)->loadPlugin (gainDescription (chain), false);
    EXPECT_TRUE (runMessageLoopUntil ([&] { return hostedGain (chain, slot) != nullptr; }));
    // Still null if the wait ran out, because the expectation above does not stop the test. The
    // caller has to check.
    return hostedGain (chain, slot);
}

float gainDb (GainProcessor& g) { return g.getControlParameter (0)->getValueObject()->value.load(); }
}   // namespace

TEST (EffectsHostScene, WritesOneNodePerSlotWithTheHostedPluginAndItsState)
{
    EffectsHost chain;
    chain.addEffect();
    auto* stateful = new StatefulEffect();
    // The slot takes ownership; the raw pointer stays usable only as long as the plug-in is
    // hosted.
    chain.getSlot (0)->getEffect()->installPlugin (std::unique_ptr<juce::AudioPluginInstance> (stateful));

    juce::ValueTree parent ("samplePlayer");
    parent.appendChild (juce::ValueTree ("Attack"), nullptr);
    chain.saveScene (parent);
    parent.appendChild (juce::ValueTree ("Decay"), nullptr);
    // The first save leaves Attack, effectsChain. With Decay added, the second save must replace
    // the old chain node and put the new one at the end: Attack, Decay, effectsChain, so three
    // children with the chain at index 2.
    chain.saveScene (parent);

    ASSERT_EQ (parent.getNumChildren(), 3);
    const auto ec = parent.getChild (2);
    ASSERT_EQ (ec.getType().toString(), "effectsChain") << "one chain node, rebuilt last";
    EXPECT_EQ ((int) ec["numOfEffects"], 2);
    ASSERT_EQ (ec.getNumChildren(), 2);

    const auto e0 = ec.getChild (0);
    EXPECT_EQ (e0.getType().toString(), "effect0");
    ASSERT_EQ (e0.getNumChildren(), 3);
    EXPECT_EQ (e0.getChild (0).getType().toString(), "enabled");
    EXPECT_EQ (e0.getChild (1).getType().toString(), "Mix");
    EXPECT_EQ (e0.getChild (2).getType().toString(), "Live");
    EXPECT_EQ (e0["pluginName"].toString(), stateful->getPluginDescription().createIdentifierString());
    EXPECT_EQ (e0["state"].toString(), "00 1f a0");

    const auto e1 = ec.getChild (1);
    EXPECT_EQ (e1.getType().toString(), "effect1");
    // A slot without a plug-in still gets its node, so positions stay aligned with slot numbers,
    // but the node is bare.
    EXPECT_EQ (e1.getNumChildren() + e1.getNumProperties(), 0);
}

TEST (EffectsHostScene, SlotCountsAreClampedAndSlotsAreNeverRemoved)
{
    // Every slot ends empty: the scenes name no plug-in, and slots beyond their count hold none.
    struct Case { juce::var stored; int slotsBefore; int slotsAfter; };
    // The result is the larger of the slots already there and the stored count, which is cut to
    // 12. So 3 leaves five slots at 5, -4 leaves two at 2, and 40 raises one to 12. The void case
    // leaves the property out altogether.
    for (const auto& c : { Case { 3, 5, 5 }, Case { 0, 1, 1 }, Case { -4, 2, 2 }, Case { 40, 1, 12 }, Case { {}, 2, 2 } })
    {
        EffectsHost chain;
        // Asking for the last index makes the chain grow to slotsBefore slots.
        chain.getPluginRef (c.slotsBefore - 1);
        // Each slot is filled first, as otherwise finding them empty after the load would show
        // nothing.
        for (int k = 0; k < c.slotsBefore; ++k)
            chain.getSlot (k)->getEffect()->installPlugin (std::make_unique<StatefulEffect>());

        juce::ValueTree parent ("samplePlayer");
        juce::ValueTree ec ("effectsChain");
        if (! c.stored.isVoid())
            ec.setProperty ("numOfEffects", c.stored, nullptr);
        parent.appendChild (ec, nullptr);

        chain.loadScene (parent);
        EXPECT_EQ (chain.getNumSlots(), c.slotsAfter) << c.stored.toString();
        // The slots may be emptied only once messages are handled, so all of them are polled until
        // none holds a plug-in.
        EXPECT_TRUE (runMessageLoopUntil ([&] {
            for (int k = 0; k < chain.getNumSlots(); ++k)
                if (chain.getPlugin (k) != nullptr)
                    return false;
            return true;
        })) << c.stored.toString();
    }
}

TEST (EffectsHostScene, AKnownPluginComesBackWithItsStateOnceTheMessageThreadMadeIt)
{
    EffectsHost source;
    auto* gain = loadGain (source, 0);
    ASSERT_NE (gain, nullptr);
    // Gain and slot mix are both moved off their starting values, so finding -6 and 40 in the
    // second chain can only come from the scene.
    gain->getControlParameter (0)->setParamValue (-6.0f);
    source.getSlot (0)->getEffect()->mix.setParamValue (40.0f);
    juce::ValueTree saved ("samplePlayer");
    source.saveScene (saved);

    EffectsHost restored;
    restored.loadScene (saved);
    // Waiting for the plug-in alone is not enough: it can be there before its state has been
    // applied, and the gain would then be read too early.
    ASSERT_TRUE (runMessageLoopUntil ([&] {
        auto* g = hostedGain (restored, 0);
        return g != nullptr && g->getNumStatesApplied() > 0;
    }));
    EXPECT_NEAR (gainDb (*hostedGain (restored, 0)), -6.0f, 1.0e-3f);
    EXPECT_NEAR (restored.getSlot (0)->getEffect()->mix.getValueObject()->value.load(), 40.0f, 1.0e-3f);

    // Loaded again while the same plug-in is there: the state is applied at once.
    hostedGain (restored, 0)->getControlParameter (0)->setParamValue (3.0f);
    // Taken before the second load, so that a higher count proves the state was applied again. The
    // gain was moved to 3 for the same reason: going back to -6 becomes visible.
    const int appliedBefore = hostedGain (restored, 0)->getNumStatesApplied();
    restored.loadScene (saved);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return hostedGain (restored, 0)->getNumStatesApplied() > appliedBefore; }));
    EXPECT_NEAR (gainDb (*hostedGain (restored, 0)), -6.0f, 1.0e-3f);
}

TEST (EffectsHostScene, AnUnknownPluginEmptiesItsSlotAndItsNodeIsSavedAgain)
{
    EffectsHost chain;
    auto* stateful = new StatefulEffect();
    chain.getSlot (0)->getEffect()->installPlugin (std::unique_ptr<juce::AudioPluginInstance> (stateful));

    juce::ValueTree parent ("samplePlayer");
    auto ec = parent.getOrCreateChildWithName ("effectsChain", nullptr);
    ec.setProperty ("numOfEffects", 1, nullptr);
    auto e0 = ec.getOrCreateChildWithName ("effect0", nullptr);
    // An identifier that matches nothing in the plug-in list, so the slot cannot be filled from
    // it.
    e0.setProperty ("pluginName", "VST3-Elsewhere-1234abcd-5678", nullptr);
    e0.setProperty ("state", "de ad be ef", nullptr);

    chain.loadScene (parent);
    // Has to be checked before the message loop runs: emptying the slot ends the stub's life, and
    // the pointer must not be used after that.
    EXPECT_TRUE (stateful->receivedStates.empty()) << "another plug-in's state went to the loaded one";
    ASSERT_TRUE (runMessageLoopUntil ([&] { return chain.getPlugin (0) == nullptr; }));

    juce::ValueTree again ("samplePlayer");
    // The slot is empty now, yet the name and state it could not use must be written out
    // unchanged, so that saving a scene does not lose a plug-in that is merely absent here.
    chain.saveScene (again);
    const auto kept = again.getChildWithName ("effectsChain").getChildWithName ("effect0");
    EXPECT_EQ (kept["pluginName"].toString(), "VST3-Elsewhere-1234abcd-5678");
    EXPECT_EQ (kept["state"].toString(), "de ad be ef");

    // A later scene with an empty slot there drops it.
    juce::ValueTree empty ("samplePlayer");
    // This scene has no chain node at all, which counts as an empty slot and ends the keeping of
    // the old name and state.
    chain.loadScene (empty);
    juce::ValueTree third ("samplePlayer");
    chain.saveScene (third);
    EXPECT_EQ (third.getChildWithName ("effectsChain").getChildWithName ("effect0").getNumProperties(), 0);
}
