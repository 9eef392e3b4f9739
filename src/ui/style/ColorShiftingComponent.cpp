/*
 * Gives a component its own palette, taken from its parent's with hue, saturation and brightness
 * altered; where the parent's colours went through the same step, the alterations add up with
 * nesting. A refresh first works out the hue turn from the component's place on its display, then
 * compares one seed colour and copies the rest only if that differs. A parent has to refresh
 * before its children, which read the colours stored in it.
 */
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/StyleSheet.h"

ColorShiftingComponent::~ColorShiftingComponent() = default;

void ColorShiftingComponent::mouseEnter (const juce::MouseEvent&) { repaint(); }

void ColorShiftingComponent::mouseExit (const juce::MouseEvent&) { repaint(); }

juce::Colour ColorShiftingComponent::shifted (juce::Colour c) const
{
    return c.withRotatedHue (hueShift).withMultipliedSaturation (saturationMultiplier).withMultipliedBrightness (brightnessMultiplier);
}

// The turn grows with the distance between the component's centre and that of the display's user
// area, relative to the area's width: 960 pixels off centre on a width of 1920 gives 0.02 + 960 *
// 0.15 / 1920 = 0.095 with the default base.
void ColorShiftingComponent::updateHueShift()
{
    const auto centre = getScreenPosition() + juce::Point<int> (getWidth() / 2, getHeight() / 2);
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    // Without a display, or with one of no width to divide by, only the fixed part of the turn
    // applies.
    if (display == nullptr || display->userArea.getWidth() <= 0)
    {
        hueShift = baseHueShift;
        return;
    }

    const auto monitor = display->userArea;
    const auto monitorCentre = monitor.getPosition() + juce::Point<int> (monitor.getWidth() / 2, monitor.getHeight() / 2);
    const auto distance = (float) std::hypot ((double) (centre.x - monitorCentre.x), (double) (centre.y - monitorCentre.y));
    hueShift = (float) ((double) baseHueShift + (double) distance * 0.15 / (double) monitor.getWidth());
}

void ColorShiftingComponent::refreshColors()
{
    updateHueShift();

    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    // Finds a colour set on the parent itself, else its look and feel's; colours set on a
    // grandparent are not searched.
    const auto fromParent = [&] (int id) { return shifted (parent->findColour (id)); };

    // The seed colour stands for the whole palette: when it already matches, so does the rest.
    if (findColour (StyleSheet::seedColourId) == fromParent (StyleSheet::seedColourId))
        return;

    for (int id : { StyleSheet::seedColourId, StyleSheet::widgetColourId, StyleSheet::outlineColourId,
                    StyleSheet::backgroundColourId, StyleSheet::edgeColourId, StyleSheet::shadowColourId,
                    StyleSheet::bandColourId, StyleSheet::bandTextColourId, StyleSheet::textColourId,
                    StyleSheet::brightTextColourId })
        setColour (id, fromParent (id));

    // Read back after the loop, so both are already shifted and are set below as they are; a
    // second pass through shifted would alter them twice.
    const auto text = findColour (StyleSheet::textColourId);
    const auto brightText = findColour (StyleSheet::brightTextColourId);
    const auto copyShifted = [&] (int id) { setColour (id, fromParent (id)); };

    using namespace juce;
    copyShifted (ComboBox::outlineColourId);
    setColour (ComboBox::textColourId, text);

    copyShifted (ListBox::backgroundColourId);
    copyShifted (ListBox::outlineColourId);
    setColour (ListBox::textColourId, text);

    for (int id : { Slider::backgroundColourId, Slider::thumbColourId, Slider::trackColourId,
                    Slider::rotarySliderFillColourId, Slider::rotarySliderOutlineColourId,
                    Slider::textBoxBackgroundColourId, Slider::textBoxHighlightColourId, Slider::textBoxOutlineColourId })
        copyShifted (id);
    setColour (Slider::textBoxTextColourId, text);

    setColour (TextEditor::backgroundColourId, fromParent (StyleSheet::backgroundColourId));
    setColour (TextEditor::textColourId, text);
    setColour (TextEditor::highlightColourId, text.withAlpha ((uint8) 0x66));
    setColour (TextEditor::highlightedTextColourId, brightText);
    setColour (TextEditor::focusedOutlineColourId, fromParent (StyleSheet::edgeColourId));
    setColour (TextEditor::outlineColourId, fromParent (StyleSheet::outlineColourId));

    setColour (Label::backgroundColourId, fromParent (StyleSheet::backgroundColourId));
    setColour (Label::textColourId, text);
    setColour (Label::outlineColourId, Colours::transparentBlack);
}
