/*
 * Builds the gain plug-in's view and checks its size, its one centred knob, and the path from a
 * double-click through the parameter to the text on the knob's label.
 */
#include "framework/GainProcessor.h"
#include "framework/GainUI.h"
#include "ui/style/ControlTestHelpers.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

TEST (GainUI, OneCentredKnobThatResetsGainToZeroDb)
{
    StyleSheet::installIfMissing();
    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (GainProcessor::gainType));
    auto* gain = dynamic_cast<GainProcessor*> (made.get());
    ASSERT_NE (gain, nullptr);

    // Declared after the processor and so destroyed before it, since the knob refers to one of its
    // parameters.
    std::unique_ptr<juce::Component> view (gain->createNativeUI());
    auto* ui = dynamic_cast<GainUI*> (view.get());
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getBounds().withZeroOrigin(), juce::Rectangle<int> (150, 150));
    ASSERT_EQ (ui->sliders.size(), 1);
    auto* knob = ui->sliders[0];
    EXPECT_EQ (knob->getParam(), gain->getControlParameter (0));
    EXPECT_EQ (knob->style, 7);

    struct Case
    {
        int w, h;
        juce::Rectangle<int> knob;
    };
    // The knob stays 60 by 60 and centred: at 200 by 100, x is (200 - 60) / 2 = 70 and y is (100 -
    // 60) / 2 = 20.
    for (const auto& c : { Case { 150, 150, { 45, 45, 60, 60 } }, Case { 200, 100, { 70, 20, 60, 60 } } })
    {
        ui->setSize (c.w, c.h);
        EXPECT_EQ (knob->getBounds(), c.knob) << c.w << "x" << c.h;
        EXPECT_TRUE (knob->isVisible());
    }

    auto* p = gain->getControlParameter (0);
    // Moves the gain well away from 0 dB first, so the reset has something to undo.
    p->updateValue (0.9f, true, 0.0);
    ASSERT_GT (p->getValueObject()->value.load(), 10.0f);
    knob->mouseDoubleClick (control_testing::mouseEvent (*knob, { 30, 30 }, { 30, 30 }, juce::ModifierKeys::leftButtonModifier, false, 2));
    EXPECT_NEAR (p->getValueObject()->value.load(), 0.0f, 0.01f);
    EXPECT_EQ (knob->label.getCurrentValueString(), "0 dB");
    // The value string is right at once, but the displayed text may follow only when messages are
    // processed, so the loop runs for up to 3000 ms.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return knob->label.getText() == "0 dB"; }, 3000)) << knob->label.getText();
}
