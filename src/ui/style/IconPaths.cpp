/*
 * Builds icon shapes as juce paths, mainly from fixed coordinates, through a few local helpers.
 * Lines made with segment or segments are thin closed rectangles, so they show when filled; those
 * made with polyline have no thickness of their own. Some shapes are copies or transforms of
 * others, so a change to download, playTriangle, bandPass or highShelf also changes the shapes
 * built on them. Arc angles are juce's: zero at the top, growing clockwise. Only faders and noise
 * use random numbers.
 */
#include "ui/style/IconPaths.h"
#include <algorithm>
#include <array>

namespace
{
using juce::Path;
using Pt = juce::Point<float>;
constexpr float pi = juce::MathConstants<float>::pi;

// Needs at least one point, as the first is read before any test. When closed is false, a stroke
// draws no edge from the last point back to the first.
void polyline (Path& p, std::initializer_list<Pt> points, bool closed)
{
    auto it = points.begin();
    p.startNewSubPath (*it);
    for (++it; it != points.end(); ++it)
        p.lineTo (*it);
    if (closed)
        p.closeSubPath();
}

void segment (Path& p, float x1, float y1, float x2, float y2, float thickness)
{
    p.addLineSegment ({ x1, y1, x2, y2 }, thickness);
}

/** Lines of one thickness, each its own closed outline. */
Path segments (std::initializer_list<juce::Line<float>> lines, float thickness)
{
    Path p;
    for (const auto& line : lines)
        p.addLineSegment (line, thickness);
    return p;
}

void folderOutline (Path& p)
{
    polyline (p, { { 0, 3 }, { 3, 0 }, { 8, 0 }, { 11, 3 }, { 20, 3 }, { 20, 20 }, { 0, 20 } }, true);
}

Path trayWithArrow (Pt arrowFrom, Pt arrowTo)
{
    Path p;
    polyline (p, { { 0, 7 }, { 0, 10 }, { 10, 10 }, { 10, 7 } }, false);
    p.addArrow ({ arrowFrom, arrowTo }, 1.0f, 2.0f, 1.5f);
    return p;
}

Path magnifier()
{
    Path p;
    p.addEllipse (0, 0, 10, 10);
    // The rim at 45 degrees lies at about 8.54, so a handle from 8 starts just inside it and
    // leaves no gap.
    polyline (p, { { 8, 8 }, { 15, 15 } }, false);
    return p;
}

/** Maps v from lo..hi onto 0..size, hitting both ends exactly, so a stretched shape's bounds are
    the box itself and not a rounding error away from it. */
float fitExactly (float v, float lo, float hi, float size)
{
    // A range without extent would divide by zero.
    if (hi <= lo)
        return 0.0f;
    return v >= hi ? size : (v - lo) / (hi - lo) * size;
}
}   // namespace

