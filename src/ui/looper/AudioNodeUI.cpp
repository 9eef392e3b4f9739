#include "ui/looper/AudioNodeUI.h"
#include "framework/AudioNode.h"
#include <cmath>

AudioNodeUI::AudioNodeUI (AudioNode* strip, const juce::String& name)
    : DisplayTimer (static_cast<juce::Component&> (*this)), node (strip)
{
    pan = std::make_unique<TW_Slider> (&strip->pan);
    mute = std::make_unique<TW_Button> (&strip->mute);
    solo = std::make_unique<TW_Button> (&strip->solo);
    setName (name);

    meter = std::make_unique<AudioLevelIndicator> (strip, "");
    addAndMakeVisible (*meter);
    meter->setWantsKeyboardFocus (false);
    meter->setName ({});
    if (meter->slider != nullptr)
        meter->slider->label.setName ({});

    addAndMakeVisible (*pan);
    pan->setBounds (35, 90, 20, 20);
    // A double-click on the knob returns to the centre, wherever the range lies.
    auto& props = strip->pan.getValueObject()->getActiveProps();
    const auto range = props.currentRange;
    if (range.end != range.start)
        props.defaultValue = (0.0f - range.start) / (range.end - range.start);

    addAndMakeVisible (*mute);
    mute->setConnectedEdges (0);
    mute->setWantsKeyboardFocus (false);

    addChildComponent (*solo);
    solo->setVisible (false);

    startTimer (100);
    setSize (100, 100);
}

AudioNodeUI::~AudioNodeUI()
{
    stopTimer();
    solo = nullptr;
    mute = nullptr;
    pan = nullptr;
    meter = nullptr;
}

juce::String AudioNodeUI::getTooltip()
{
    return "Mixing Control\nThe typical mixing controls for an audio node, see the mixer for more";
}

juce::Colour AudioNodeUI::darkened (juce::Colour c) noexcept
{
    constexpr float k = 0.71428573f;
    return juce::Colour ((juce::uint8) (c.getRed() * k), (juce::uint8) (c.getGreen() * k), (juce::uint8) (c.getBlue() * k), c.getAlpha());
}

bool AudioNodeUI::stripAlive()
{
    if (node != nullptr)
        return true;
    // The controls point into the strip's parameters; they go with it.
    if (meter != nullptr || pan != nullptr)
    {
        stopTimer();
        solo = nullptr;
        mute = nullptr;
        pan = nullptr;
        meter = nullptr;
    }
    return false;
}

void AudioNodeUI::paint (juce::Graphics& g)
{
    if (! stripAlive())
        return;

    setColour (10031, findColour (10000));
    // Dimmed, the title reads on a light tile; on a dark one the dim shade would sink into it.
    const auto fill = findColour (10031).getPerceivedBrightness();
    const auto text = findColour (10006), dim = darkened (text);
    const bool dimReads = std::abs (dim.getPerceivedBrightness() - fill) >= std::abs (text.getPerceivedBrightness() - fill);
    setColour (10032, dimReads ? dim : text);
    const int header = juce::jmin (getHeight(), 15);
    const juce::Rectangle<int> area (0, 0, getWidth(), header);
    g.setColour (findColour (10031));
    g.fillRoundedRectangle (area.toFloat(), 4.0f);
    g.setColour (findColour (10032));
    g.setFont (juce::Font (10.0f, juce::Font::italic));
    g.drawText (node->getName().toUpperCase(), area, juce::Justification::centred, false);
}

void AudioNodeUI::resized()
{
    if (layingOut)
        return;
    const int W = getWidth(), H = getHeight();
    layingOut = true;
    setSize (100, H);
    layingOut = false;
    if (! stripAlive())
        return;

    if (W < 80)
    {
        meter->setBounds (2, 30, 100 - 4, 100);
        return;
    }

    meter->setBounds (5, 20, (int) (0.4f * (float) W), H - 24);
    const int R = meter->getRight();
    const int L = R + 2;
    const int A = (100 - R) - 4;
    const float T = (float) H - 1.5f * (float) A - 4.0f;
    const float a = (float) A;
    mute->setBounds ((int) (0.25f * a + (float) L), (int) T, (int) (0.5f * a), (int) (0.5f * a));
    pan->setBounds (L, (int) (0.5f * a + T + 4.0f), A, A);
}

void AudioNodeUI::lookAndFeelChanged()
{
    // The eased colour belongs to the palette it was eased from: kept, a light palette would
    // show the knob's and header's texts in the old light shade, light on light.
    removeColour (10006);
    if (stripAlive())
        startTimer (100);
    repaint();
}

void AudioNodeUI::timerCallback()
{
    if (! stripAlive())
        return;
    const auto current = findColour (10006);
    const auto target = darkened (getLookAndFeel().findColour (10006));
    setColour (10006, current.interpolatedWith (target, 0.1f));
    if (std::abs (current.getHue() - target.getHue()) < 0.1f)
    {
        // The last step: no later tick would catch up on a skipped repaint.
        stopTimer();
        repaint();
        return;
    }
    showing.repaintIfShowing (true);
}
