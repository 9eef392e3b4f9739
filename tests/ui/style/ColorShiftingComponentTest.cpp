/*
 * Checks how a component takes its parent's palette and shifts it by its place on the display. Two
 * tests move a child over a parent that fills the primary display's user area; the last uses a
 * component with no parent. refreshColors works out hueShift from the position and copies the
 * shifted colours, and the expected colours are rebuilt from the child's own shift fields, so they
 * mean something only after that call.
 */
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/StyleSheet.h"
#include <gtest/gtest.h>

namespace color_shifting_component_test
{
class ColorShifting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The next line dereferences this pointer; a fatal failure in SetUp makes gtest skip the
        // test body.
        ASSERT_NE (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(), nullptr);
        monitor = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        // Off screen, the parent's position stands for its place on the display.
        parent.setBounds (monitor);
        parent.addAndMakeVisible (child);
    }

    /** Puts the child's centre at the given offset from the monitor's centre. */
    void placeChild (int dx, int dy)
    {
        // The child's bounds are relative to the parent, whose origin is the monitor's position,
        // so that position is taken off the centre.
        const auto centre = monitor.getCentre() - monitor.getPosition() + juce::Point<int> (dx, dy);
        child.setBounds (juce::Rectangle<int> (40, 20).withCentre (centre));
    }

    juce::Colour shiftedFromParent (int id) const
    {
        return parent.findColour (id)
            .withRotatedHue (child.hueShift)
            .withMultipliedSaturation (child.saturationMultiplier)
            .withMultipliedBrightness (child.brightnessMultiplier);
    }

    StyleSheet& sheet = StyleSheet::installIfMissing();
    juce::Rectangle<int> monitor;
    juce::Component parent;
    ColorShiftingComponent child;
};

TEST_F (ColorShifting, HueShiftGrowsWithTheDistanceFromTheDisplayCentre)
{
    struct Case
    {
        // Both offsets are in monitor widths, the vertical one too: 0.2 widths down gives 0.02 +
        // 0.2 * 0.15 = 0.05.
        float dxInMonitorWidths, dyInMonitorWidths;
        float hueShift;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.02f },
        { 0.5f, 0.0f, 0.095f },
        { -0.5f, 0.0f, 0.095f },
        { 0.0f, 0.2f, 0.02f + 0.2f * 0.15f },
    };
    for (const auto& c : cases)
    {
        placeChild (juce::roundToInt (c.dxInMonitorWidths * (float) monitor.getWidth()),
                    juce::roundToInt (c.dyInMonitorWidths * (float) monitor.getWidth()));
        child.refreshColors();
        EXPECT_NEAR (child.hueShift, c.hueShift, 1.0e-3f) << c.dxInMonitorWidths << " " << c.dyInMonitorWidths;
    }
}

TEST_F (ColorShifting, CopiesTheParentsPaletteShiftedAndOnlyWhenItChanged)
{
    placeChild (monitor.getWidth() / 4, 0);
    child.refreshColors();

    for (int id : { StyleSheet::seedColourId, StyleSheet::backgroundColourId, StyleSheet::textColourId, StyleSheet::shadowColourId })
        EXPECT_EQ (child.findColour (id), shiftedFromParent (id)) << id;
    EXPECT_EQ (child.findColour (juce::Label::textColourId), child.findColour (StyleSheet::textColourId));
    EXPECT_EQ (child.findColour (juce::TextEditor::highlightedTextColourId), child.findColour (StyleSheet::brightTextColourId));
    EXPECT_EQ (child.findColour (juce::Label::outlineColourId), juce::Colours::transparentBlack);

    // A paint with nothing changed rewrites nothing.
    child.setColour (StyleSheet::widgetColourId, juce::Colours::magenta);
    // Neither the place nor the palette has changed, so magenta survives only if the refresh skips
    // its copying.
    child.refreshColors();
    EXPECT_EQ (child.findColour (StyleSheet::widgetColourId), juce::Colours::magenta);

    // A palette rebuild reaches the child at its next paint.
    sheet.buildColors (juce::Colour (0xffd0e0a0));
    child.refreshColors();
    EXPECT_EQ (child.findColour (StyleSheet::widgetColourId), shiftedFromParent (StyleSheet::widgetColourId));
    EXPECT_EQ (child.findColour (StyleSheet::seedColourId), shiftedFromParent (StyleSheet::seedColourId));
}

TEST_F (ColorShifting, WithoutAParentOnlyTheHueShiftMoves)
{
    ColorShiftingComponent loose;
    // With no parent the bounds are already display coordinates, so the monitor's position stays
    // in.
    loose.setBounds (juce::Rectangle<int> (40, 20).withCentre (monitor.getCentre()));
    // A start value far from the expected 0.02 shows that the refresh really writes the shift.
    loose.hueShift = 0.5f;
    loose.refreshColors();
    EXPECT_NEAR (loose.hueShift, 0.02f, 1.0e-3f);
    EXPECT_FALSE (loose.isColourSpecified (StyleSheet::seedColourId));
    EXPECT_FALSE (loose.isColourSpecified (juce::Label::textColourId));
}
}   // namespace color_shifting_component_test
