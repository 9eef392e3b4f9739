#include "ProductHarness.h"
#include "../../ShowcaseWindow.h"
#include "TestHelpers.h"
#include "effects/eq/LumethEQAP.h"
#include "effects/eq/LumethEditor.h"
#include <gtest/gtest.h>

namespace
{
LumethEditor* findEditorIn (juce::Component& c)
{
    if (auto* found = dynamic_cast<LumethEditor*> (&c))
        return found;
    for (auto* child : c.getChildren())
        if (auto* found = findEditorIn (*child))
            return found;
    return nullptr;
}
}   // namespace

// Not a check: it holds the product's editor on the display with the Lumeth EQ in the first
// master slot and the equaliser's editor (in the row when the product shows it there, else in a
// window of its own) with band 3 focused and the spectrum options open, while noise plays, for a
// screenshot taken from outside (run with --gtest_also_run_disabled_tests and
// VARNOCK_SHOWCASE_SECONDS).
TEST (LumethShowcase, DISABLED_HoldsTheEqualiserOnTheDisplay)
{
    testing_helpers::ProductHarness harness;
    auto* eq = dynamic_cast<LumethEQAP*> (harness.loadEffect (LumethEQAP::lumethType, 0));
    ASSERT_NE (eq, nullptr);
    const float gains[] = { 6.0f, -4.0f, 9.0f, -8.0f, 3.0f };
    for (int i = 0; i < 5; ++i)
    {
        eq->bands[(size_t) i].set = true;
        eq->bands[(size_t) i].enabled = true;
        eq->getControlParameter (LumethEQAP::gainIndex (i))->setParamValue (gains[i]);
    }
    eq->getControlParameter (LumethEQAP::freqIndex (4))->setValue (0.9f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (harness.get().createEditor());
    ASSERT_NE (editor, nullptr);
    testing_helpers::ShowcaseWindow window ("Varnock", *editor, { 0, 0 });
    testing_helpers::runMessageLoopFor (300);

    std::unique_ptr<juce::Component> ownEditor;
    std::unique_ptr<testing_helpers::ShowcaseWindow> ownWindow;
    auto* shown = findEditorIn (*editor);
    if (shown == nullptr)
    {
        ownEditor.reset (eq->createNativeUI());
        ownWindow = std::make_unique<testing_helpers::ShowcaseWindow> ("Lumeth EQ", *ownEditor, juce::Point<int> { 40, 300 });
        shown = dynamic_cast<LumethEditor*> (ownEditor.get());
    }
    ASSERT_NE (shown, nullptr);
    eq->focusBand (2);
    testing_helpers::runMessageLoopFor (100);
    shown->graph.fftButton.triggerClick();

    const int seconds = testing_helpers::showcaseSeconds();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000;
    juce::Random random (5);
    while (juce::Time::getMillisecondCounter() < end)
    {
        harness.processBlocks (8, [&random] (int, juce::int64) { return 0.3f * (random.nextFloat() - 0.5f); });
        testing_helpers::runMessageLoopFor (40);
    }
}
