#include "ui/looper/LooperSpacePad.h"
#include "engine/SamplePlayer.h"
#include "ui/style/ViewTransport.h"

LooperSpacePad::LooperSpacePad (SamplePlayer* p)
    : colour (juce::Colours::red.withRotatedHue (juce::Random().nextFloat())),
      player (p)
{
}

LooperSpacePad::~LooperSpacePad() = default;

void LooperSpacePad::setPlayer (SamplePlayer* newPlayer) { player = newPlayer; }
SamplePlayer* LooperSpacePad::getPlayer() const { return player.get(); }

void LooperSpacePad::mouseDown (const juce::MouseEvent&)
{
    if (auto* p = player.get())
        p->focus();
}

double LooperSpacePad::ringWindow (const juce::AudioPlayHead::PositionInfo& position, double sampleRate) noexcept
{
    constexpr double twoDefaultBars = 88200.0;
    const double bar = ViewTransport::samplesPerBar (position, sampleRate, -1.0);
    return bar > 0.0 ? 2.0 * bar : twoDefaultBars;
}

bool LooperSpacePad::drawsEveryFrame() const
{
    auto* p = player.get();
    return p != nullptr && (p->isPlaying() || p->isRecording.load() || p->isStacking.load());
}

bool LooperSpacePad::frameChanged()
{
    auto* p = player.get();
    if (p == nullptr)
        return keyChanged (stillFrame, {});
    if (drawsEveryFrame())
    {
        stillFrame = {};
        return true;
    }

    // The clip's loader writes the level cache under the clip's lock; its revision says the
    // cache changed without that lock, same-sized rebuilds included.
    const auto* clip = p->clip.get();
    return keyChanged (stillFrame, { ringWindow (sharedData->playHead.getPositionInfo(), sharedData->currentSampleRate.load()),
                                     p->getClipLength(), p->playPosition.load(), p->playMode.load() == 0, p->isFocused(),
                                     (const void*) clip, clip != nullptr ? clip->cacheRevision.load() : 0, rotation,
                                     (const void*) p });
}

void LooperSpacePad::repaintFrame()
{
    if (repaintThrough != nullptr)
        repaintThrough (*this);
    else
        repaint();
}

void LooperSpacePad::paint (juce::Graphics& g) { paintRing (g, true); }

void LooperSpacePad::paintRing (juce::Graphics& g, bool fromImages)
{
    auto* p = player.get();
    if (p == nullptr || getWidth() <= 0)
        return;

    const int w = getWidth(), h = getHeight();
    const float wf = (float) w;
    const double window = ringWindow (sharedData->playHead.getPositionInfo(), sharedData->currentSampleRate.load());
    const int length = p->getClipLength();
    const bool loaded = length > 0;
    const float pos = p->playPosition.load();
    const bool looping = p->playMode.load() == 0;
    const int resolution = juce::jmax (1, (int) (window / wf));

    outer.clear();
    inner.clear();
    for (int x = w - 1; x >= 0; --x)
    {
        float t = 0.0f;
        if (loaded)
        {
            int index = (int) ((float) x / wf * (float) window - 0.5f * (float) window + pos);
            if (looping && (index < 0 || index >= length))
                index = ((index % length) + length) % length;
            t = ViewTransport::levelToHeight (p->getCachedRMS (index, resolution, -1));
        }
        const float theta = (float) x / wf * juce::MathConstants<float>::twoPi + rotation;
        const juce::Point<float> direction (std::cos (theta), std::sin (theta));
        const auto o = direction * (-(0.15f + 0.35f * t) * wf);
        const auto i = direction * (-(0.15f - 0.1f * t) * wf);
        if (x == w - 1)
        {
            outer.startNewSubPath (o);
            inner.startNewSubPath (i);
        }
        else
        {
            outer.lineTo (o);
            inner.lineTo (i);
        }
    }
    outer.closeSubPath();
    inner.closeSubPath();
    const auto centre = juce::AffineTransform::translation ((float) (w / 2), (float) (h / 2));
    outer.applyTransform (centre);
    inner.applyTransform (centre);

    const bool focused = p->isFocused();
    const bool writing = p->isRecording.load() || p->isStacking.load();
    auto c = focused ? colour.withMultipliedBrightness (0.8f) : colour.withMultipliedBrightness (0.3f).withMultipliedSaturation (0.5f);
    if (writing)
        c = c.interpolatedWith (juce::Colours::red, 0.9f);

    const juce::Point<float> g0 ((float) (w / 2) - 0.5f * wf * std::cos (rotation), (float) (h / 2) - 0.5f * wf * std::sin (rotation));
    juce::ColourGradient fill (c.withRotatedHue (-0.3f).withAlpha ((juce::uint8) 0x0d), g0,
                               c, g0 + juce::Point<float> ((float) ((2 * w) / 3), 0.0f), true);
    fill.addColour (0.5, c.withRotatedHue (-0.2f).withAlpha ((juce::uint8) 0x1a));
    auto strokeFill = fill;
    strokeFill.setColour (strokeFill.getNumColours() - 1,
                          focused ? colour.withRotatedHue (0.15f)
                                  : colour.withMultipliedBrightness (0.3f).withMultipliedSaturation (0.5f).withRotatedHue (0.1f));

    // The body's shade depends on the size, colour, focus and rotation only, not on the frame.
    if (fromImages)
        bodyShade.fillPath (g, outer, fill, w, h);
    else
    {
        g.setGradientFill (fill);
        g.fillPath (outer);
    }
    // The outline is shaded by its gradient directly: it covers few pixels, and clipping to its
    // stroke to draw an image cost more than the gradient saved. Stroked as Graphics::strokePath
    // strokes, into a path kept between frames.
    outline.clear();
    juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (outline, outer, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
    g.setGradientFill (strokeFill);
    g.fillPath (outline);

    if (p->isPlaying() && p->clip != nullptr)
    {
        const int res = juce::jmax (1, (int) p->clip->cacheResolution);
        const float t = ViewTransport::levelToHeight (p->getCachedRMS ((int) pos, res, -1));
        const float m = rotation + juce::MathConstants<float>::pi;
        const juce::Point<float> mid ((float) w / 2.0f, (float) h / 2.0f), dir (std::cos (m), std::sin (m));
        g.setColour (findColour (10005));
        g.drawLine (juce::Line<float> (mid - dir * ((0.15f + 0.35f * t) * wf), mid - dir * ((0.15f - 0.1f * t) * wf)), 2.0f);
    }

    g.setColour (writing ? juce::Colours::darkred.withMultipliedBrightness (0.5f) : juce::Colours::black);
    g.fillPath (inner);
}
