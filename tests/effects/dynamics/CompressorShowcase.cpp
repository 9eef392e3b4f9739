#include "ProductHarness.h"
#include "../../ShowcaseWindow.h"
#include "effects/dynamics/CompressorProcessor.h"
#include <gtest/gtest.h>

// Not a check: it holds a master slot's compressor editor, in its response view, on the display
// while beats play through it, for a screenshot taken from outside (run with
// --gtest_also_run_disabled_tests and VARNOCK_SHOWCASE_SECONDS).
TEST (CompressorShowcase, DISABLED_HoldsTheResponseViewOnTheDisplay)
{
    testing_helpers::ProductHarness harness (48000.0, 256);
    auto* comp = dynamic_cast<CompressorProcessor*> (harness.loadEffect (CompressorProcessor::compressorType, 0));
    ASSERT_NE (comp, nullptr);
    comp->settingsTree.setProperty ("viewRespOpts", true, nullptr);
    auto& threshold = comp->param (CompressorProcessor::thresholdIndex);
    threshold.updateValue (threshold.toNormalised (-24.0f), true, 0.0);
    comp->param (CompressorProcessor::ratioIndex).updateValue (0.6f, true, 0.0);

    std::unique_ptr<juce::AudioProcessorEditor> editor (comp->createEditor());
    ASSERT_NE (editor, nullptr);
    testing_helpers::ShowcaseWindow window ("Compressor", *editor, { 20, 20 });

    // A beat: a decaying noisy hit every quarter note over a quiet tone.
    juce::Random rng (3);
    const auto beat = [&rng] (int, juce::int64 i) {
        const float t = (float) (i % 24000) / 48000.0f;
        const float hit = std::exp (-t * 18.0f) * (rng.nextFloat() * 2.0f - 1.0f) * 0.9f;
        return hit + 0.05f * std::sin ((float) i * 0.02f);
    };
    const int seconds = testing_helpers::showcaseSeconds();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) (seconds * 1000);
    while (juce::Time::getMillisecondCounter() < end)
    {
        harness.processBlocks (4, beat);
        testing_helpers::runMessageLoopFor (20);
    }
}
