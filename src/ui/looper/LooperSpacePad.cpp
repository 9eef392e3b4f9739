#include "ui/looper/LooperSpacePad.h"
#include "engine/SamplePlayer.h"
#include "ui/style/ViewTransport.h"

#include <limits>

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

bool LooperSpacePad::Ring::sameShading (const Ring& other) const noexcept
{
    return valid && other.valid && width == other.width && height == other.height && rotation == other.rotation
           && std::equal (std::begin (colours), std::end (colours), std::begin (other.colours))
           && levels.size() == other.levels.size();
}

namespace
{
/** Bounds of points, kept by hand: juce's union of rectangles drops empty ones, as single
    points are. */
struct Box
{
    float left = std::numeric_limits<float>::max(), top = left, right = -left, bottom = -left;
    void add (juce::Point<float> p) noexcept
    {
        left = juce::jmin (left, p.x);
        right = juce::jmax (right, p.x);
        top = juce::jmin (top, p.y);
        bottom = juce::jmax (bottom, p.y);
    }
    juce::Rectangle<int> bounds (float margin) const
    {
        return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom).expanded (margin).getSmallestIntegerContainer();
    }
};
}   // namespace

juce::RectangleList<int> LooperSpacePad::changedArea (const Ring& a, const Ring& b)
{
    juce::RectangleList<int> area;
    const int w = (int) a.levels.size();
    if (! a.sameShading (b) || w == 0)
    {
        area.add (0, 0, juce::jmax (a.width, b.width), juce::jmax (a.height, b.height));
        return area;
    }

    // A column's edge is joined to both neighbours, and the path closes from the last column
    // to the first: a changed level moves the segments on either side.
    std::vector<bool> touched ((size_t) w, false);
    for (int x = 0; x < w; ++x)
        if (a.levels[(size_t) x] != b.levels[(size_t) x])
            for (int d = -1; d <= 1; ++d)
                touched[(size_t) ((x + d + w) % w)] = true;

    const float wf = (float) w;
    const juce::Point<float> centre ((float) (a.width / 2), (float) (a.height / 2));
    // The outline's mitered joints reach three half-widths past the edge, and antialiasing a
    // pixel more; one more for the rounding of the box.
    constexpr float margin = 6.0f;
    // Runs of an eighth of the ring keep the boxes close to its outer edge, where most of what
    // moves lies, and few: a window's clip of many boxes costs more to draw through than it saves.
    const int longestRun = juce::jmax (8, (w + 7) / 8);
    Box innerEdge;
    for (int x = 0; x < w;)
    {
        if (! touched[(size_t) x])
        {
            ++x;
            continue;
        }
        Box outerEdge;
        for (int end = juce::jmin (w, x + longestRun); x < end && touched[(size_t) x]; ++x)
        {
            const float theta = (float) x / wf * juce::MathConstants<float>::twoPi + a.rotation;
            const juce::Point<float> direction (std::cos (theta), std::sin (theta));
            for (const auto* ring : { &a, &b })
            {
                const float t = ring->levels[(size_t) x];
                outerEdge.add (centre + direction * (-(0.15f + 0.35f * t) * wf));
                innerEdge.add (centre + direction * (-(0.15f - 0.1f * t) * wf));
            }
        }
        area.add (outerEdge.bounds (margin));
    }
    // The hole is small: one box for all of its edge that moved.
    if (innerEdge.left <= innerEdge.right)
        area.add (innerEdge.bounds (margin));

    if (a.marker != b.marker || a.markerLevel != b.markerLevel)
        for (const auto* ring : { &a, &b })
            if (ring->marker)
            {
                const float m = ring->rotation + juce::MathConstants<float>::pi;
                const juce::Point<float> mid ((float) ring->width / 2.0f, (float) ring->height / 2.0f), dir (std::cos (m), std::sin (m));
                const auto p0 = mid - dir * ((0.15f + 0.35f * ring->markerLevel) * wf);
                const auto p1 = mid - dir * ((0.15f - 0.1f * ring->markerLevel) * wf);
                area.add (juce::Rectangle<float> (p0, p1).expanded (4.0f).getSmallestIntegerContainer());
            }

    area.clipTo (juce::Rectangle<int> (0, 0, a.width, a.height));
    area.consolidate();
    return area;
}

bool LooperSpacePad::frameChanged()
{
    next = shown;
    nextArea.clear();
    auto* p = player.get();
    if (p == nullptr)
        return keyChanged (stillFrame, {});
    if (drawsEveryFrame())
    {
        // The ring turns with the play position, but only where the levels under it differ do
        // its pixels change: a steady passage moves only the edges, a silent one nothing.
        stillFrame = {};
        next = measure();
        nextArea = changedArea (shown, next);
        return ! nextArea.isEmpty();
    }

    // The clip's loader writes the level cache under the clip's lock; its revision says the
    // cache changed without that lock, same-sized rebuilds included.
    const auto* clip = p->clip.get();
    const bool changed = keyChanged (stillFrame, { ringWindow (sharedData->playHead.getPositionInfo(), sharedData->currentSampleRate.load()),
                                                   p->getClipLength(), p->playPosition.load(), p->playMode.load() == 0, p->isFocused(),
                                                   (const void*) clip, clip != nullptr ? clip->cacheRevision.load() : 0, rotation,
                                                   (const void*) p });
    if (changed)
    {
        next = measure();
        nextArea = changedArea (shown, next);
    }
    return changed;
}

