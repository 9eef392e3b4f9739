#include "EffectShowcase.h"
#include "effects/time/RingModProcessor.h"

#include <gtest/gtest.h>

// Not a check: it holds the product's editor on the display with a ring modulator in the first
// master slot, its editor open beside the chain and audio running through it, for a screenshot
// taken from outside (run with --gtest_also_run_disabled_tests and VARNOCK_SHOWCASE_SECONDS).
TEST (RingModShowcase, DISABLED_HoldsTheRingModulatorOnTheDisplay)
{
    testing_helpers::ProductHarness harness;
    std::unique_ptr<juce::AudioProcessorEditor> editor (harness.get().createEditor());
    ASSERT_NE (editor, nullptr);
    testing_helpers::ShowcaseWindow window ("Varnock", *editor, { 10, 10 });

    auto* ring = dynamic_cast<RingModProcessor*> (harness.loadEffect (RingModProcessor::typeCode, 0));
    ASSERT_NE (ring, nullptr);
    ring->getControlParameter (RingModProcessor::flangerEnableIndex)->updateValue (1.0f, true, 0.0);
    ring->getControlParameter (RingModProcessor::filterEnableIndex)->updateValue (1.0f, true, 0.0);
    ring->getControlParameter (RingModProcessor::freqIndex)->updateValue (0.3f, true, 0.0);

    effect_showcase::openEditorBeside (*editor, *ring);
    effect_showcase::holdScene (harness, [] (int c, juce::int64 i) { return 0.6f * std::sin ((float) i * 0.021f + (float) c) * std::sin ((float) i * 0.0003f); });
    PluginWindow::closeWindowsFor (ring);
}
