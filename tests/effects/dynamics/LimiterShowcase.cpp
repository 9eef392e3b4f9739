#include "ProductHarness.h"
#include "../../ShowcaseWindow.h"
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include <gtest/gtest.h>

// Not a check: it holds a master slot's Limiter editor on the display, with a multi-band
// compressor's editor from the next slot below it, while loud beats play through both, for a
// screenshot taken from outside (run with --gtest_also_run_disabled_tests and
// VARNOCK_SHOWCASE_SECONDS).
TEST (LimiterShowcase, DISABLED_HoldsTheLimiterEditorOnTheDisplay)
{
    testing_helpers::ProductHarness harness (48000.0, 256);
    auto* limiter = dynamic_cast<LimiterProcessor*> (harness.loadEffect (LimiterProcessor::limiterType, 0));
    ASSERT_NE (limiter, nullptr);
    auto& threshold = limiter->param (LimiterProcessor::thresholdIndex);
    threshold.updateValue (threshold.toNormalised (-6.0f), true, 0.0);
    auto* multiband = dynamic_cast<MBandCompressorProcessor*> (harness.loadEffect (MBandCompressorProcessor::multibandType, 1));
    ASSERT_NE (multiband, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (limiter->createEditor());
    ASSERT_NE (editor, nullptr);
    testing_helpers::ShowcaseWindow window ("Limiter", *editor, { 20, 20 });
    std::unique_ptr<juce::AudioProcessorEditor> bandsEditor (multiband->createEditor());
    ASSERT_NE (bandsEditor, nullptr);
    testing_helpers::ShowcaseWindow bandsWindow ("Multiband Compressor", *bandsEditor, { 20, 30 + editor->getHeight() + 30 });

    // A beat: a decaying noisy hit every quarter note over a low tone.
    juce::Random rng (3);
    const auto beat = [&rng] (int, juce::int64 i) {
        const float t = (float) (i % 24000) / 48000.0f;
        const float hit = std::exp (-t * 12.0f) * (rng.nextFloat() * 2.0f - 1.0f);
        return hit + 0.3f * std::sin ((float) i * 0.008f);
    };
    const int seconds = testing_helpers::showcaseSeconds();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) (seconds * 1000);
    while (juce::Time::getMillisecondCounter() < end)
    {
        harness.processBlocks (4, beat);
        testing_helpers::runMessageLoopFor (20);
    }
}