namespace IconPaths
{
Path power()
{
    Path p;
    p.startNewSubPath (5, -0.5f);
    segment (p, 5, -0.5f, 5, 4, 1);
    // Runs anticlockwise for 270 degrees, from upper left round the bottom to upper right, which
    // leaves a quarter open around the bar.
    p.addCentredArc (5, 5, 5, 5, 0, -pi / 4, -7 * pi / 4, true);
    return p;
}

Path lightningBolt()
{
    Path p;
    polyline (p, { { 5, 0 }, { 0, 8 }, { 6, 8 }, { 0, 16 } }, true);
    return p;
}

Path recordDisc()
{
    Path p;
    p.addEllipse (0, 0, 20, 20);
    return p;
}

Path largeDisc()
{
    Path p;
    p.addEllipse (0, 0, 45, 45);
    return p;
}

Path stack()
{
    Path p;
    polyline (p, { { 10, 0 }, { 0, 5 }, { 10, 10 }, { 20, 5 } }, true);
    polyline (p, { { 0, 10 }, { 10, 15 }, { 20, 10 } }, false);
    polyline (p, { { 0, 15 }, { 10, 20 }, { 20, 15 } }, false);
    return p;
}

Path playTriangle()
{
    Path p;
    p.addTriangle (0, 0, 0, 40, 35, 20);
    return p;
}

Path pause() { return segments ({ { 5, 0, 5, 20 }, { 15, 0, 15, 20 } }, 2); }

Path coin()
{
    Path p;
    // Both circles centre on (8, 8) and run the same way round, so under juce's default winding
    // rule the inner one shows when stroked but cuts no hole when filled.
    p.addEllipse (4, 4, 8, 8);
    p.addEllipse (0, 0, 16, 16);
    return p;
}

Path stopSquare()
{
    Path p;
    p.addRectangle (0, 0, 16, 16);
    return p;
}

Path thinCross() { return segments ({ { 0, 0, 20, 20 }, { 0, 20, 20, 0 } }, 1); }

Path next()
{
    Path p = playTriangle();
    // The bar covers x from 34 to 36 and so overlaps the triangle's tip at 35.
    segment (p, 35, 0, 35, 40, 2);
    return p;
}

Path previous()
{
    Path p;
    p.addTriangle (40, 0, 40, 40, 5, 20);
    segment (p, 0, 0, 0, 40, 2);
    return p;
}

Path upload() { return trayWithArrow ({ 5, 7 }, { 5, 0 }); }

Path download() { return trayWithArrow ({ 5, 0 }, { 5, 7 }); }

Path trayRight()
{
    // The download drawing turned a quarter: x' = y, y' = 10 - x.
    Path p = download();
    // The arrow from (5, 0) to (5, 7) becomes one from (0, 5) to (7, 5).
    p.applyTransform (juce::AffineTransform (0, 1, 0, -1, 0, 10));
    return p;
}

Path trayLeft()
{
    // Half a turn about (5, 5), written as a mirror of both axes so the corners stay whole numbers.
    Path p = trayRight();
    // That arrow now runs from (10, 5) to (3, 5).
    p.applyTransform (juce::AffineTransform (-1, 0, 10, 0, -1, 10));
    return p;
}

Path folderPlus()
{
    Path p;
    folderOutline (p);
    segment (p, 5, 12, 15, 12, 1.5f);
    segment (p, 10, 7, 10, 17, 1.5f);
    return p;
}

Path share()
{
    Path p;
    p.addEllipse (0, 10, 5, 5);
    p.addEllipse (20, 0, 5, 5);
    p.addEllipse (20, 20, 5, 5);
    // The line's ends touch the left edges of the right-hand discs, and its corner the top of the
    // left-hand one.
    polyline (p, { { 20, 2.5f }, { 2.5f, 10 }, { 20, 22.5f } }, false);
    return p;
}

Path clear()
{
    Path p;
    // Closing a two-point line runs back over itself and encloses no area, so this cross shows
    // only when stroked.
    polyline (p, { { 0, 0 }, { 25, 25 } }, true);
    polyline (p, { { 0, 25 }, { 25, 0 } }, true);
    return p;
}

Path loop()
{
    Path p;
    p.addEllipse (0, 0, 20, 20);
    // The right head points down and the left one up, so both follow the circle clockwise.
    p.addTriangle (17, 10, 23, 10, 20, 14);
    p.addTriangle (-3, 10, 3, 10, 0, 6);
    return p;
}

Path target()
{
    Path p;
    p.addEllipse (8.5f, 8.5f, 2, 2);
    p.addEllipse (7.5f, 7.5f, 3, 3);
    p.addEllipse (6, 6, 6, 6);
    p.addEllipse (3, 3, 12, 12);
    return p;
}

Path mute()
{
    Path p;
    p.addEllipse (0, 0, 20, 20);
    segment (p, 5, 15, 15, 5, 1);
    return p;
}

Path ramp() { return segments ({ { 0, 0, 0, 20 }, { 0, 20, 20, 20 }, { 0, 0, 20, 20 } }, 1); }

Path swap() { return segments ({ { 0, 5, 20, 5 }, { 20, 0, 0, 0 }, { 0, 0, 5, -3 }, { 20, 5, 15, 8 } }, 1); }

Path forward() { return segments ({ { 10, 0, 20, 10 }, { 20, 10, 10, 20 }, { 2, 0, 12, 10 }, { 12, 10, 2, 20 } }, 1); }

Path back() { return segments ({ { 10, 0, 0, 10 }, { 0, 10, 10, 20 }, { 17, 0, 7, 10 }, { 7, 10, 17, 20 } }, 1); }

Path window()
{
    Path p;
    p.addRectangle (0, 0, 20, 20);
    p.addRectangle (5, 5, 10, 10);
    return p;
}

Path list()
{
    Path p;
    for (float y : { 0.0f, 10.0f, 20.0f })
    {
        segment (p, 0, y, 1, y, 2);
        segment (p, 10, y, 25, y, 2);
    }
    return p;
}

Path menu()
{
    Path p;
    for (float y : { 0.0f, 10.0f, 20.0f })
        segment (p, 0, y, 25, y, 4);
    return p;
}

Path copy()
{
    Path p;
    p.addRectangle (0, 10, 20, 20);
    // The pages behind show only their top and right edges, each page 5 further right and 5 higher
    // than the one before it.
    p.addPath (segments ({ { 5, 5, 25, 5 }, { 25, 5, 25, 25 }, { 10, 0, 30, 0 }, { 30, 0, 30, 20 } }, 1));
    return p;
}

Path arrowUp()
{
    Path p;
    segment (p, 10, 20, 10, 5, 1);
    p.addTriangle (10, 0, 13.5f, 6, 6.5f, 6);
    return p;
}

Path arrowRight()
{
    Path p;
    segment (p, 0, 10, 10, 10, 1);
    p.addTriangle (10, 5, 15, 10, 10, 15);
    return p;
}

Path arrowDown()
{
    Path p;
    segment (p, 10, 0, 10, 15, 1);
    p.addTriangle (10, 20, 13.5f, 15, 6.5f, 15);
    return p;
}

Path home()
{
    Path p;
    polyline (p, { { 10, 0 }, { 4, 6 }, { 5, 6 }, { 5, 15 }, { 15, 15 }, { 15, 6 }, { 16, 6 }, { 10, 0 } }, false);
    return p;
}

Path star()
{
    Path p;
    p.addStar ({ 10, 10 }, 7, 5, 10);
    return p;
}

Path keyboard()
{
    Path p;
    p.startNewSubPath (0, 0);
    for (float x : { 0.0f, 8.0f, 16.0f })
        p.addRectangle (x, 0, 8, 15);
    // Black keys are 4 wide and centred on the joints at x = 8 and 16.
    segment (p, 8, 0, 8, 6, 4);
    segment (p, 16, 0, 16, 6, 4);
    return p;
}

Path speaker()
{
    Path p;
    polyline (p, { { 2.5f, 3 }, { 0, 3 }, { 0, 7 }, { 2.5f, 7 }, { 6, 10 }, { 6, 0 } }, true);
    return p;
}

Path grid()
{
    Path p;
    p.addRoundedRectangle (0, 0, 15, 15, 2);
    p.addPath (segments ({ { 5, 2, 5, 13 }, { 10, 2, 10, 13 }, { 2, 5, 13, 5 }, { 2, 10, 13, 10 } }, 0.5f));
    return p;
}

Path plus()
{
    Path p;
    // This point and (20, 20) hold the bounds at 20 units; without them the 10-unit plus would be
    // scaled up to fill the whole icon.
    p.startNewSubPath (0, 0);
    segment (p, 10, 5, 10, 15, 1);
    segment (p, 5, 10, 15, 10, 1);
    p.startNewSubPath (20, 20);
    return p;
}

Path cross() { return segments ({ { 0, 0, 10, 10 }, { 0, 10, 10, 0 } }, 2); }

Path pencil()
{
    Path p;
    p.startNewSubPath (0, 0);
    // With the head as wide as the shaft, 6, the arrow tapers to a tip and has no barbs.
    p.addArrow ({ 20, 0, 0, 20 }, 6, 6, 6);
    segment (p, 15, 3, 17, 6, 2);
    return p;
}

Path folder()
{
    Path p;
    folderOutline (p);
    return p;
}

Path file()
{
    Path p;
    polyline (p, { { 0, 0 }, { 6, 0 }, { 6, 4 }, { 10, 4 }, { 10, 12 }, { 0, 12 }, { 0, 0 } }, false);
    // So thin that only its stroked outline shows: that outline draws the fold.
    segment (p, 6, 0, 10, 4, 0.0005f);
    return p;
}

Path metronome()
{
    Path p;
    polyline (p, { { 10, 0 }, { 13, 2 }, { 16, 20 }, { 13, 22 }, { 7, 22 }, { 4, 20 }, { 7, 2 } }, true);
    polyline (p, { { 10, 16 }, { 2, 2 } }, true);
    return p;
}

Path faders (juce::Random& random)
{
    Path p;
    for (float x : { 5.0f, 10.0f, 15.0f, 20.0f })
    {
        segment (p, x, 0, x, 20, 1);
        // nextFloat stays below 1, so a draw of 0.5 gives 2 + 8 = 10 and the highest result is 17.
        const float knob = 2.0f + std::floor (16.0f * random.nextFloat());
        segment (p, x - 1.5f, knob, x + 1.5f, knob, 1);
    }
    return p;
}

Path lock()
{
    Path p;
    p.addRectangle (0, 12, 20, 20);
    p.addCentredArc (10, 8, 8, 8, 0, -pi / 2, pi / 2, true);
    return p;
}

Path dollar (juce::Typeface::Ptr face)
{
    juce::Font font (face);
    font.setHeight (25.0f);
    font.setStyleFlags (juce::Font::plain);

    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, "$", 0.0f, 0.0f, 1.0e10f, false);

