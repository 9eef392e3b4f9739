#pragma once

#include "ProductHarness.h"
#include "../../ShowcaseWindow.h"
#include "TestHelpers.h"
#include "effectshost/PluginWindow.h"

#include <cmath>

namespace effect_showcase
{
/** Opens an effect's own editor in a plug-in window beside the product's editor. The window
    lives until PluginWindow::closeWindowsFor the effect. */
inline void openEditorBeside (const juce::Component& productEditor, juce::AudioProcessor& effect)
{
    auto* window = new PluginWindow (effect.getName(), &effect);
    window->setContentOwned (effect.createEditor(), true);
    window->setTopLeftPosition (productEditor.getRight() > 900 ? 300 : productEditor.getRight() + 20, 200);
    window->addToDesktop();
    window->setVisible (true);
}

/** A kick and a hat at 120 bpm and 48 kHz, so the views show the beat. */
inline float beat (int c, juce::int64 i)
{
    const auto inBeat = i % 24000, inEighth = i % 12000;
    const float kick = std::exp (-(float) inBeat / 3000.0f) * std::sin ((float) inBeat * 0.012f);
    const float hat = 0.3f * std::exp (-(float) inEighth / 400.0f) * std::sin ((float) (i * (7 + c)) * 0.9f);
    return 0.7f * kick + hat;
}

/** Runs the product on a signal with the message loop pumped between blocks, for as long as
    the showcase holds its scene (VARNOCK_SHOWCASE_SECONDS). */
template <typename Signal>
void holdScene (testing_helpers::ProductHarness& harness, Signal&& signal)
{
    const int seconds = testing_helpers::showcaseSeconds();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000;
    while (juce::Time::getMillisecondCounter() < end)
    {
        harness.processBlocks (8, signal);
        testing_helpers::runMessageLoopFor (40);
    }
}
}   // namespace effect_showcase
