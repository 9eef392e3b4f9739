#include "framework/GainProcessor.h"
#include "../../ShowcaseWindow.h"
#include "ui/style/AudioLevelIndicator.h"
#include "ui/style/ParameterEditor.h"
#include "ui/style/PresetsComboBox.h"
#include "ui/style/SettingsWindow.h"
#include "ProductHarness.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

// Not a check: it holds the product's editor on the display, with a "Parameter" settings
// window, a level meter and a preset selector, for a screenshot taken from outside
// (scripts run it with --gtest_also_run_disabled_tests and VARNOCK_SHOWCASE_SECONDS).
TEST (FloatingWindowsShowcase, DISABLED_HoldsTheSceneOnTheDisplay)
{
    testing_helpers::ProductHarness harness;
    std::unique_ptr<juce::AudioProcessorEditor> editor (harness.get().createEditor());
    ASSERT_NE (editor, nullptr);

    testing_helpers::ShowcaseWindow window ("Varnock", *editor, { 20, 20 });

    GainProcessor gain;
    gain.initParams();
    gain.metaTree.setProperty ("name", "Warm Room", nullptr);
    gain.presetTree = gain.getStateTree();
    // The header's Enabled switch's own parameter page, as its menu entry opens it.
    auto* settings = new SettingsWindow ("Parameter", new ParameterEditor (&harness.get().enabledParam), 1.25f);
    editor->addAndMakeVisible (settings);
    settings->setTopLeftPosition (40, 60);

    AudioLevelIndicator meter (&harness.get().outNode, "");
    editor->addAndMakeVisible (meter);
    meter.setBounds (settings->getRight() + 20, 60, 24, 160);

    PresetsComboBox presets (&gain);
    editor->addAndMakeVisible (presets);
    presets.setBounds (settings->getRight() + 60, 60, 160, 30);

    const int seconds = testing_helpers::showcaseSeconds();
    harness.processBlocks (20, [] (int, juce::int64 i) { return 0.5f * std::sin ((float) i * 0.03f); });
    testing_helpers::runMessageLoopFor (seconds * 1000);
    delete settings;
}
