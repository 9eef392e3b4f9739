#include "AccountTestHelpers.h"
#include "ProductHarness.h"
#include "../ShowcaseWindow.h"
#include "ui/frame/AP_Editor.h"

// Not a check: it opens "My Account" from the product editor's menu, signed in, with three news
// entries from the stand-in, and holds it on the display for a screenshot taken from outside
// (run with --gtest_also_run_disabled_tests and VARNOCK_SHOWCASE_SECONDS).
TEST (AccountShowcase, DISABLED_HoldsMyAccountOpenOverTheProduct)
{
    StyleSheet::installIfMissing();
    testing_helpers::ProductHarness harness;
    testing_helpers::StandInServer server;
    server.answerJson ("marketing/get_news/",
                       R"([{"headline": "Varnock 9.07 is out", "body": "Faster loops, a new account panel and a cleaner update list.", "action": "Read more", "action_url": "https://example.com/news/907"},
                           {"headline": "Free pack: Dusty Drums", "body": "Forty dusty drum loops, ready for your pads.", "action": "Install", "action_url": "https://example.com/packs/dusty.zip"},
                           {"headline": "Live looping tips", "body": "Five ways to keep a live loop moving."}])");
    auto& shared = *harness.get().sharedData;
    shared.userData.setProperty ("email", "ann@example.com", nullptr);
    shared.userData.setProperty ("id", 5, nullptr);
    shared.userData.setProperty ("userId", 5, nullptr);
    shared.userData.setProperty ("name", "Ann", nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (harness.get().createEditor());
    ASSERT_NE (editor, nullptr);
    testing_helpers::ShowcaseWindow window ("Varnock", *editor, { 20, 20 });
    auto* frame = dynamic_cast<AP_Editor*> (editor.get());
    ASSERT_NE (frame, nullptr);
    AP_Layout::menuCommand (1, &frame->header);

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) (testing_helpers::showcaseSeconds() * 1000);
    while (juce::Time::getMillisecondCounter() < end)
    {
        harness.processBlocks (4);
        testing_helpers::runMessageLoopFor (20);
    }
    shared.userData.removeAllProperties (nullptr);
}