    Path p;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        glyphs.getGlyph (i).createPath (p);
    return p;
}

Path check() { return segments ({ { 0, 5, 5, 10 }, { 5, 10, 10, 0 } }, 2); }

Path search() { return magnifier(); }

Path zoomIn()
{
    Path p = magnifier();
    polyline (p, { { 5, 2 }, { 5, 8 } }, false);
    polyline (p, { { 2, 5 }, { 8, 5 } }, false);
    return p;
}

Path camera()
{
    Path p;
    polyline (p, { { 0, 0 }, { 0, 30 }, { 50, 30 }, { 50, 0 }, { 40, 0 }, { 35, -10 }, { 15, -10 }, { 10, 0 }, { 0, 0 } }, false);
    p.addEllipse (15, 5, 20, 20);
    return p;
}

Path cloud()
{
    Path p;
    p.startNewSubPath (5, 20);
    // The arcs continue one outline, left bump, top, then right bump, with straight lines joining
    // them, and closing it draws the flat base at y = 20.
    p.addCentredArc (3.5f, 15.5f, 3.5f, 4.5f, 0, -pi, 0, false);
    p.addCentredArc (12, 9.5f, 5, 4.5f, 0, -0.6f * pi, pi / 2, false);
    p.addCentredArc (20.5f, 15, 3.5f, 5, 0, 2.06f * pi, 3 * pi, false);
    p.closeSubPath();
    return p;
}

