#include "../../ShowcaseWindow.h"
#include "framework/InternalPlugin.h"
#include "ProductHarness.h"
#include "ui/frame/AP_Layout.h"
#include "ui/modulation/ModToolbar.h"
#include "ui/style/StyleSheet.h"

#include <gtest/gtest.h>

// The product's editor with the modulation toolbar shown, three running modulators and the
// "Mods" panel open on the first. Run with --gtest_also_run_disabled_tests on a display.
TEST (ModulationEditorsShowcase, DISABLED_ToolbarAndModsPanel)
{
    testing_helpers::ProductHarness harness;
    auto& product = dynamic_cast<InternalPlugin&> (harness.get());
    product.setMod (0, AutoMod::lfoMod);
    product.addMod (AutoMod::sequencerMod);
    product.addMod (AutoMod::adsrMod);
    product.getControlParameter (0)->getValueObject()->mod_scalars.set (0, 0.4f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (product.createEditor());
    ASSERT_NE (editor, nullptr);
    testing_helpers::ShowcaseWindow window ("Varnock", *editor, { 20, 20 });

    auto* frame = dynamic_cast<AP_Layout*> (editor->getChildComponent (0));
    if (frame == nullptr)
        for (auto* c : editor->getChildren())
            if ((frame = dynamic_cast<AP_Layout*> (c)) != nullptr)
                break;
    ASSERT_NE (frame, nullptr);
    frame->automationButton.setToggleState (true, juce::sendNotificationSync);
    frame->resized();
    // The toolbar alone for the first half of the hold, then the panel over it.
    const auto start = juce::Time::getMillisecondCounter();
    const auto hold = (juce::uint32) (1000 * testing_helpers::showcaseSeconds());
    bool panelShown = false;
    while (juce::Time::getMillisecondCounter() < start + hold)
    {
        harness.processBlocks (4);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        if (! panelShown && juce::Time::getMillisecondCounter() > start + hold / 2)
        {
            frame->showAutomation (product.getControlParameter (0), 0);
            panelShown = true;
        }
    }
}
