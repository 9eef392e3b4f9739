#include "ProductHarness.h"
#include "../../ShowcaseWindow.h"
#include "TestHelpers.h"
#include "effects/eq/AutoFilterProcessor.h"
#include "effects/eq/GraphicEQProcessor.h"
#include "effects/eq/MultiBandEQProcessor.h"
#include <gtest/gtest.h>

// Not a check: it holds the product's editor on the display with the auto-filter, the multi-band
// and the graphic equaliser in the first three master slots and the auto-filter's editor open
// below them, with audio running, for a screenshot taken from outside (run with
// --gtest_also_run_disabled_tests and VARNOCK_SHOWCASE_SECONDS).
TEST (EqShowcase, DISABLED_HoldsTheFiltersOnTheDisplay)
{
    testing_helpers::ProductHarness harness;
    auto* filter = dynamic_cast<AutoFilterProcessor*> (harness.loadEffect (AutoFilterProcessor::typeCode, 0));
    ASSERT_NE (filter, nullptr);
    ASSERT_NE (harness.loadEffect (MultiBandEQProcessor::multiBandType, 1), nullptr);
    ASSERT_NE (harness.loadEffect (GraphicEQProcessor::graphicEQType, 2), nullptr);
    filter->band.filterType = AutoFilterProcessor::peak;
    filter->rebuildFilter();
    filter->getGainParam().setParamValue (9.0f);
    filter->getFreqParam().getValueObject()->mod_scalars.set (0, 0.3f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (harness.get().createEditor());
    ASSERT_NE (editor, nullptr);
    testing_helpers::ShowcaseWindow window ("Varnock", *editor, { 10, 10 });

    std::unique_ptr<juce::AudioProcessorEditor> filterEditor (filter->createEditor());
    ASSERT_NE (filterEditor, nullptr);
    juce::DocumentWindow filterWindow ("AutoFilter", juce::Colours::black, 0, true);
    filterWindow.setUsingNativeTitleBar (false);
    filterWindow.setContentNonOwned (filterEditor.get(), true);
    filterWindow.setTopLeftPosition (40, juce::jmax (0, window.getBottom() - 460));
    filterWindow.setVisible (true);

    const int seconds = testing_helpers::showcaseSeconds();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000;
    juce::Random random (5);
    while (juce::Time::getMillisecondCounter() < end)
    {
        harness.processBlocks (8, [&random] (int, juce::int64) { return 0.3f * (random.nextFloat() - 0.5f); });
        testing_helpers::runMessageLoopFor (40);
    }
}
