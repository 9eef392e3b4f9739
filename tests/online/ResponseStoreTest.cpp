/*
 * Checks how API_Adaptor stores answers, with no server involved: texts are handed straight to
 * saveResponse() and read back by address or as the last tree. An answer's age is set by writing
 * its time field or by passing a chosen "now", so no test has to wait for one to expire.
 */
#include "online/API_Adaptor.h"

#include <gtest/gtest.h>

namespace
{
// Requests made here differ only in their preset_name parameter.
juce::URL presetRequest (const char* name) { return API_Adaptor::endpoint ("presets/get_preset/").withParameter ("preset_name", name); }
}   // namespace

TEST (ResponseStore, KeepsOneAnswerPerAddressAndFindsItByAddress)
{
    API_Adaptor client;
    client.saveResponse (presetRequest ("A"), R"({"n": 1})");
    client.saveResponse (API_Adaptor::endpoint ("clip/get_audio_info/"), "not json");
    client.saveResponse (presetRequest ("B"), R"({"n": 2})");
    client.saveResponse (API_Adaptor::endpoint ("x/"), "file:///tmp/a");   // never stored

    // Four saves leave two answers: B took the place of A, and the text that is a file address was
    // dropped.
    ASSERT_EQ (client.responses.size(), 2);
    // Both names find B's answer, because the look-up compares addresses without their parameters.
    for (const auto* name : { "A", "B" })
        EXPECT_EQ ((int) client.getMostRecentResponseOfType (presetRequest (name)).tree["n"], 2) << name;
    // The newest answer stands last and keeps its own parameters.
    EXPECT_EQ (client.responses.getLast().url.toString (true), presetRequest ("B").toString (true));

    const auto notJson = client.getMostRecentResponseOfType (API_Adaptor::endpoint ("clip/get_audio_info/"));
    EXPECT_EQ (notJson.text, "not json");
    // Text that can't be parsed is kept as text beside an empty tree.
    EXPECT_EQ (notJson.tree.getNumProperties() + notJson.tree.getNumChildren(), 0);
    EXPECT_FALSE (client.getMostRecentResponseOfType (API_Adaptor::endpoint ("other/")).tree.getNumProperties() > 0);

    client.saveResponse (API_Adaptor::endpoint ("empty/"), {});
    const auto empty = client.getMostRecentResponseOfType (API_Adaptor::endpoint ("empty/"));
    EXPECT_TRUE (empty.tree.isValid());
    EXPECT_EQ (empty.tree.getType().toString(), "response");
    EXPECT_TRUE (empty.text.isEmpty());
}

// An answer aged exactly 5000 ms stays and one aged 5001 ms goes. The age must be taken by
// unsigned subtraction: stored at 0xfffffff0 and read at 20, it is 16 + 20 = 36 ms, although now
// is the smaller number.
TEST (ResponseStore, AnswersLive5000MillisecondsAlsoAcrossTheCountersWrap)
{
    struct Case
    {
        juce::uint32 stored, now;
        bool survives;
    };
    const Case cases[] = {
        { 100000, 105000, true },
        { 100000, 105001, false },
        { 0xffffff00u, 0xffffff00u + 5000u, true },   // now has wrapped past zero
        { 0xffffff00u, 0xffffff00u + 5001u, false },
        { 0xfffffff0u, 20, true },
    };
    for (const auto& c : cases)
    {
        API_Adaptor client;
        client.saveResponse (presetRequest ("A"), "{}");
        client.responses.getReference (0).time = c.stored;
        client.removeOldResponses (c.now);
        EXPECT_EQ (client.responses.size(), c.survives ? 1 : 0) << c.stored << " at " << c.now;
    }
}

TEST (ResponseStore, RemovalIgnoresCaseAndAnEmptyOrStaleStoreHasNoLastTree)
{
    API_Adaptor client;
    EXPECT_FALSE (client.getLastTree().isValid());

    client.saveResponse (presetRequest ("Warm"), R"({"n": 3})");
    EXPECT_EQ ((int) client.getLastTree()["n"], 3);

    API_Adaptor::Response other;
    // The whole address is put in capitals, parameter included, and must still match the stored
    // one.
    other.url = juce::URL (presetRequest ("WARM").toString (true).toUpperCase());
    client.removeResponse (other);
    EXPECT_TRUE (client.responses.isEmpty());

    client.saveResponse (presetRequest ("Warm"), R"({"n": 3})");
    // Past the 5000 ms limit. The subtraction may wrap when the counter is still small, which the
    // age calculation allows for.
    client.responses.getReference (0).time = juce::Time::getMillisecondCounter() - 6000;
    // Nothing else is called in between, so getLastTree() itself throws out stale answers.
    EXPECT_FALSE (client.getLastTree().isValid());
    EXPECT_TRUE (client.responses.isEmpty());

    client.saveResponse (presetRequest ("Warm"), "{}");
    client.reset();
    EXPECT_TRUE (client.responses.isEmpty());
}
