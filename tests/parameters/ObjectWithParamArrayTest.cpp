/*
 * Tests an array of MidiParam objects that creates placeholders on request and can mirror another
 * array. getMidiParam grows the list up to the index asked for, while getControlParameter just
 * looks up. Linking makes parameters of two arrays share value objects, so the tests compare those
 * pointers and also check who owns what when an array goes away or grows under a reading thread.
 */
#include <gtest/gtest.h>

#include "parameters/ObjectWithParamArray.h"
#include "TestHelpers.h"

#include <thread>

TEST (ObjectWithParamArray, PlaceholdersAndBounds)
{
    ObjectWithParamArray array;
    EXPECT_EQ (array.getMidiParam (-1), nullptr);
    EXPECT_EQ (array.getNumParams(), 0);

    // Asking for index 2 of an empty array creates 0, 1 and 2, whereas the negative index above
    // creates nothing.
    auto* third = array.getMidiParam (2);
    ASSERT_EQ (array.getNumParams(), 3);
    EXPECT_EQ (third, array.getControlParameter (2));
    EXPECT_EQ (array.getControlParameter (0)->getName (0), "Parameter0");
    EXPECT_EQ (third->id, "Parameter2");
    EXPECT_EQ (array.getControlParameter (3), nullptr);
    EXPECT_EQ (array.getControlParameterName (5), "gah");
    EXPECT_EQ (array.getParamAsValue (1), array.getControlParameter (1)->getValueObject());

    array.addParamGroup (0, 1, "Pair");
    EXPECT_EQ (array.groups[0].name, "Pair");
}

TEST (ObjectWithParamArray, LinkingMirrorsAllButEnabled)
{
    ObjectWithParamArray effect;
    for (auto name : { "Enabled", "Gain", "Mix" })
        effect.params.add (new MidiParam (name, { 0.0f, 1.0f }));

    ObjectWithParamArray slot;
    slot.linkToOtherParamArray (&effect);
    // The empty slot grows to the effect's three parameters, but "Enabled" is skipped, so slot i
    // follows effect i + 1. That leaves the third slot parameter without a partner.
    ASSERT_EQ (slot.getNumParams(), 3);
    EXPECT_EQ (slot.getControlParameter (0)->getParameterID(), "Parameter1");
    EXPECT_EQ (slot.getControlParameter (0)->getName (0), "Gain");
    EXPECT_EQ (slot.getControlParameter (1)->getName (0), "Mix");
    EXPECT_EQ (slot.getParamAsValue (0), effect.getParamAsValue (1));
    EXPECT_EQ (slot.getParamAsValue (1), effect.getParamAsValue (2));
    EXPECT_NE (slot.getParamAsValue (2), effect.getParamAsValue (2)) << "Parameter3 keeps its own value";

    slot.linkToOtherParamArray (nullptr);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (slot.getControlParameter (i)->getName (0), "");
        EXPECT_NE (slot.getParamAsValue (i), effect.getParamAsValue (i));
    }
}

TEST (ObjectWithParamArray, LongerArrayUnlinksItsTail)
{
    ObjectWithParamArray effect, slot;
    for (auto name : { "A", "B", "C" })
        effect.params.add (new MidiParam (name, { 0.0f, 1.0f }));
    // All five start out following A, so indices 3 and 4 carry an old link that the shorter effect
    // array must remove. No parameter here is named "Enabled", so indices match one to one.
    for (int i = 0; i < 5; ++i)
        slot.getMidiParam (i)->linkToParam (effect.getControlParameter (0), true);

    slot.linkToOtherParamArray (&effect);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (slot.getParamAsValue (i), effect.getParamAsValue (i));
    for (int i = 3; i < 5; ++i)
        EXPECT_NE (slot.getParamAsValue (i), effect.getParamAsValue (0));
}

TEST (ObjectWithParamArray, ProxyOutlivesTheOwnerOfItsValue)
{
    auto owner = std::make_unique<ObjectWithParamArray>();
    owner->params.add (new MidiParam ("Gain", { 0.0f, 1.0f }));
    MidiParam proxy ("Proxy", *owner->getControlParameter (0));
    // This deletes the array and its Gain parameter. The value object must survive because the
    // proxy still holds it.
    owner.reset();

    proxy.updateValue (0.4f, true, 0.0);
    EXPECT_FLOAT_EQ (proxy.getValue(), 0.4f);
}

TEST (ObjectWithParamArray, AudioThreadWalksWhilePlaceholdersAreAppended)
{
    ObjectWithParamArray array;
    std::atomic<bool> stop { false };
    std::atomic<int> seen { 0 };

    std::thread audio ([&] {
        while (! stop)
        {
            // The count is read once and each lower index is then dereferenced unchecked, so a
            // parameter must be in place before the count includes it.
            const int n = array.getNumParams();
            for (int i = 0; i < n; ++i)
                array.getControlParameter (i)->updateValue (0.5f, false, 0.0);
            seen = n;
        }
    });

    array.getMidiParam (999);
    stop = true;
    audio.join();
    EXPECT_EQ (array.getNumParams(), 1000);
    EXPECT_EQ (array.getControlParameter (999)->getName (0), "Parameter999");
}

TEST (ObjectWithParamArray, HandedOverParametersAreNotDeletedByTheArray)
{
    auto* p = new MidiParam ("Kept", { 0.0f, 1.0f });
    {
        ObjectWithParamArray array;
        array.params.add (p);
        // The pointer stays in the list, but deleting it becomes the caller's job.
        array.params.releaseOwnership (p);
        EXPECT_FALSE (array.params.owns (p));
        EXPECT_EQ (array.getControlParameter (0), p);
    }
    EXPECT_EQ (p->getName (0), "Kept");
    delete p;
}
