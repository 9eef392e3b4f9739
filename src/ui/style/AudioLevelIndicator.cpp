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
    shaped = false;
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

AudioLevelIndicator::Drawn AudioLevelIndicator::drawnFrom (const Channel& c) const
{
    // The renderer places edges in 256ths of a device pixel: a top that moved less than that
    // lands on the same coverage.
    const float steps = 256.0f * juce::Component::getApproximateScaleFactorForComponent (this) * (float) getHeight();
    return { juce::roundToInt (c.top * steps), juce::roundToInt (c.held * steps), c.peakColour.getARGB(), c.tintAlpha };
}

bool AudioLevelIndicator::frameChanged()
{
    // Asked at the display's frame, before any paint: a mixing tile drops the meter of a gone
    // strip only when it paints itself, so the strip must be checked here, not assumed.
    changedArea = {};
    auto* strip = node.get();
    if (strip == nullptr)
        return false;

    Channel next[2];
    int channel = 0;
    for (auto* meter : { &strip->rmsLeft, &strip->rmsRight })
    {
        const int c = channel++;
        meter->update();
        const float p = peakPosition (*meter);
        // The held peak decays every frame, drawn or not: a fall too small to draw this frame
        // adds up until it is.
        heldPeak[c] = nextHeldPeak (heldPeak[c], p);
        next[c] = { barTop (*meter), heldPeak[c], peakColourAt (p), redTintAlpha (p) };
        if (shaped)
            addChanges (c, shown[c], next[c]);
    }
    if (! shaped)
        changedArea = getLocalBounds();
    if (changedArea.isEmpty())
        return false;
    shown[0] = next[0];
    shown[1] = next[1];
    shaped = true;
    return true;
}

void AudioLevelIndicator::addChanges (int channel, const Channel& was, const Channel& is)
{
    const auto before = drawnFrom (was), after = drawnFrom (is);
    if (before == after)
        return;

    const int w = getWidth(), h = getHeight();
    // A channel's lines are half the width, centred in its half; the smoothing of an edge
    // reaches a pixel beyond it, and rounding to whole pixels one more.
    constexpr int margin = 2;
    const int left = channel == 0 ? 0 : w / 2 - margin;
    const int right = channel == 0 ? (w + 1) / 2 + margin : w;
    const auto rows = [&] (float from, float to) {
        const int top = (int) std::floor (juce::jmin (from, to)) - margin;
        const int bottom = (int) std::ceil (juce::jmax (from, to)) + margin;
        changedArea = changedArea.getUnion (juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom).getIntersection (getLocalBounds()));
    };

    const float fh = (float) h;
    if (before.tintAlpha != after.tintAlpha)
        rows (juce::jmin (was.top, is.top) * fh, fh);   // the tint lies over the whole bar
    else if (before.barTop != after.barTop)
        rows (was.top * fh, is.top * fh);
    if (before.heldAt != after.heldAt || before.peakColour != after.peakColour)
    {
        // The mark is 2 pixels high, from its place down.
        const float wasAt = (1.0f - was.held) * fh, isAt = (1.0f - is.held) * fh;
        rows (wasAt, wasAt + 2.0f);
        rows (isAt, isAt + 2.0f);
    }
}

void AudioLevelIndicator::repaintFrame()
{
    // A frame judged unchanged that is repainted anyway moved on the screen: all of it. Else one
    // rectangle around what changed: the two bars' tops and marks lie close together, and every
    // rectangle costs the window a blit of its own and each drawing under it a pass.
    repaint (changedArea.isEmpty() ? getLocalBounds() : changedArea);
}

void AudioLevelIndicator::paint (juce::Graphics& g)
{
    auto* strip = node.get();
    if (strip == nullptr || ! isShownOnScreen())
        return;

    const float w = (float) getWidth(), h = (float) getHeight();
    paintChannel (g, shown[0], w / 4.0f, w, h);
    paintChannel (g, shown[1], 3.0f * w / 4.0f, w, h);
}

void AudioLevelIndicator::paintChannel (juce::Graphics& g, const Channel& c, float x, float w, float h)
{
    g.setGradientFill (gradient);
    const juce::Line<float> bar (x, h, x, c.top * h);
    g.drawLine (bar, w / 2.0f - 1.0f);

    const float y = (1.0f - c.held) * h;
    g.setColour (c.peakColour);
    g.drawLine (x, y, x, y + 2.0f, w / 2.0f);

    if (c.tintAlpha > 0)
    {
        g.setColour (juce::Colours::red.withAlpha ((juce::uint8) c.tintAlpha));
        g.drawLine (bar, w / 2.0f - 1.0f);
    }
}
