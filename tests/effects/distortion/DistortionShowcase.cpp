#include "ProductHarness.h"
#include "../../ShowcaseWindow.h"
#include "TestHelpers.h"
#include "effects/distortion/OverdriveProcessor.h"
#include <gtest/gtest.h>

// Not a check: it holds the product's editor on the display with an enabled Overdrive 5 in the
// first master slot and that slot's editor open below it, for a screenshot taken from outside
// (run with --gtest_also_run_disabled_tests and VARNOCK_SHOWCASE_SECONDS).
TEST (DistortionShowcase, DISABLED_HoldsTheOverdriveEditorOnTheDisplay)
{
    testing_helpers::ProductHarness harness;
    auto* overdrive = harness.loadEffect (OverdriveProcessor::typeCode, 0);
    ASSERT_NE (overdrive, nullptr);
    for (auto [index, value] : { std::pair { 0, 1.0f }, { 3, 0.4f }, { 4, 0.6f }, { 5, 0.3f }, { 7, 0.2f } })
        overdrive->getControlParameter (index)->updateValue (value, false, 0.0);

    std::unique_ptr<juce::AudioProcessorEditor> editor (harness.get().createEditor());
    ASSERT_NE (editor, nullptr);
    testing_helpers::ShowcaseWindow window ("Varnock", *editor, { 10, 10 });

    std::unique_ptr<juce::AudioProcessorEditor> overdriveEditor (overdrive->createEditor());
    ASSERT_NE (overdriveEditor, nullptr);
    juce::DocumentWindow overdriveWindow ("Overdrive 5", juce::Colours::black, 0, true);
    overdriveWindow.setUsingNativeTitleBar (false);
    overdriveWindow.setContentNonOwned (overdriveEditor.get(), true);
    overdriveWindow.setTopLeftPosition (40, juce::jmax (0, window.getBottom() - 300));
    overdriveWindow.setVisible (true);

    const int seconds = testing_helpers::showcaseSeconds();
    const auto tone = [] (int c, juce::int64 i) { return 0.4f * std::sin ((float) i * 0.03f + (float) c); };
    for (int k = 0; k < juce::jmax (1, seconds * 20); ++k)
    {
        harness.processBlocks (8, tone);
        testing_helpers::runMessageLoopFor (50);
    }
}
