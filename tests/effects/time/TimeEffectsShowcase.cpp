#include "ProductHarness.h"
#include "../../ShowcaseWindow.h"
#include "TestHelpers.h"
#include "effects/time/DelayProcessor.h"
#include <gtest/gtest.h>

// Not a check: it holds the product's editor on the display with a Delay in the first master
// slot and that slot's editor open below it, for a screenshot taken from outside (run with
// --gtest_also_run_disabled_tests and VARNOCK_SHOWCASE_SECONDS).
TEST (TimeEffectsShowcase, DISABLED_HoldsTheDelayEditorOnTheDisplay)
{
    testing_helpers::ProductHarness harness;
    auto* delay = harness.loadEffect (DelayProcessor::delayType, 0);
    ASSERT_NE (delay, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (harness.get().createEditor());
    ASSERT_NE (editor, nullptr);
    testing_helpers::ShowcaseWindow window ("Varnock", *editor, { 10, 10 });

    std::unique_ptr<juce::AudioProcessorEditor> delayEditor (delay->createEditor());
    ASSERT_NE (delayEditor, nullptr);
    juce::DocumentWindow delayWindow ("Delay", juce::Colours::black, 0, true);
    delayWindow.setUsingNativeTitleBar (false);
    delayWindow.setContentNonOwned (delayEditor.get(), true);
    delayWindow.setTopLeftPosition (40, window.getBottom() - 250);
    delayWindow.setVisible (true);

    const int seconds = testing_helpers::showcaseSeconds();
    harness.processBlocks (40, [] (int, juce::int64 i) { return i % 12000 < 200 ? 0.5f * std::sin ((float) i * 0.05f) : 0.0f; });
    testing_helpers::runMessageLoopFor (seconds * 1000);
}
