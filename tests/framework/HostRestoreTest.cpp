#include "ProductHarness.h"
#include "StateTestHelpers.h"
#include <gtest/gtest.h>

// A host restores a project by handing its chunk to a fresh instance, then reads the
// parameters and may save again at once, long before the load-save worker has applied it.

using testing_helpers::ProductHarness;

namespace
{
/** What the host reads back of a parameter it set before the save. */
enum class Comes
{
    asSaved,    // a setting, or a value the product moves by itself: as it was saved
    released    // a command: at rest, never pressed by a restore
};

struct HostParameterCase
{
    const char* shownName;
    float set;          // the normalised value the host sets before the save
    Comes comes;
    bool syncLockOff;   // "Sync Lock" off first: under it the product resyncs speed and pitch
};

const HostParameterCase hostParameters[] = {
    { "Rec New Loop", 1.0f, Comes::released, false },
    { "Stack New Loop", 1.0f, Comes::released, false },
    { "Add New Loop", 1.0f, Comes::released, false },
    { "Rec Current Loop", 1.0f, Comes::released, false },
    { "Play Current Loop", 1.0f, Comes::released, false },
    { "Stop Current Loop", 1.0f, Comes::released, false },
    { "Stack Current Loop", 1.0f, Comes::released, false },
    { "Clear Current Loop", 1.0f, Comes::released, false },
    { "Speed", 0.8f, Comes::asSaved, true },
    { "Tempo", 0.7f, Comes::asSaved, false },   // driven by "Sync Lock" once a clip is loaded
    { "Pitch", 0.3f, Comes::asSaved, true },
    { "Resync", 0.0f, Comes::asSaved, true },   // the product's own mark of a resync, on from the start
    { "Sync Lock", 0.0f, Comes::asSaved, false },
    { "Sync to DAW", 0.0f, Comes::asSaved, false },
    { "Stack Decay", 0.3f, Comes::asSaved, false },
    { "Thru", 0.8f, Comes::asSaved, false },
    { "Loops", 0.4f, Comes::asSaved, false },
    { "Next Loop", 1.0f, Comes::released, false },
    { "Previous Loop", 1.0f, Comes::released, false },
};

juce::AudioProcessorParameter* hostParameter (InternalPlugin& product, const juce::String& shownName)
{
    for (auto* p : product.getParameters())
        if (p->getName (100) == shownName)
            return p;
    return nullptr;
}

/** Lets a host's threads run a while: blocks, posted messages and deferred notifications. */
void settle (ProductHarness& h)
{
    h.processBlocks (2);
    testing_helpers::runPostedMessages();
    testing_helpers::runDeferredWork();
    h.processBlocks (2);
}

/** Processes blocks and pumps messages, as a host's threads do, until the worker has applied
    `count` states and is idle. */
bool runUntilApplied (ProductHarness& h, int count)
{
    return testing_helpers::runMessageLoopUntil ([&] {
        h.processBlock();
        return h.get().getNumStatesApplied() >= count && ! h.get().isLoading();
    }, 10000);
}

/** Equal, numbers within float precision: a value that goes through a skewed 0..1 mapping and
    back may come back in its last bits (the loop's "Slice Length" does, once, by 2e-9). */
bool sameValue (const juce::var& a, const juce::var& b)
{
    if (a.isDouble() && b.isDouble())
        return std::abs ((double) a - (double) b) <= 1.0e-6 * juce::jmax (1.0, std::abs ((double) a));
    return a == b;
}

/** The paths at which two trees differ (numbers within float precision count as equal). */
void collectDifferences (const juce::ValueTree& a, const juce::ValueTree& b, const juce::String& path, juce::StringArray& out)
{
    if (a.getType() != b.getType())
    {
        out.add (path + ": type " + a.getType().toString() + " / " + b.getType().toString());
        return;
    }
    for (int i = 0; i < juce::jmax (a.getNumProperties(), b.getNumProperties()); ++i)
        for (const auto& name : { a.getPropertyName (i), b.getPropertyName (i) })
            if (name.isValid() && ! sameValue (a[name], b[name]))
                out.addIfNotAlreadyThere (path + "@" + name.toString() + ": " + a[name].toString() + " / " + b[name].toString());
    if (a.getNumChildren() != b.getNumChildren())
        out.add (path + ": " + juce::String (a.getNumChildren()) + " / " + juce::String (b.getNumChildren()) + " children");
    for (int i = 0; i < juce::jmin (a.getNumChildren(), b.getNumChildren()); ++i)
        collectDifferences (a.getChild (i), b.getChild (i), path + "/" + a.getChild (i).getType().toString(), out);
}

juce::String differences (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    juce::StringArray out;
    collectDifferences (state_testing::treeOf (a), state_testing::treeOf (b), {}, out);
    return out.joinIntoString ("\n");
}
}   // namespace

