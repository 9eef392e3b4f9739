/*
 * Turns a player's state into a ring in separate steps. frameChanged() shapes a frame of
 * fixed-point coordinates and colours, compares it with the one last drawn and collects the
 * rectangles that differ; repaintFrame() then passes these on, so it has to follow frameChanged().
 * Painting works from the drawn frame and from paths that are rebuilt when that frame or the pixel
 * scale changes. It shapes a frame itself just when none of the current size exists. Integer
 * coordinates let two frames be compared point by point.
 */
#include "ui/looper/LooperSpacePad.h"
#include "engine/SamplePlayer.h"
#include "ui/style/ViewTransport.h"
#include <limits>

namespace
{
/** A point in 256ths of a pixel, rounded as juce's edge tables round it, and back. */
juce::Point<int> toFixed (juce::Point<float> q) noexcept { return { juce::roundToInt (q.x * 256.0f), juce::roundToInt (q.y * 256.0f) }; }
juce::Point<float> fromFixed (juce::Point<int> q) noexcept { return { (float) q.x / 256.0f, (float) q.y / 256.0f }; }
}   // namespace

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
    // Used when the transport gives no usable bar length; a bar of 96000 samples gives a window of
    // 192000.
    constexpr double twoDefaultBars = 88200.0;
    const double bar = ViewTransport::samplesPerBar (position, sampleRate, -1.0);
    return bar > 0.0 ? 2.0 * bar : twoDefaultBars;
}

bool LooperSpacePad::drawsEveryFrame() const
{
    auto* p = player.get();
    return p != nullptr && (p->isPlaying() || p->isRecording.load() || p->isStacking.load());
}

// Compares the number of points but not their places, which takeMoves() checks one by one. The
// marker's colour is 0 in a frame without a marker, so a marker that appears or goes normally
// counts as a new look and repaints the whole pad.
bool LooperSpacePad::Frame::sameLook (const Frame& other) const noexcept
{
    return width == other.width && height == other.height && rotation == other.rotation && body == other.body
           && strokeEnd == other.strokeEnd && marker == other.marker && hole == other.hole
           && outer.size() == other.outer.size();
}

bool LooperSpacePad::frameChanged()
{
    // Stays empty when nothing changed, which repaintFrame() takes as a request for the whole pad.
    changedArea.clear();
    auto* p = player.get();
    const bool sized = shaped && drawn.width == getWidth() && drawn.height == getHeight();
    if (p != nullptr && ! drawsEveryFrame())
    {
        // The clip's loader writes the level cache under the clip's lock; its revision says the
        // cache changed without that lock, same-sized rebuilds included.
        const auto* clip = p->clip.get();
        const bool still = ! keyChanged (stillFrame, { ringWindow (sharedData->playHead.getPositionInfo(), sharedData->currentSampleRate.load()),
                                                       p->getClipLength(), p->playPosition.load(), p->playMode.load() == 0, p->isFocused(),
                                                       (const void*) clip, clip != nullptr ? clip->cacheRevision.load() : 0, rotation,
                                                       colour.getARGB(), (const void*) p });
        // The size is tested apart because the key does not hold it; without the test, a still pad
        // that was resized would keep its old shape.
        if (still && sized)
            return false;
    }
    else
        stillFrame = {};

    // While the player is busy or gone the key is reset to one with a null player. No live player
    // matches that, so the first still frame after playing is shaped again.
    shape (next);
    if (sized && drawn.sameLook (next))
        return takeMoves (next);

    changedArea.add (getLocalBounds());
    // Swapping keeps the point buffers of both frames allocated for the next shape().
    std::swap (drawn, next);
    shaped = true;
    pathsBuilt = false;
    return true;
}

