#include "HostingTestHelpers.h"
#include "../ProductHarness.h"
#include "../ShowcaseWindow.h"
#include "effectshost/EffectRowUI.h"
#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "framework/GainProcessor.h"
#include "ui/style/StyleSheet.h"

// Not a check: it holds the looper's editor on the display, as the standalone shows it, with the
// focused player's chain holding an internal effect (its own editor in the row), the fixture
// VST3 (knobs) and an empty slot, for a screenshot taken from outside (run with
// --gtest_also_run_disabled_tests and VARNOCK_SHOWCASE_SECONDS).
TEST (ChainRowsShowcase, DISABLED_HoldsTheEditorWithAChainsEffectRows)
{
    testing_helpers::ProductHarness harness (48000.0, 256);
    StyleSheet::installIfMissing();
    auto* looper = dynamic_cast<VarnockProcessor*> (&harness.get());
    ASSERT_NE (looper, nullptr);
    auto& chain = *looper->players[0]->getEffectsHost();

    ASSERT_NE (harness.loadEffect (GainProcessor::gainType, 0, chain), nullptr);
    ASSERT_NE (hosting_testing::loadInto (chain, 1, hosting_testing::fixture()), nullptr);
    chain.addEffect();
    looper->players[0]->focus();

    std::unique_ptr<juce::AudioProcessorEditor> editor (harness.get().createEditor());
    ASSERT_NE (editor, nullptr);
    testing_helpers::ShowcaseWindow window ("Varnock", *editor, { 0, 0 });

    const int seconds = testing_helpers::showcaseSeconds();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000u;
    while (juce::Time::getMillisecondCounter() < end)
    {
        harness.processBlocks (4, hosting_testing::tone);
        testing_helpers::runMessageLoopFor (40);
    }
}