TEST (HostRestore, EveryHostParameterComesBackAtOnceAndAfterTheLoad)
{
    for (const auto& c : hostParameters)
    {
        SCOPED_TRACE (c.shownName);

        ProductHarness source;
        auto* set = hostParameter (source.get(), c.shownName);
        ASSERT_NE (set, nullptr);
        settle (source);
        if (c.syncLockOff)
            hostParameter (source.get(), "Sync Lock")->setValueNotifyingHost (0.0f);

        set->setValueNotifyingHost (c.set);
        settle (source);
        const float expected = c.comes == Comes::released ? set->getDefaultValue() : set->getValue();
        if (c.comes == Comes::asSaved)
        {
            ASSERT_NE (expected, set->getDefaultValue()) << "the case must leave the default";
        }
        const auto chunk = state_testing::chunkOf (source.get());

        ProductHarness restored;
        auto* read = hostParameter (restored.get(), c.shownName);
        ASSERT_NE (read, nullptr);
        const int applied = restored.get().getNumStatesApplied();
        restored.get().setStateInformation (chunk.getData(), (int) chunk.getSize());

        // At once, long before the worker has applied the chunk.
        EXPECT_NEAR (read->getValue(), expected, 1.0e-5f) << "right after the restore";
        const auto savedAtOnce = state_testing::chunkOf (restored.get());
        EXPECT_TRUE (savedAtOnce == chunk) << "a save right after the restore:\n" << differences (chunk, savedAtOnce);

        ASSERT_TRUE (runUntilApplied (restored, applied + 1));
        settle (restored);
        EXPECT_NEAR (read->getValue(), expected, 1.0e-5f) << "after the load";

        // A host that changes the value and restores the same chunk over it, as pluginval and a
        // host undoing an edit do, sees the chunk's value at once.
        read->setValueNotifyingHost (c.comes == Comes::released ? 1.0f : 1.0f - c.set);
        restored.get().setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_NEAR (read->getValue(), expected, 1.0e-5f) << "restored over a changed value";
        ASSERT_TRUE (runUntilApplied (restored, applied + 2));
        settle (restored);
        EXPECT_NEAR (read->getValue(), expected, 1.0e-5f) << "after that load";
    }
}

/** A chunk's tree without what a first load may add or move, each for a reason of its own:
    - an empty learned MIDI map (an empty "midiMap" in a node named by the learner) under a
      settings node: loading reads every parameter's map and so makes its empty node, which a
      fresh instance has never written;
    - the place of a loop's "effectsChain" among its scene's children: a fresh save writes it
      first, a loaded scene keeps the chain's node where the chain's own load appended it.
    Neither changes what is restored, and both are stable from the first load on, as is a
    number's last bits (see sameValue). */
juce::ValueTree withoutLoadNormalisation (juce::ValueTree tree)
{
    std::function<bool (const juce::ValueTree&)> holdsOnlyEmptyMaps = [&] (const juce::ValueTree& node) {
        if (node.getNumProperties() > 0)
            return false;
        if (node.hasType ("midiMap"))
            return node.getNumChildren() == 0;
        for (const auto& child : node)
            if (! holdsOnlyEmptyMaps (child))
                return false;
        return node.getNumChildren() > 0;
    };
    std::function<void (juce::ValueTree)> strip = [&] (juce::ValueTree node) {
        for (int i = node.getNumChildren(); --i >= 0;)
        {
            auto child = node.getChild (i);
            if (holdsOnlyEmptyMaps (child))
                node.removeChild (i, nullptr);
            else
                strip (child);
        }
        if (node.hasType ("samplePlayer"))
            if (auto chain = node.getChildWithName ("effectsChain"); chain.isValid())
                node.moveChild (node.indexOf (chain), node.getNumChildren() - 1, nullptr);
    };
    tree = tree.createCopy();
    strip (tree);
    return tree;
}

/** Restores a chunk into a fresh product, lets the load finish and saves again. */
juce::MemoryBlock roundTrip (const juce::MemoryBlock& chunk)
{
    ProductHarness restored;
    const int applied = restored.get().getNumStatesApplied();
    restored.get().setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_TRUE (runUntilApplied (restored, applied + 1));
    settle (restored);
    return state_testing::chunkOf (restored.get());
}

TEST (HostRestore, SaveLoadSaveKeepsTheStateAndIsStableFromTheFirstLoadOn)
{
    // Every setting away from its default; "Resync" is left alone, since a press of it
    // resyncs speed and pitch.
    ProductHarness source;
    settle (source);
    hostParameter (source.get(), "Sync Lock")->setValueNotifyingHost (0.0f);
    settle (source);
    for (const auto& c : hostParameters)
        if (c.comes == Comes::asSaved && juce::String (c.shownName) != "Resync")
            hostParameter (source.get(), c.shownName)->setValueNotifyingHost (c.set);
    settle (source);
    const auto first = state_testing::chunkOf (source.get());

    const auto second = roundTrip (first);
    const auto a = withoutLoadNormalisation (state_testing::treeOf (first));
    const auto b = withoutLoadNormalisation (state_testing::treeOf (second));
    juce::StringArray differing;
    collectDifferences (a, b, {}, differing);
    EXPECT_TRUE (differing.isEmpty()) << differing.joinIntoString ("\n");

    const auto third = roundTrip (second);
    EXPECT_TRUE (third == second) << differences (second, third);
}