// Points are compared with their drawn places and not with the previous frame, so slow drift adds
// up until it shows: at 5 units a frame, 5, 10 and 15 are left alone and the fourth frame's 20
// passes the tolerance of 16. Needs frames with equal point counts, which sameLook() has checked.
bool LooperSpacePad::takeMoves (const Frame& now)
{
    const auto moved = [] (juce::Point<int> a, juce::Point<int> b) {
        return std::abs (a.x - b.x) > stillTolerance || std::abs (a.y - b.y) > stillTolerance;
    };
    // Beyond a point's own place: the 2-pixel outline's mitred corners reach 3 pixels out, and
    // the edge's smoothing one more.
    constexpr int margin = 5;
    // Rounds outwards to whole pixels before growing: 300 to 600 in 256ths becomes pixels 1 to 3,
    // and with a margin of 5, -4 to 8.
    const auto toPixels = [] (int left, int top, int right, int bottom, int grow) {
        return juce::Rectangle<int>::leftTopRightBottom ((left >> 8) - grow, (top >> 8) - grow, ((right + 255) >> 8) + grow,
                                                         ((bottom + 255) >> 8) + grow);
    };
    // The outer and the inner edge apart: a rise of level moves both, far apart on the pad.
    for (auto [was, is] : { std::pair { &drawn.outer, &now.outer }, std::pair { &drawn.inner, &now.inner } })
    {
        const int n = (int) is->size();
        // Wraps the neighbours at the seam: -1 reads the last point and n the first.
        const auto at = [n] (const std::vector<juce::Point<int>>& v, int k) { return v[(size_t) ((k + n) % n)]; };
        for (int i = 0; i < n;)
        {
            if (! moved (at (*was, i), at (*is, i)))
            {
                ++i;
                continue;
            }
            // A stretch is a run of moved neighbours. If points 4 to 6 moved, the box spans points
            // 3 to 7 in both their old and new places. A run across the seam is handled as two
            // stretches, and the first has already covered the old line between them.
            int end = i;
            while (end + 1 < n && moved (at (*was, end + 1), at (*is, end + 1)))
                ++end;
            // The lines into and out of the stretch move with it; the path is closed, so the
            // first point's neighbour is the last.
            int left = std::numeric_limits<int>::max(), top = left, right = std::numeric_limits<int>::min(), bottom = right;
            for (int k = i - 1; k <= end + 1; ++k)
                for (const auto& q : { at (*was, k), at (*is, k) })
                {
                    left = juce::jmin (left, q.x);
                    right = juce::jmax (right, q.x);
                    top = juce::jmin (top, q.y);
                    bottom = juce::jmax (bottom, q.y);
                }
            changedArea.add (toPixels (left, top, right, bottom, margin));
            // Copied after the box is taken, since the box needs the old places. Points within the
            // tolerance keep their drawn place.
            for (int k = i; k <= end; ++k)
                (*was)[(size_t) k] = (*is)[(size_t) k];
            i = end + 1;
        }
    }

    if (drawn.hasMarker != now.hasMarker || moved (drawn.markerFrom, now.markerFrom) || moved (drawn.markerTo, now.markerTo))
    {
        // The old place is needed to erase the line and the new one to draw it, so the drawn
        // marker is updated afterwards.
        for (const Frame* f : std::initializer_list<const Frame*> { &drawn, &now })
            if (f->hasMarker)
                changedArea.add (toPixels (juce::jmin (f->markerFrom.x, f->markerTo.x), juce::jmin (f->markerFrom.y, f->markerTo.y),
                                           juce::jmax (f->markerFrom.x, f->markerTo.x), juce::jmax (f->markerFrom.y, f->markerTo.y), 3));
        drawn.hasMarker = now.hasMarker;
        drawn.markerFrom = now.markerFrom;
        drawn.markerTo = now.markerTo;
    }

    if (changedArea.isEmpty())
        return false;
    const auto whole = getLocalBounds();
    // The margins can reach beyond the pad's edge.
    changedArea.clipTo (whole);
    // Past half the pad, many small areas cost more than one.
    juce::int64 area = 0;
    // A RectangleList holds no overlapping rectangles, so the sum is the true area. On a 100 x 100
    // pad, 5001 changed pixels are enough to repaint it whole.
    for (const auto& r : changedArea)
        area += (juce::int64) r.getWidth() * r.getHeight();
    if (2 * area > (juce::int64) whole.getWidth() * whole.getHeight())
    {
        changedArea.clear();
        changedArea.add (whole);
    }
    pathsBuilt = false;
    return true;
}

void LooperSpacePad::repaintFrame()
{
    // A frame judged unchanged that is repainted anyway moved on the screen: all of it.
    if (changedArea.isEmpty())
        changedArea.add (getLocalBounds());
    if (repaintThrough != nullptr)
        repaintThrough (*this, changedArea);
    else
        for (const auto& r : changedArea)
            repaint (r);
}

