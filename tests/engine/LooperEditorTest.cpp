#include "engine/PluginProcessor.h"
#include "../TestHelpers.h"
#include "../online/StandInServer.h"
#include <gtest/gtest.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

using testing_helpers::runMessageLoopFor;
using testing_helpers::runMessageLoopUntil;
using testing_helpers::StandInServer;

namespace
{
std::unique_ptr<VarnockProcessor> makeLooper() { return std::unique_ptr<VarnockProcessor> (dynamic_cast<VarnockProcessor*> (createPluginFilter())); }
}   // namespace

// One process, one record: ctest runs every test in a process of its own.
TEST (LooperEditor, TheFirstEditorOfTheProcessSendsOneUsageRecord)
{
    StandInServer server;
    server.answerJson ("usage/start_session/", "{}");

    auto first = makeLooper();
    auto second = makeLooper();
    ASSERT_NE (first, nullptr);
    first->sharedData->userData.removeProperty ("email", nullptr);

    for (auto* looper : { first.get(), second.get(), first.get() })
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (looper->createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_GT (editor->getWidth(), 0);
    }
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! server.requestsTo ("usage/start_session/").empty(); }));
    runMessageLoopFor (300);

    const auto records = server.requestsTo ("usage/start_session/");
    ASSERT_EQ (records.size(), 1u);
    const auto& record = records[0];
    EXPECT_EQ (record.method, "POST");

    struct Case { const char* field; juce::String expected; };
    const Case cases[] = {
        { "user_email", "" },
        { "product_name", "Varnock" },
        { "version", "9.07" },
        { "OS", juce::SystemStats::getOperatingSystemName() + " (64)" },
        { "host", juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName() },
        { "region", juce::SystemStats::getUserRegion() + " " + juce::SystemStats::getDisplayLanguage() },
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE (record.hasField (c.field)) << c.field;
        EXPECT_EQ (record.field (c.field), c.expected) << c.field;
    }

    // The fields go in their order, and nothing else goes with them.
    juce::StringArray sent, expected;
    for (const auto& pair : juce::StringArray::fromTokens (record.bodyText(), "&", {}))
        sent.add (pair.upToFirstOccurrenceOf ("=", false, false));
    for (const auto& c : cases)
        expected.add (c.field);
    EXPECT_EQ (sent, expected);
}
