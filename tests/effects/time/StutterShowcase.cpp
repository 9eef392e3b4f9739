#include "ProductHarness.h"
#include "../../ShowcaseWindow.h"
#include "TestHelpers.h"
#include "effects/time/StutterProcessor.h"
#include "effectshost/PluginWindow.h"

#include <gtest/gtest.h>

// Not a check: it holds the product's editor on the display with a Stutter in the first master
// slot, its editor open beside the chain, a beat running through it and an LFO moving its grain
// length knob, for a screenshot taken from outside (run with --gtest_also_run_disabled_tests and
// VARNOCK_SHOWCASE_SECONDS).
TEST (StutterShowcase, DISABLED_HoldsTheStutterWithAModulatedKnobOnTheDisplay)
{
    testing_helpers::ProductHarness harness;
    std::unique_ptr<juce::AudioProcessorEditor> editor (harness.get().createEditor());
    ASSERT_NE (editor, nullptr);
    testing_helpers::ShowcaseWindow window ("Varnock", *editor, { 10, 10 });

    auto* stutter = dynamic_cast<StutterProcessor*> (harness.loadEffect (StutterProcessor::typeCode, 0));
    ASSERT_NE (stutter, nullptr);
    stutter->setMod (0, AutoMod::lfoMod);
    auto* length = stutter->getControlParameter (StutterProcessor::lengthIndex);
    length->updateValue (0.5f, true, 0.0);
    length->getValueObject()->mod_scalars.add (0.35f);

    auto* stutterWindow = new PluginWindow (stutter->getName(), stutter);
    stutterWindow->setContentOwned (stutter->createEditor(), true);
    stutterWindow->setTopLeftPosition (editor->getRight() > 900 ? 300 : editor->getRight() + 20, 200);
    stutterWindow->addToDesktop();
    stutterWindow->setVisible (true);

    // A kick and a hat, so the level picture shows the beat.
    const auto beat = [] (int c, juce::int64 i) {
        const auto inBeat = i % 24000, inEighth = i % 12000;
        const float kick = std::exp (-(float) inBeat / 3000.0f) * std::sin ((float) inBeat * 0.012f);
        const float hat = 0.3f * std::exp (-(float) inEighth / 400.0f) * std::sin ((float) (i * (7 + c)) * 0.9f);
        return 0.7f * kick + hat;
    };
    const int seconds = testing_helpers::showcaseSeconds();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        harness.processBlocks (8, beat);
        testing_helpers::runMessageLoopFor (40);
    }
    PluginWindow::closeWindowsFor (stutter);
}
