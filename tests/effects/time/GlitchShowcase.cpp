#include "EffectShowcase.h"
#include "effects/time/GlitchProcessor.h"

#include <gtest/gtest.h>

// Not a check: it holds the product's editor on the display with a Glitch Machine in the first
// master slot, its editor open beside the chain and a beat running through it, for a screenshot
// taken from outside (run with --gtest_also_run_disabled_tests and VARNOCK_SHOWCASE_SECONDS).
TEST (GlitchShowcase, DISABLED_HoldsTheGlitchMachineOnTheDisplay)
{
    testing_helpers::ProductHarness harness;
    std::unique_ptr<juce::AudioProcessorEditor> editor (harness.get().createEditor());
    ASSERT_NE (editor, nullptr);
    testing_helpers::ShowcaseWindow window ("Varnock", *editor, { 10, 10 });

    auto* glitch = dynamic_cast<GlitchProcessor*> (harness.loadEffect (GlitchProcessor::typeCode, 0));
    ASSERT_NE (glitch, nullptr);
    glitch->setSeed (11);
    const float chances[] = { 0.0f, 0.3f, 0.9f, 0.1f, 0.0f, 0.6f, 0.2f, 0.8f, 0.0f, 0.4f, 1.0f, 0.1f, 0.5f, 0.0f, 0.7f, 0.3f };
    for (int i = 0; i < ProbabilitySequencer::numSteps; ++i)
        glitch->sequence.setProbability (i, chances[i]);
    glitch->getControlParameter (GlitchProcessor::reverseIndex)->updateValue (0.4f, true, 0.0);
    glitch->getControlParameter (GlitchProcessor::pitchChanceIndex)->updateValue (0.3f, true, 0.0);
    glitch->getControlParameter (GlitchProcessor::pitchShiftIndex)->updateValue (0.8f, true, 0.0);

    effect_showcase::openEditorBeside (*editor, *glitch);
    effect_showcase::holdScene (harness, effect_showcase::beat);
    PluginWindow::closeWindowsFor (glitch);
}
