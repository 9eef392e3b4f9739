#include "engine/PluginProcessor.h"
#include "ui/style/StyleSheet.h"
#include "../TestHelpers.h"
#include "../online/StandInServer.h"
#include <gtest/gtest.h>
#include <array>

using testing_helpers::runMessageLoopFor;
using testing_helpers::runMessageLoopUntil;
using testing_helpers::StandInServer;

namespace
{
// The caller owns the processor; the cast gives null if the factory made another type, which the
// tests assert against.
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
    // With no email stored, the record should still carry user_email, with an empty value.
    first->sharedData->userData.removeProperty ("email", nullptr);

    // Three windows over two loopers, the first looper's opened twice: neither another looper nor
    // a reopened window may add a record.
    for (auto* looper : { first.get(), second.get(), first.get() })
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (looper->createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_GT (editor->getWidth(), 0);
    }
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! server.requestsTo ("usage/start_session/").empty(); }));
    // Keeps dispatching after the first record arrives, so a late second one would still show in
    // the count below.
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
    // Keeps the name before each "=", so "user_email=&version=1" gives user_email, version; an
    // extra, repeated or reordered field then breaks the comparison.
    for (const auto& pair : juce::StringArray::fromTokens (record.bodyText(), "&", {}))
        sent.add (pair.upToFirstOccurrenceOf ("=", false, false));
    for (const auto& c : cases)
        expected.add (c.field);
    EXPECT_EQ (sent, expected);
}

// The product's own seed tints the first window; once the user picks colours, closing the
// window keeps them, and every later window opens in them, whatever the palette was meanwhile.
TEST (LooperEditor, TheChosenColoursSurviveClosingAndReopeningTheWindow)
{
    StandInServer server;   // the first window's usage record goes here
    server.answerJson ("usage/start_session/", "{}");
    auto looper = makeLooper();
    ASSERT_NE (looper, nullptr);
    auto& style = StyleSheet::installIfMissing();

    const auto paletteOf = [] (juce::LookAndFeel& lf) {
        return std::array<juce::Colour, 3> { lf.findColour (StyleSheet::backgroundColourId), lf.findColour (StyleSheet::textColourId),
                                             lf.findColour (StyleSheet::seedColourId) };
    };
    // Allows each of red, green and blue to differ by up to 2, so 200 matches 202 but not 203;
    // alpha is not compared.
    const auto near = [] (const std::array<juce::Colour, 3>& a, const std::array<juce::Colour, 3>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs (a[i].getRed() - b[i].getRed()) > 2 || std::abs (a[i].getGreen() - b[i].getGreen()) > 2
                || std::abs (a[i].getBlue() - b[i].getBlue()) > 2)
                return false;
        return true;
    };
    const auto openWindow = [&] { return std::unique_ptr<juce::AudioProcessorEditor> (looper->createEditor()); };
    // Drops the seed an earlier case left behind, under the settings lock, so each case starts
    // with nothing stored.
    const auto forgetStoredSeed = [&] {
        const juce::ScopedLock sl (looper->sharedData->settingsLock);
        looper->sharedData->getSettingsFor (looper->getName()).removeProperty ("UISeedColor", nullptr);
    };

    // A separate sheet serves as the reference, since opening windows recolours the installed one.
    StyleSheet product;
    product.buildColors (VarnockProcessor::productSeed());

    struct Case
    {
        juce::Colour chosen;
        const char* what;
    };
    const Case cases[] = {
        { juce::Colours::white, "white" },
        { juce::Colours::black, "black" },
        { juce::Colour::fromHSV (0.55f, 0.5f, 0.3f, 1.0f), "dark teal, as the colour panel makes it" },
        { juce::Colour (0xffc8c8c8), "light grey" },
    };
    for (const auto& c : cases)
    {
        forgetStoredSeed();
        style.buildColors (juce::Colours::darkgreen);
        // The returned window is destroyed at the end of this statement, so the palette is read
        // after it has closed.
        openWindow();
        EXPECT_TRUE (near (paletteOf (style), paletteOf (product))) << "nothing stored: the product's seed, " << c.what;

        {
            auto window = openWindow();
            // The colours must change while the window is open, because its closing at the end of
            // this block is what keeps them.
            style.buildColors (c.chosen);   // what the colour panel does while the window is open
        }
        StyleSheet chosen;
        chosen.buildColors (c.chosen);

        // The second pass shows that closing a reopened window keeps the choice too.
        for (int reopening = 0; reopening < 2; ++reopening)
        {
            style.buildColors (juce::Colours::darkgreen);   // another window's palette meanwhile
            auto window = openWindow();
            EXPECT_TRUE (near (paletteOf (style), paletteOf (chosen))) << c.what << ", reopening " << reopening;
        }
    }
}