void LooperSpacePad::shape (Frame& f) const
{
    auto* p = player.get();
    const int w = getWidth(), h = getHeight();
    f.width = w;
    f.height = h;
    f.rotation = rotation;
    // Every field is reset because the frame is reused; clearing the vectors keeps their memory.
    f.outer.clear();
    f.inner.clear();
    f.hasMarker = false;
    f.markerFrom = f.markerTo = {};
    f.body = f.strokeEnd = f.marker = f.hole = 0;
    // Leaves a frame without points, for which paintRing() draws nothing.
    if (p == nullptr || w <= 0)
        return;

    const float wf = (float) w;
    const double window = ringWindow (sharedData->playHead.getPositionInfo(), sharedData->currentSampleRate.load());
    const int length = p->getClipLength();
    const bool loaded = length > 0;
    const float pos = p->playPosition.load();
    const bool looping = p->playMode.load() == 0;
    // Samples per point of the ring: a window of 176400 on a pad 200 wide gives 882. It never
    // falls below 1.
    const int resolution = juce::jmax (1, (int) (window / wf));
    const juce::Point<float> centre ((float) (w / 2), (float) (h / 2));

    // The directions of the ring's points depend on its size and turn alone.
    if (directionsWidth != w || directionsRotation != rotation)
    {
        directions.clear();
        directions.reserve ((size_t) w);
        // Filled from the highest x down, so the direction for x is at w - 1 - x, as the loop
        // below reads it.
        for (int x = w - 1; x >= 0; --x)
        {
            const float theta = (float) x / wf * juce::MathConstants<float>::twoPi + rotation;
            directions.emplace_back (std::cos (theta), std::sin (theta));
        }
        directionsWidth = w;
        directionsRotation = rotation;
    }
    f.outer.reserve ((size_t) w);
    f.inner.reserve ((size_t) w);
    for (int x = w - 1; x >= 0; --x)
    {
        // Without a clip the level stays 0 and the ring is a plain circle.
        float t = 0.0f;
        if (loaded)
        {
            // The window is centred on the play position: x = w / 2 reads pos itself, and x = 0
            // half a window before it.
            int index = (int) ((float) x / wf * (float) window - 0.5f * (float) window + pos);
            // Adding the length after the first remainder handles negative indices: with length
            // 30000, -43100 leaves -13100, which becomes 16900.
            if (looping && (index < 0 || index >= length))
                index = ((index % length) + length) % length;
            t = ViewTransport::levelToHeight (p->getCachedRMS (index, resolution, -1));
        }
        const auto direction = directions[(size_t) (w - 1 - x)];
        // Level pushes the two edges apart from a common radius of 0.15 of the width. At w = 200
        // both lie 30 pixels out for t = 0; for t = 1 the outer edge is at 100 and the inner at
        // 10. The minus sign turns each point to the opposite side of the centre.
        f.outer.push_back (toFixed (direction * (-(0.15f + 0.35f * t) * wf) + centre));
        f.inner.push_back (toFixed (direction * (-(0.15f - 0.1f * t) * wf) + centre));
    }

    const bool focused = p->isFocused();
    const bool writing = p->isRecording.load() || p->isStacking.load();
    auto c = focused ? colour.withMultipliedBrightness (0.8f) : colour.withMultipliedBrightness (0.3f).withMultipliedSaturation (0.5f);
    if (writing)
        c = c.interpolatedWith (juce::Colours::red, 0.9f);
    // Colours are kept as plain ARGB values for sameLook(), so a change of focus or recording
    // state repaints the whole pad.
    f.body = c.getARGB();
    f.strokeEnd = (focused ? colour.withRotatedHue (0.15f)
                           : colour.withMultipliedBrightness (0.3f).withMultipliedSaturation (0.5f).withRotatedHue (0.1f))
                      .getARGB();
    f.hole = (writing ? juce::Colours::darkred.withMultipliedBrightness (0.5f) : juce::Colours::black).getARGB();

    if (p->isPlaying() && p->clip != nullptr)
    {
        const int res = juce::jmax (1, (int) p->clip->cacheResolution);
        const float t = ViewTransport::levelToHeight (p->getCachedRMS ((int) pos, res, -1));
        // The angle of x = w / 2, where the ring shows the play position. With the same minus sign
        // as the ring, the marker points along the rotation itself: straight up at minus half pi.
        const float m = rotation + juce::MathConstants<float>::pi;
        const juce::Point<float> mid (wf / 2.0f, (float) h / 2.0f), dir (std::cos (m), std::sin (m));
        f.hasMarker = true;
        // Runs from the outer to the inner edge for the level at the play position, using the same
        // radii as the ring.
        f.markerFrom = toFixed (mid - dir * ((0.15f + 0.35f * t) * wf));
        f.markerTo = toFixed (mid - dir * ((0.15f - 0.1f * t) * wf));
        f.marker = findColour (10005).getARGB();
    }
}