void LooperSpacePad::repaintFrame()
{
    const auto whole = getLocalBounds();
    // A frame asked for a move alone, or one whose area is most of the pad, repaints it all.
    juce::int64 changed = 0;
    for (const auto& r : nextArea)
        changed += (juce::int64) r.getWidth() * r.getHeight();
    if (nextArea.isEmpty() || changed * 5 > (juce::int64) whole.getWidth() * whole.getHeight() * 3)
    {
        nextArea.clear();
        nextArea.add (whole);
    }
    for (const auto& r : nextArea)
        repaint (r);
}

juce::Colour LooperSpacePad::bodyColour (bool focused, bool writing) const
{
    auto c = focused ? colour.withMultipliedBrightness (0.8f) : colour.withMultipliedBrightness (0.3f).withMultipliedSaturation (0.5f);
    return writing ? c.interpolatedWith (juce::Colours::red, 0.9f) : c;
}

LooperSpacePad::Ring LooperSpacePad::measure() const
{
    Ring ring;
    auto* p = player.get();
    if (p == nullptr || getWidth() <= 0)
        return ring;

    const int w = getWidth();
    const float wf = (float) w;
    ring.width = w;
    ring.height = getHeight();
    ring.rotation = rotation;
    ring.valid = true;

    const double window = ringWindow (sharedData->playHead.getPositionInfo(), sharedData->currentSampleRate.load());
    const int length = p->getClipLength();
    const bool loaded = length > 0;
    const float pos = p->playPosition.load();
    const bool looping = p->playMode.load() == 0;
    const int resolution = juce::jmax (1, (int) (window / wf));
    ring.levels.assign ((size_t) w, 0.0f);
    if (loaded)
        for (int x = 0; x < w; ++x)
        {
            int index = (int) ((float) x / wf * (float) window - 0.5f * (float) window + pos);
            if (looping && (index < 0 || index >= length))
                index = ((index % length) + length) % length;
            ring.levels[(size_t) x] = ViewTransport::levelToHeight (p->getCachedRMS (index, resolution, -1));
        }

    if (p->isPlaying() && p->clip != nullptr)
    {
        ring.marker = true;
        const int res = juce::jmax (1, (int) p->clip->cacheResolution);
        ring.markerLevel = ViewTransport::levelToHeight (p->getCachedRMS ((int) pos, res, -1));
    }

    const bool focused = p->isFocused();
    const bool writing = p->isRecording.load() || p->isStacking.load();
    ring.colours[0] = bodyColour (focused, writing).getARGB();
    ring.colours[1] = (focused ? colour.withRotatedHue (0.15f)
                               : colour.withMultipliedBrightness (0.3f).withMultipliedSaturation (0.5f).withRotatedHue (0.1f))
                          .getARGB();
    ring.colours[2] = (writing ? juce::Colours::darkred.withMultipliedBrightness (0.5f) : juce::Colours::black).getARGB();
    ring.colours[3] = findColour (10005).getARGB();
    return ring;
}

void LooperSpacePad::paint (juce::Graphics& g)
{
    // The display's frames draw the ring they measured, so that what lies outside the area they
    // repainted still matches; any other paint (a neighbour's frame, an uncovered window) draws
    // the ring the screen shows.
    const bool displayFrame = frameDue;
    frameDue = false;
    if (displayFrame && next.valid && next.width == getWidth() && next.height == getHeight())
        shown = next;
    else if (! shown.valid || shown.width != getWidth() || shown.height != getHeight() || player.get() == nullptr)
        shown = measure();
    if (shown.valid)
        drawRing (g, shown, true);
}

void LooperSpacePad::paintRing (juce::Graphics& g, bool fromImages)
{
    const auto ring = measure();
    if (ring.valid)
        drawRing (g, ring, fromImages);
}

void LooperSpacePad::drawRing (juce::Graphics& g, const Ring& ring, bool fromImages)
{
    const int w = ring.width, h = ring.height;
    const float wf = (float) w;
    const float ringRotation = ring.rotation;

    outer.clear();
    inner.clear();
    for (int x = w - 1; x >= 0; --x)
    {
        const float t = ring.levels[(size_t) x];
        const float theta = (float) x / wf * juce::MathConstants<float>::twoPi + ringRotation;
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

    const auto c = juce::Colour (ring.colours[0]);
    const juce::Point<float> g0 ((float) (w / 2) - 0.5f * wf * std::cos (ringRotation), (float) (h / 2) - 0.5f * wf * std::sin (ringRotation));
    juce::ColourGradient fill (c.withRotatedHue (-0.3f).withAlpha ((juce::uint8) 0x0d), g0,
                               c, g0 + juce::Point<float> ((float) ((2 * w) / 3), 0.0f), true);
    fill.addColour (0.5, c.withRotatedHue (-0.2f).withAlpha ((juce::uint8) 0x1a));
    auto strokeFill = fill;
    strokeFill.setColour (strokeFill.getNumColours() - 1, juce::Colour (ring.colours[1]));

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

    if (ring.marker)
    {
        const float t = ring.markerLevel;
        const float m = ringRotation + juce::MathConstants<float>::pi;
        const juce::Point<float> mid ((float) w / 2.0f, (float) h / 2.0f), dir (std::cos (m), std::sin (m));
        g.setColour (juce::Colour (ring.colours[3]));
        g.drawLine (juce::Line<float> (mid - dir * ((0.15f + 0.35f * t) * wf), mid - dir * ((0.15f - 0.1f * t) * wf)), 2.0f);
    }

    g.setColour (juce::Colour (ring.colours[2]));
    g.fillPath (inner);
}
