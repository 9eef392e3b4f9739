/*
 * Turns three sliders into one colour and rebuilds the palette from it while they move. Slider
 * changes and mouse drags both end in applyColour(), which hands the colour to the StyleSheet and
 * then notifies the whole window. A timer started in the constructor checks the keyboard focus,
 * and the panel deletes itself once neither it nor a child has it.
 */
#include "ui/frame/ColorShifter.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"

ColorShifter::ColorShifter()
{
    const auto initial = juce::LookAndFeel::getDefaultLookAndFeel().findColour (10021);

    hueSlider.setRange (0.0, 1.0);
    hueSlider.setValue (initial.getHue(), juce::dontSendNotification);
    // A starting saturation of 0.9 becomes 0.66 here, and one of 0.03 is raised to 0.1 by the
    // setRange() that follows.
    saturationSlider.setValue (juce::jmin (0.66, (double) initial.getSaturation()), juce::dontSendNotification);
    saturationSlider.setRange (0.1, 0.66);
    brightnessSlider.setValue (initial.getBrightness(), juce::dontSendNotification);
    brightnessSlider.setRange (0.05, 0.95);

    for (auto* s : { &hueSlider, &saturationSlider, &brightnessSlider })
    {
        s->setSliderStyle (juce::Slider::LinearHorizontal);
        s->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        s->addListener (this);
        addAndMakeVisible (*s);
    }
    addMouseListener (this, true);

    setAlwaysOnTop (true);
    setWantsKeyboardFocus (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    startTimer (100);
    setVisible (true);
}

ColorShifter::~ColorShifter()
{
    removeMouseListener (this);
}

void ColorShifter::applyColour()
{
    const auto colour = juce::Colour::fromHSV ((float) hueSlider.getValue(), (float) saturationSlider.getValue(),
                                               (float) brightnessSlider.getValue(), 1.0f);
    repaint();
    // The palette is built before the window is told, because components such as ControlsContainer
    // read their new colours during that notification.
    if (auto* style = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
        style->buildColors (colour);
    if (auto* top = getTopLevelComponent())
        top->sendLookAndFeelChange();
}

void ColorShifter::sliderValueChanged (juce::Slider*) { applyColour(); }
void ColorShifter::mouseDrag (const juce::MouseEvent&) { applyColour(); }

void ColorShifter::timerCallback()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // No focused component at all also counts as focus lost, so the panel must have focus by the
    // first tick, about 100 ms after construction. It must be created with new, as it ends in
    // delete this.
    if (focused == this || isParentOf (focused))
        return;
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    delete this;
}

void ColorShifter::resized()
{
    // At height 98 the step is 30 and the sliders sit at y = 19, 49 and 79, which leaves 14 pixels
    // above each for its caption.
    const float step = (float) (getHeight() - 8) / 3.0f;
    int row = 0;
    for (auto* s : { &hueSlider, &saturationSlider, &brightnessSlider })
        s->setBounds (10, (int) ((0.5 + row++) * (double) step + 4.0), getWidth() - 20, 15);
    repaint();
}

void ColorShifter::paint (juce::Graphics& g)
{
    g.fillAll (findColour (10001));

    juce::ColourGradient rainbow (juce::Colours::red, 0.0f, 0.0f, juce::Colours::red, (float) getWidth(), 0.0f, false);
    // Nine stops between the red ends turn the hue by their own position, so the middle one, at
    // 0.5, is cyan.
    for (int i = 1; i <= 9; ++i)
        rainbow.addColour (i / 10.0, juce::Colours::red.withRotatedHue ((float) i / 10.0f));
    g.setGradientFill (rainbow);
    g.fillRect (hueSlider.getX(), hueSlider.getBottom(), hueSlider.getWidth(), 4);

    g.setColour (findColour (10006));
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    const std::pair<const char*, juce::Slider*> captions[] = {
        { "Saturation", &saturationSlider }, { "Brightness", &brightnessSlider }, { "Color", &hueSlider }
    };
    for (const auto& [text, s] : captions)
        g.drawText (text, s->getX(), s->getY() - 14, s->getWidth(), 12, juce::Justification::centred, true);

    paintBorder (g, this);
}
