#include "EffectShowcase.h"
#include "effects/time/StutterProcessor.h"
#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"

#include <gtest/gtest.h>

namespace
{
/** An LFO in the stutter's first modulator slot, moving its grain length knob around the middle. */
void modulateGrainLength (StutterProcessor& stutter)
{
    stutter.setMod (0, AutoMod::lfoMod);
    auto* length = stutter.getControlParameter (StutterProcessor::lengthIndex);
    length->updateValue (0.5f, true, 0.0);
    length->getValueObject()->mod_scalars.add (0.35f);
}
}   // namespace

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
    modulateGrainLength (*stutter);

    effect_showcase::openEditorBeside (*editor, *stutter);
    effect_showcase::holdScene (harness, effect_showcase::beat);
    PluginWindow::closeWindowsFor (stutter);
}

// Not a check: writes the product's state with a Stutter in the first loop player's first slot
// and an LFO moving its grain length knob, base64 as the standalone keeps it in its settings
// ("filterState"), to the file VARNOCK_SHOWCASE_STATE names; the standalone started on those
// settings shows the scene for a screenshot.
TEST (StutterShowcase, DISABLED_WritesAStandaloneStateWithAModulatedStutter)
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("VARNOCK_SHOWCASE_STATE", {});
    ASSERT_TRUE (juce::File::isAbsolutePath (path)) << "VARNOCK_SHOWCASE_STATE names no file";
    const juce::File target (path);
    testing_helpers::ProductHarness harness;
    auto& looper = dynamic_cast<VarnockProcessor&> (harness.get());
    auto* stutter = dynamic_cast<StutterProcessor*> (harness.loadEffect (StutterProcessor::typeCode, 0, *looper.players[0]->getEffectsHost()));
    ASSERT_NE (stutter, nullptr);
    modulateGrainLength (*stutter);
    harness.processBlocks (8);

    juce::MemoryBlock state;
    harness.get().getStateInformation (state);
    ASSERT_TRUE (target.replaceWithText (state.toBase64Encoding()));
}