Path book()
{
    Path p;
    polyline (p, { { 0, 0 }, { 0, 17 }, { 14, 20 }, { 14, 3 }, { 0, 0 } }, true);
    segment (p, 3, 0, 18, 3, 1);
    segment (p, 18, 3, 18, 17, 1);
    return p;
}

Path user()
{
    Path p;
    p.addEllipse (3, 1, 6, 7);
    p.addCentredArc (5, 16, 5, 6, 0, -pi / 2, pi / 2, true);
    return p;
}

Path adsr()
{
    Path p;
    polyline (p, { { 0, 10 }, { 2.5f, 0 }, { 6, 5 }, { 10, 5 }, { 15, 10 } }, false);
    return p;
}

Path sliders()
{
    Path p;
    for (float x : { 5.0f, 12.0f, 19.0f, 26.0f })
        segment (p, x, 0, x, 15, 1);
    p.addPath (segments ({ { 3, 5, 7, 5 }, { 10, 13, 14, 13 }, { 17, 8, 21, 8 }, { 24, 10, 28, 10 } }, 4));
    return p;
}

Path noise (juce::Random& random)
{
    // Forty random heights at x = 0 to 39 lie between two fixed ends at height 0. The first two
    // points share x = 0, so the wave opens with an upright stroke.
    std::array<Pt, 42> points;
    points[0] = { 0, 0 };
    for (int i = 0; i < 40; ++i)
        points[(size_t) i + 1] = { (float) i, 200.0f * random.nextFloat() - 100.0f };
    points[41] = { 41, 0 };

    const auto [lowY, highY] = std::minmax_element (points.begin(), points.end(), [] (Pt a, Pt b) { return a.y < b.y; });
    // With heights from -80 to 20, a point at 0 lands at 80 of 100.
    const float top = lowY->y, bottom = highY->y;

    Path p;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const Pt fitted { fitExactly (points[i].x, 0.0f, 41.0f, 200.0f), fitExactly (points[i].y, top, bottom, 100.0f) };
        if (i == 0)
            p.startNewSubPath (fitted);
        else
            p.lineTo (fitted);
    }
    return p;
}

