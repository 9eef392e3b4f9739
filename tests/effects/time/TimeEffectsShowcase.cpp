#include "ProductHarness.h"
#include "../../ShowcaseWindow.h"
#include "TestHelpers.h"
#include "effects/time/DelayProcessor.h"
#include "effects/time/HallmothProcessor.h"
#include "effects/time/HallmothUI.h"
#include "framework/MySharedData.h"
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

// Not a check: the Delay's editor with its two LFO views, and below it Hallmoth's editor as a
// curator with the debug view sees it (knobs open, the compressor's curve in the corner), both
// playing in master slots, for a screenshot taken from outside.
TEST (TimeEffectsShowcase, DISABLED_HoldsTheDelayAndHallmothEditors)
{
    testing_helpers::ProductHarness harness;
    auto* delay = harness.loadEffect (DelayProcessor::delayType, 0);
    auto* hallmoth = dynamic_cast<HallmothProcessor*> (harness.loadEffect (HallmothProcessor::hallmothType, 1));
    ASSERT_NE (delay, nullptr);
    ASSERT_NE (hallmoth, nullptr);

    juce::SharedResourcePointer<MySharedData> shared;
    shared->userData.setProperty ("email", "curator@tarnwick.com", nullptr);
    shared->debugMode = true;

    std::unique_ptr<juce::AudioProcessorEditor> delayEditor (delay->createEditor());
    std::unique_ptr<juce::AudioProcessorEditor> hallmothEditor (hallmoth->createEditor());
    ASSERT_NE (delayEditor, nullptr);
    ASSERT_NE (hallmothEditor, nullptr);
    // The effect's frame holds the editor somewhere below its own children.
    std::function<void (juce::Component&)> openKnobs = [&] (juce::Component& c) {
        if (auto* reverb = dynamic_cast<HallmothUI*> (&c))
        {
            reverb->controlsToggle.setToggleState (true, juce::dontSendNotification);
            reverb->resized();
        }
        for (auto* child : c.getChildren())
            openKnobs (*child);
    };
    openKnobs (*hallmothEditor);
    testing_helpers::ShowcaseWindow delayWindow ("Delay", *delayEditor, { 10, 10 });
    testing_helpers::ShowcaseWindow hallmothWindow ("Hallmoth", *hallmothEditor, { 10, delayWindow.getBottom() + 10 });

    const int seconds = testing_helpers::showcaseSeconds();
    const auto tone = [] (int, juce::int64 i) { return i % 12000 < 2000 ? 0.5f * std::sin ((float) i * 0.05f) : 0.0f; };
    for (int t = 0; t < juce::jmax (1, seconds * 10); ++t)
    {
        harness.processBlocks (18, tone);
        testing_helpers::runMessageLoopFor (100);
    }
    shared->userData.removeProperty ("email", nullptr);
    shared->debugMode = false;
}
