/*
 * Edits a limiter's settings from a few controls and draws its gain reduction behind the threshold
 * bar. User moves go through the controls' callbacks straight into the limiter's atomics, while
 * changes made elsewhere come back through changeListenerCallback, which sets the controls without
 * notification so the two directions can't loop. The knobs hold ms and the limiter samples, with
 * samplesPerMs converting both ways. frameChanged and paint read the live gain directly from the
 * limiter.
 */
#include "effects/dynamics/LimiterControl.h"
#include "effects/dynamics/DynamicsScale.h"
#include "ui/style/StyleSheet.h"

LimiterControl::LimiterControl (SimpleLimiter* l) : limiter (l)
{
    jassert (limiter != nullptr);

    addAndMakeVisible (thresholdSlider);
    thresholdSlider.setRange (-12.0, -3.0);
    thresholdSlider.setSliderStyle (juce::Slider::LinearBarVertical);
    thresholdSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    thresholdSlider.setColour (juce::Slider::trackColourId, juce::Colours::transparentBlack);
    // The meter is painted behind the bar: a translucent groove lets it show through.
    thresholdSlider.setColour (juce::Slider::backgroundColourId, juce::Colours::black.withAlpha (0.25f));
    thresholdSlider.onValueChange = [this] { limiter->threshold = (float) thresholdSlider.getValue(); };

    for (auto* knob : { &attackSlider, &releaseSlider })
    {
        addAndMakeVisible (*knob);
        knob->setTextValueSuffix ("ms");
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    }
    attackSlider.setRange (0.1, 20.0);
    attackSlider.onValueChange = [this] { writeAttack(); };
    releaseSlider.setRange (5.0, 2500.0);
    releaseSlider.onValueChange = [this] { writeRelease(); };

    addAndMakeVisible (enableButton);
    // With no default style sheet the button still works but gets no power icons.
    if (auto* style = StyleSheet::getDefault())
        enableButton.setImages (&style->powerIcon, nullptr, nullptr, nullptr, &style->powerOnIcon);
    // The click flips the toggle state before onClick runs, so the handler below reads the new
    // state.
    enableButton.setClickingTogglesState (true);
    enableButton.onClick = [this] { limiter->enabled = enableButton.getToggleState(); };
    enableButton.setToggleState (limiter->enabled.load(), juce::dontSendNotification);
    enableButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    enableButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);

    limiter->addChangeListener (this);
}

// The limiter outlives the strip, so a listener left registered would be called after its
// destruction.
LimiterControl::~LimiterControl() { limiter->removeChangeListener (this); }

double LimiterControl::samplesPerMs() const
{
    return (double) (float) sharedData->currentSampleRate.load() / 1000.0;
}

void LimiterControl::writeAttack()
{
    // 10 ms at 48 kHz is 480 samples, with a hold of 240; the hold is truncated to whole samples.
    const float attack = (float) (attackSlider.getValue() * samplesPerMs());
    limiter->attackLength = attack;
    limiter->holdLength = (int) (attack * 0.5f);
}

void LimiterControl::writeRelease()
{
    limiter->releaseLength = (float) (releaseSlider.getValue() * samplesPerMs());
}

void LimiterControl::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Shown clamped to the controls' ranges, never written back: only the user's moves write.
    const double perMs = samplesPerMs();
    enableButton.setToggleState (limiter->enabled.load(), juce::dontSendNotification);
    // A limiter threshold of 0 dB shows as -3, the top of the bar's range, while the limiter keeps
    // its 0.
    thresholdSlider.setValue (limiter->threshold.load(), juce::dontSendNotification);
    // The knobs need a known rate, as a rate of 0 would divide by zero; the button and the
    // threshold don't depend on it and are refreshed regardless.
    if (perMs > 0.0)
    {
        attackSlider.setValue (limiter->attackLength.load() / perMs, juce::dontSendNotification);
        releaseSlider.setValue (limiter->releaseLength.load() / perMs, juce::dontSendNotification);
    }
}

void LimiterControl::resized()
{
    const int w = getWidth(), h = getHeight();
    enableButton.setBounds (0, 0, 20, 20);
    thresholdSlider.setBounds (0, 70, 20, (int) ((h - 70) - 4));
    // A narrower strip leaves the knobs' bounds as they were: empty if it has never been wide
    // enough.
    if (w >= knobsMinWidth)
    {
        const int x = (int) ((float) w - 4.0f - 33.0f);
        // The attack knob is centred on a third of the height and the release knob 10 px below two
        // thirds: a height of 240 puts their tops at 63 and 153.
        attackSlider.setBounds (x, (int) ((float) (h / 3) - 16.5f), 33, 33);
        releaseSlider.setBounds (x, (int) ((float) (2 * h / 3) - 16.5f + 10.0f), 33, 33);
    }
}

juce::Rectangle<int> LimiterControl::gainBarBounds (juce::Rectangle<int> t, float gain) noexcept
{
    const float L = DynamicsScale::toDecibels (gain);
    // Gains above unity clamp to 0 and draw no bar.
    const float v = juce::jlimit (0.0f, 1.0f, -L / 24.0f);
    // 6 dB of reduction in a 176 px bar gives 0.25 and 44 px; at 24 dB the cap holds it to 172,
    // keeping a 2 px margin at both ends.
    const int height = juce::jmin (juce::jmax (t.getHeight() - 4, 0), (int) (v * (float) t.getHeight()));
    return { t.getX() + 2, t.getY() + 2, juce::jmax (t.getWidth() - 4, 0), height };
}

juce::Colour LimiterControl::gainBarColour (float gain) noexcept
{
    // Uses the same 24 dB scale as gainBarBounds, so length and colour move together: 12 dB gives
    // a brightness of 0.6.
    const float v = juce::jlimit (0.0f, 1.0f, -DynamicsScale::toDecibels (gain) / 24.0f);
    return juce::Colours::gold.withBrightness (0.3f + 0.6f * v).withRotatedHue (0.07f * v);
}

bool LimiterControl::frameChanged()
{
    // This pair is what paint reads from the limiter; any further live value drawn there has to
    // join it to count as a change.
    return keyChanged (shownGain, { limiter->enabled.load(), limiter->currentGain.load (std::memory_order_relaxed) });
}

void LimiterControl::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::widgetColourId).withAlpha ((juce::uint8) 0xA8));

    if (limiter->enabled.load())
    {
        const float gain = limiter->currentGain.load (std::memory_order_relaxed);
        g.setColour (gainBarColour (gain));
        g.fillRect (gainBarBounds (thresholdSlider.getBounds(), gain));
    }

    g.setColour (findColour (StyleSheet::textColourId).withAlpha ((juce::uint8) 0xA8));
    // The letters follow the knobs' bounds, so knobs that were never placed get no visible letter.
    for (auto [letter, knob] : { std::pair<const char*, juce::Slider*> { "A", &attackSlider }, { "R", &releaseSlider } })
        g.drawText (letter, knob->getX(), knob->getY() - 20, knob->getWidth(), 17, juce::Justification::centred, true);

    // The caption reads upwards along the left edge, between y = 25 and 63.
    g.addTransform (juce::AffineTransform (0.0f, 1.0f, -43.0f, -1.0f, 0.0f, 63.0f));
    // The transform maps (x, y) to (y - 43, 63 - x), so this box covers x = 0 to 20 and y = 25 to
    // 63 on the strip. It also applies to later drawing, so unrotated items belong above it.
    g.drawText (juce::String ("Limiter").toUpperCase(), 0, 43, 38, 20, juce::Justification::centredLeft, true);
}