Path lfo()
{
    Path p;
    p.startNewSubPath (0, 0);
    // At x = 5 the height is 10, so the first half-wave dips below the axis on screen.
    for (int x = 1; x <= 20; ++x)
        p.lineTo ((float) x, 10.0f * std::sin (pi * (float) x / 10.0f));
    p.startNewSubPath (0, 12);
    p.startNewSubPath (0, -12);
    return p;
}

Path colourSquare()
{
    Path p;
    p.addRectangle (0, 0, 10, 10);
    return p;
}

Path gear()
{
    Path p;
    for (int k = 0; k < 10; ++k)
    {
        const float radius = k % 2 == 0 ? 10.0f : 7.0f;
        // Only the first arc starts a subpath; each later one is joined to the last by a straight
        // flank between radius 10 and 7. Ten arcs of 36 degrees make five teeth.
        p.addCentredArc (10, 10, radius, radius, 0, (float) k * pi / 5, (float) (k + 1) * pi / 5, k == 0);
    }
    p.closeSubPath();
    p.addEllipse (7.5f, 7.5f, 5, 5);
    return p;
}

Path reload()
{
    Path p;
    // Covers 306 degrees clockwise from the lower right to the right-hand side, where the head at
    // (20, 10) carries on downwards.
    p.addCentredArc (10, 10, 10, 10, 0, 0.8f * pi, 2.5f * pi, true);
    p.addTriangle (17, 10, 20, 16, 23, 10);
    return p;
}

Path stepSeq()
{
    Path p;
    p.addRectangle (0, 5, 2, 5);
    p.addRectangle (2, 2, 2, 8);
    p.addRectangle (4, 3, 2, 7);
    p.addRectangle (6, 6, 2, 4);
    return p;
}

Path envFollower()
{
    Path p;
    polyline (p, { { 0, 10 }, { 2, 6 }, { 4, 8 }, { 6, 4 }, { 8, 2 }, { 10, 5 }, { 12, 3 }, { 14, 8 }, { 16, 10 } }, false);
    return p;
}

Path automation()
{
    Path p;
    polyline (p, { { 0, 12 }, { 4, 6 }, { 8, 8 }, { 12, 2 } }, false);
    // Both nodes centre on the line's inner corners, (4, 6) and (8, 8).
    p.addEllipse (3, 5, 2, 2);
    p.addEllipse (7, 7, 2, 2);
    return p;
}

Path lowPass()
{
    Path p;
    p.startNewSubPath (40, 5);
    p.lineTo (30, 5);
    // The control points are level with the curve's ends, so it meets the flat parts without a
    // kink. This shape spans y from -5 to 5, where highPass spans 0 to 10.
    p.cubicTo (25, 5, 20, -5, 15, -5);
    p.lineTo (0, -5);
    p.lineTo (0, 5);
    return p;
}

Path highPass()
{
    Path p;
    p.startNewSubPath (0, 10);
    p.lineTo (10, 10);
    p.cubicTo (15, 10, 20, 0, 25, 0);
    p.lineTo (40, 0);
    p.lineTo (40, 10);
    return p;
}

Path bandPass()
{
    Path p;
    p.startNewSubPath (0, 10);
    p.lineTo (5, 10);
    p.cubicTo (10, 10, 15, 0, 20, 0);
    p.cubicTo (25, 0, 30, 10, 35, 10);
    p.lineTo (40, 10);
    return p;
}

Path notch()
{
    Path p = bandPass();
    // y' = 20 - y keeps the base at 10 and turns the hump at 0 into a dip at 20.
    p.applyTransform (juce::AffineTransform (1, 0, 0, 0, -1, 20));
    return p;
}

Path peak()
{
    Path p = bandPass();
    p.addPath (notch());
    return p;
}

Path highShelf()
{
    Path p;
    p.startNewSubPath (0, 0);
    p.lineTo (18, 0);
    p.cubicTo (20, 0, 20, 10, 22, 10);
    p.lineTo (40, 10);
    p.lineTo (40, 0);
    // The copy keeps addPath from reading p while it grows.
    const Path upper = p;
    p.addPath (upper, juce::AffineTransform::verticalFlip (0));
    return p;
}

Path lowShelf()
{
    Path p = highShelf();
    // The shape is symmetric about y = 0, so the visible change is the swap of left and right.
    p.applyTransform (juce::AffineTransform (-1, 0, 40, 0, -1, 0));
    return p;
}
}   // namespace IconPaths
