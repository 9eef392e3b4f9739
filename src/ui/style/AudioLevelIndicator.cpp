#include "ui/style/AudioLevelIndicator.h"
#include "framework/AudioNode.h"
#include "parameters/ParameterValueObject.h"

#include <cmath>

AudioLevelIndicator::AudioLevelIndicator (AudioNode* n, const juce::String& name)
    : node (n)
{
    setName (name);
    setWantsKeyboardFocus (false);
    if (node != nullptr)
        addSliderParam (&node->volume, true);
}

AudioLevelIndicator::~AudioLevelIndicator() = default;

void AudioLevelIndicator::addSliderParam (MidiParam* param, bool adoptRange)
{
    slider = std::make_unique<TW_Slider> (param);
    addAndMakeVisible (*slider);

    if (param == nullptr)
        return;

    if (getName().isEmpty())
        setName (param->getName (10).substring (0, 10));
    if (slider->getName() != getName())
    {
        slider->setName (getName());
        slider->refreshLabel();
    }
    slider->style = 1;

    auto& props = param->getValueObject()->getActiveProps();
    const auto start = props.fullRange.start, end = props.fullRange.end;
    // A reset puts the strip back at 0 (dB, for a volume), wherever 0 lies in the range.
    if (end != start)
        props.defaultValue = (0.0f - start) / (end - start);
    if (adoptRange)
    {
        range.setStart (start);
        range.setEnd (end);
    }

    sliderVisible = true;
    resized();
}

void AudioLevelIndicator::resized()
{
    const int w = getWidth(), h = getHeight();
    if (slider != nullptr)
    {
        slider->setBounds (0, 0, w, h);
        slider->setVisible (w >= 11 && h >= 31 && sliderVisible);
    }

    gradient = juce::ColourGradient (juce::Colours::darkgreen.withAlpha (0.0f).withSaturation (0.9f), 0.0f, (float) h,
                                     juce::Colours::red, 0.0f, 0.0f, false);
    gradient.addColour (0.45, juce::Colours::green.withBrightness (0.9f).withSaturation (0.9f));
    gradient.addColour (0.6, juce::Colours::yellow.withBrightness (0.9f).withSaturation (0.9f));
    gradient.addColour (0.8, juce::Colours::orange.withBrightness (0.9f).withSaturation (0.9f));
}

int AudioLevelIndicator::redTintAlpha (float p) noexcept
{
    if (! (p > 0.85f))
        return 0;
    return juce::roundToInt (255.0f * juce::jmin (1.0f, (p - 0.85f) * 0.33f / 0.15f));
}

float AudioLevelIndicator::nextHeldPeak (float held, float p) noexcept
{
    return p > held ? p : 0.95f * held + 0.05f * p;
}

float AudioLevelIndicator::toScale (float gain) const noexcept
{
    const float dB = gain > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (gain)) : -100.0f;
    const float span = range.getLength();
    return span != 0.0f ? (dB - range.getStart()) / span : 0.0f;
}

float AudioLevelIndicator::barTop (const RunningRMS& meter) const noexcept
{
    const float n = toScale ((float) meter.getRMS());
    return n < 0.0f ? 1.0f : 1.0f - juce::jmin (1.0f, n);
}

float AudioLevelIndicator::peakPosition (const RunningRMS& meter) const noexcept
{
    return juce::jlimit (0.0f, 1.0f, toScale (std::abs (meter.getPeak())));
}

juce::Colour AudioLevelIndicator::peakColourAt (float p) const
{
    const auto c = (p > 0.0f && gradient.getNumColours() >= 2) ? gradient.getColourAtPosition (p) : gradient.getColour (0);
    return c.withMultipliedBrightness (1.25f);
}

AudioLevelIndicator::Drawn AudioLevelIndicator::drawnFrom (float top, float p) const
{
    // The renderer places edges in 256ths of a device pixel: a top that moved less than that
    // lands on the same coverage.
    const float steps = 256.0f * juce::Component::getApproximateScaleFactorForComponent (this);
    return { juce::roundToInt (top * (float) getHeight() * steps), peakColourAt (p).getARGB(), redTintAlpha (p) };
}

bool AudioLevelIndicator::frameChanged()
{
    // Asked at the display's frame, before any paint: a mixing tile drops the meter of a gone
    // strip only when it paints itself, so the strip must be checked here, not assumed.
    auto* strip = node.get();
    if (strip == nullptr)
        return false;

    // A held peak closer to the peak than a 256th of a pixel draws the same pixels: at rest.
    const float restingStep = 1.0f / (256.0f * (float) juce::jmax (1, getHeight()));
    bool changed = false;
    int channel = 0;
    for (auto* meter : { &strip->rmsLeft, &strip->rmsRight })
    {
        const int c = channel++;
        meter->update();
        const float p = peakPosition (*meter);
        if (! (drawnFrom (barTop (*meter), p) == painted[c]) || std::abs (heldPeak[c] - p) >= restingStep)
            changed = true;
    }
    return changed;
}

void AudioLevelIndicator::paint (juce::Graphics& g)
{
    auto* strip = node.get();
    if (strip == nullptr || ! isShownOnScreen())
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    paintChannel (g, strip->rmsLeft, 0, w / 4.0f, w, h);
    paintChannel (g, strip->rmsRight, 1, 3.0f * w / 4.0f, w, h);
}

void AudioLevelIndicator::paintChannel (juce::Graphics& g, RunningRMS& meter, int channel, float x, float w, float h)
{
    g.setGradientFill (gradient);
    meter.update();
    const float top = barTop (meter);
    const juce::Line<float> bar (x, h, x, top * h);
    g.drawLine (bar, w / 2.0f - 1.0f);

    // The peak is read after a second update, so it includes what arrived while the bar was drawn.
    meter.update();
    const float p = peakPosition (meter);
    painted[channel] = drawnFrom (top, p);
    const auto peakColour = peakColourAt (p);

    heldPeak[channel] = nextHeldPeak (heldPeak[channel], p);
    const float y = (1.0f - heldPeak[channel]) * h;
    g.setColour (peakColour);
    g.drawLine (x, y, x, y + 2.0f, w / 2.0f);

    if (const int alpha = redTintAlpha (p); alpha > 0)
    {
        g.setColour (juce::Colours::red.withAlpha ((juce::uint8) alpha));
        g.drawLine (bar, w / 2.0f - 1.0f);
    }
}