void LooperSpacePad::buildPaths (float pixelScale)
{
    outer.clear();
    inner.clear();
    for (size_t i = 0; i < drawn.outer.size(); ++i)
    {
        if (i == 0)
        {
            outer.startNewSubPath (fromFixed (drawn.outer[i]));
            inner.startNewSubPath (fromFixed (drawn.inner[i]));
        }
        else
        {
            outer.lineTo (fromFixed (drawn.outer[i]));
            inner.lineTo (fromFixed (drawn.inner[i]));
        }
    }
    outer.closeSubPath();
    inner.closeSubPath();
    // Stroked as Graphics::strokePath strokes, and only when the frame changes: a pad repainted
    // under a neighbour's change draws the same outline again.
    outline.clear();
    juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (outline, outer, {}, pixelScale);
    pathsBuilt = true;
    pathsScale = pixelScale;
}

void LooperSpacePad::paint (juce::Graphics& g) { paintRing (g, true); }

void LooperSpacePad::paintRing (juce::Graphics& g, bool fromImages)
{
    if (player.get() == nullptr || getWidth() <= 0)
        return;
    // A pad resized since its last frame, or never shaped, draws what its player shows now.
    if (! shaped || drawn.width != getWidth() || drawn.height != getHeight())
    {
        // Shapes straight into the drawn frame, so the next frameChanged() compares with this
        // picture.
        shape (drawn);
        shaped = true;
        pathsBuilt = false;
    }
    if (drawn.outer.empty())
        return;
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The outline is stroked for one pixel scale, so a changed scale calls for new paths even when
    // the frame is the same.
    if (! pathsBuilt || pathsScale != pixelScale)
        buildPaths (pixelScale);

    const int w = drawn.width, h = drawn.height;
    const float wf = (float) w;
    const auto c = juce::Colour (drawn.body);
    const float r = drawn.rotation;
    // The gradient is radial and starts on the side away from the marker, faint there and reaching
    // the full colour at two thirds of the width. On a 300 x 300 pad turned by minus half pi it is
    // centred at (150, 300) with radius 200.
    const juce::Point<float> g0 ((float) (w / 2) - 0.5f * wf * std::cos (r), (float) (h / 2) - 0.5f * wf * std::sin (r));
    juce::ColourGradient fill (c.withRotatedHue (-0.3f).withAlpha ((juce::uint8) 0x0d), g0,
                               c, g0 + juce::Point<float> ((float) ((2 * w) / 3), 0.0f), true);
    fill.addColour (0.5, c.withRotatedHue (-0.2f).withAlpha ((juce::uint8) 0x1a));
    auto strokeFill = fill;
    // The last stop is the outermost colour; the outline shares the others with the body.
    strokeFill.setColour (strokeFill.getNumColours() - 1, juce::Colour (drawn.strokeEnd));

    // The body's shade depends on the size, colour, focus and rotation only, not on the frame.
    if (fromImages)
        bodyShade.fillPath (g, outer, fill, w, h);
    else
    {
        g.setGradientFill (fill);
        g.fillPath (outer);
    }
    // The outline is shaded by its gradient directly: it covers few pixels, and clipping to its
    // stroke to draw an image cost more than the gradient saved.
    g.setGradientFill (strokeFill);
    g.fillPath (outline);

    if (drawn.hasMarker)
    {
        g.setColour (juce::Colour (drawn.marker));
        g.drawLine (juce::Line<float> (fromFixed (drawn.markerFrom), fromFixed (drawn.markerTo)), 2.0f);
    }

    // Has to come after the body, which is filled as a solid shape: the ring's opening is painted
    // over it, not cut out.
    g.setColour (juce::Colour (drawn.hole));
    g.fillPath (inner);
}
