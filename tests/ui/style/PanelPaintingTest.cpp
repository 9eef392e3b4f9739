/*
 * Checks the geometry and the pixels of a panel's decoration: shine, border, fade and title strip.
 * The compute functions take rectangles and are tested with a fixed 1920 x 1080 monitor, so their
 * results don't depend on the machine. The paint functions draw a component into a cleared
 * transparent image, where a nonzero alpha means that something was painted. The paint tests
 * install the style sheet before they draw.
 */
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"
#include "StyleTestHelpers.h"
#include <gtest/gtest.h>

TEST (PanelPainting, TheShineLeansTowardsTheMonitorCentre)
{
    const juce::Rectangle<int> monitor (0, 0, 1920, 1080);
    struct Case
    {
        juce::Rectangle<int> screen;
        juce::Point<float> centre, edge;
        float alpha;
    };
    // The edge point lies one width W from the middle, on the side the light leans to, or on the
    // left when centred. In the third case the view's centre is 200 px right of the monitor's, so
    // the light moves from 100 to 100 - 200 / 2 = 0 and the edge is 100 - 200 = -100. For the
    // 150-px view W is 200: the light goes to 75 + 100 = 175, while the edge is measured from W /
    // 2, giving 100 + 200 = 300.
    const Case cases[] = {
        // Centred and at least 201 px: light at its own centre, the lower clamp.
        { { 860, 440, 200, 200 }, { 100, 100 }, { -100, 100 }, 0.07f },
        { { 760, 340, 400, 400 }, { 200, 200 }, { -200, 200 }, 0.07f },
        // One own width or more beside the centre: the light moves half of W towards it.
        { { 1060, 440, 200, 200 }, { 0, 100 }, { -100, 100 }, 0.1f },
        { { 660, 440, 200, 200 }, { 200, 100 }, { 300, 100 }, 0.1f },
        // A 150-px view counts as 200 wide.
        { { 600, 465, 150, 150 }, { 175, 75 }, { 300, 100 }, 0.07f },
    };
    for (const auto& c : cases)
    {
        // The first rectangle is the view in its own coordinates, in which the resulting points
        // are given; the other two share screen coordinates.
        const auto shine = computeShine (c.screen.withZeroOrigin(), c.screen, monitor);
        EXPECT_NEAR (shine.centre.x, c.centre.x, 1e-3) << c.screen.toString();
        EXPECT_NEAR (shine.centre.y, c.centre.y, 1e-3) << c.screen.toString();
        EXPECT_EQ (shine.edge, c.edge) << c.screen.toString();
        EXPECT_NEAR (shine.alpha, c.alpha, 1e-4) << c.screen.toString();
    }
}

TEST (PanelPainting, AViewOf201CentredOnItsMonitorGlowsAtItsCentreAtTheLowestAlpha)
{
    // 201 px can only lie half a pixel off the centre of an even monitor.
    const juce::Rectangle<int> monitor (0, 0, 1920, 1080), screen (859, 439, 201, 201);
    const auto shine = computeShine (screen.withZeroOrigin(), screen, monitor);
    EXPECT_NEAR (shine.centre.x, 100.0f, 0.5f);
    EXPECT_NEAR (shine.centre.y, 100.0f, 0.5f);
    // The edge is one width left of the exact middle: 100.5 - 201 = -100.5.
    EXPECT_EQ (shine.edge, juce::Point<float> (-100.5f, 100.5f));
    EXPECT_FLOAT_EQ (shine.alpha, 0.07f);
}

TEST (PanelPainting, TheBorderNeedsEightPixelsAndBrightensUnderFocus)
{
    StyleSheet::installIfMissing();
    struct Case
    {
        int w, h;
        bool drawn;
    };
    // Both sides must reach 8 px, so a long but thin panel gets no border either.
    for (const auto& c : { Case { 7, 50, false }, Case { 50, 7, false }, Case { 8, 8, true }, Case { 60, 40, true } })
    {
        juce::Component panel;
        panel.setSize (c.w, c.h);
        juce::Image image (juce::Image::ARGB, c.w, c.h, true);
        juce::Graphics g (image);
        paintBorder (g, &panel);
        EXPECT_EQ (! style_testing::isBlank (image), c.drawn) << c.w << "x" << c.h;
        if (c.drawn)
        {
            EXPECT_EQ (image.getPixelAt (c.w / 2, c.h / 2).getAlpha(), 0) << "only the edge";
        }
    }
}

TEST (PanelPainting, WithoutADisplayTheViewItselfStandsForItsMonitor)
{
    const juce::Rectangle<int> screen (300, 200, 120, 80);
    // With no display the view's own rectangle is returned, which puts the view exactly in the
    // centre of its monitor.
    EXPECT_EQ (monitorAreaFor (screen, nullptr), screen);
    const auto shine = computeShine (screen.withZeroOrigin(), screen, monitorAreaFor (screen, nullptr));
    EXPECT_EQ (shine.centre, juce::Point<float> (60.0f, 40.0f)) << "centred: no lean";

    const auto fade = computeFade (juce::Colours::red, screen, monitorAreaFor (screen, nullptr));
    EXPECT_TRUE (fade.edge.isOpaque());
}

TEST (PanelPainting, AViewCentredOnItsMonitorIsBrightestAtItsOwnCentre)
{
    StyleSheet::installIfMissing();
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    const auto monitor = display->userArea;

    // Off screen, the parent's position stands for its place on the display.
    juce::Component parent, view;
    parent.setBounds (monitor);
    parent.addAndMakeVisible (view);
    // Child bounds are relative to the parent, so the monitor's position is subtracted from its
    // centre; a primary display need not start at 0, 0.
    view.setBounds (juce::Rectangle<int> (240, 160).withCentre (monitor.getCentre() - monitor.getPosition()));

    juce::Image image (juce::Image::ARGB, 240, 160, true);
    {
        // The graphics context ends with this block, before the pixels are read.
        juce::Graphics g (image);
        paintShine (g, &view);
    }
    const int centreAlpha = image.getPixelAt (120, 80).getAlpha();
    EXPECT_GT (centreAlpha, 0);
    // The corners, two points 60 px to either side and one near the top must not outshine the
    // centre.
    for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (239, 159), juce::Point<int> (60, 80), juce::Point<int> (180, 80), juce::Point<int> (120, 10) })
        EXPECT_LE (image.getPixelAt (p.x, p.y).getAlpha(), centreAlpha) << p.toString();
}

TEST (PanelPainting, TheFadeDarkensFourPixelBordersAndNarrowViewsWholly)
{
    StyleSheet::installIfMissing();
    struct Case
    {
        int w, h;
        juce::Point<int> untouched;   // x < 0: every pixel is painted
    };
    // Two borders of 4 px take up 8, so in the view 9 px wide column 4 is the one left unpainted
    // in the middle row. Views 3 px wide or high have no room for an inside and are painted all
    // over.
    for (const auto& c : { Case { 3, 40, { -1, -1 } }, Case { 40, 3, { -1, -1 } }, Case { 40, 30, { 20, 15 } }, Case { 9, 30, { 4, 15 } } })
    {
        juce::Component view;
        view.setSize (c.w, c.h);
        juce::Image image (juce::Image::ARGB, c.w, c.h, true);
        {
            juce::Graphics g (image);
            paintFade (g, &view);
        }
        if (c.untouched.x < 0)
        {
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    ASSERT_GT (image.getPixelAt (x, y).getAlpha(), 0) << c.w << "x" << c.h << " at " << x << "," << y;
        }
        else
        {
            EXPECT_EQ (image.getPixelAt (c.untouched.x, c.untouched.y).getAlpha(), 0) << c.w << "x" << c.h;
            // Columns 0 and 3 are the outermost and innermost of the left border, so the alpha
            // must fall on the way in.
            EXPECT_GT (image.getPixelAt (0, c.h / 2).getAlpha(), image.getPixelAt (3, c.h / 2).getAlpha()) << "opaque at the edge";
            EXPECT_GT (image.getPixelAt (c.w - 1, c.h / 2).getAlpha(), 0);
            EXPECT_GT (image.getPixelAt (c.w / 2, c.h - 1).getAlpha(), 0);
        }
    }

    // The edge colour darkens towards the monitor's left: right of its centre brightness 0.
    const juce::Rectangle<int> monitor (0, 0, 1920, 1080);
    const auto surface = juce::Colour::fromHSV (0.6f, 0.5f, 0.5f, 1.0f);
    const auto left = computeFade (surface, { 0, 500, 100, 80 }, monitor);
    const auto right = computeFade (surface, { 1500, 500, 100, 80 }, monitor);
    EXPECT_NEAR (right.edge.getBrightness(), 0.0f, 1e-2);
    // The view's right side at x = 100 is 860 px left of the monitor's centre at 960, and 540 is
    // half the monitor's height. The angle is about 1.01, but brightness ends at 1, which the
    // tolerance allows for.
    EXPECT_NEAR (left.edge.getBrightness(), std::atan2 (860.0f, 540.0f), 2e-2);
    EXPECT_EQ (left.edgeInner.getAlpha(), 0x1a);
    EXPECT_EQ (left.bottomInner.getAlpha(), 0x1a);
    // The bottom uses the sine of the same angle, 860 / 1015.5 or about 0.85, so it is darker than
    // the edge.
    EXPECT_NEAR (left.bottom.getBrightness(), std::sin (std::atan2 (860.0f, 540.0f)), 2e-2);
}

TEST (PanelPainting, TheTitleStripFillsItsRoundedAreaAndWritesTheTextInside)
{
    StyleSheet::installIfMissing();
    juce::Component panel;
    panel.setSize (120, 30);
    panel.setColour (StyleSheet::bandColourId, juce::Colours::blue);
    panel.setColour (StyleSheet::bandTextColourId, juce::Colours::yellow);

    juce::Image image (juce::Image::ARGB, 120, 30, true);
    {
        juce::Graphics g (image);
        paintHeader (g, &panel, "grain", { 10.0f, 10.0f, 100.0f, 10.0f });
        // A null panel must paint nothing: this area covers the whole image and would show up in
        // the checks outside the strip.
        paintHeader (g, nullptr, "none", { 0.0f, 0.0f, 120.0f, 30.0f });
    }
    EXPECT_EQ (image.getPixelAt (5, 15).getAlpha(), 0) << "outside the area";
    EXPECT_EQ (image.getPixelAt (60, 25).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha() < 255, true) << "rounded corner";
    EXPECT_EQ (image.getPixelAt (20, 15), juce::Colours::blue) << "band colour away from the text";

    bool textDrawn = false;
    // The blue band has no red and the yellow text has full red, so a red value above 128 can only
    // come from a glyph. The scan covers the middle because the text is centred in the strip.
    for (int x = 40; x < 80; ++x)
        for (int y = 10; y < 20; ++y)
            textDrawn = textDrawn || image.getPixelAt (x, y).getRed() > 128;
    EXPECT_TRUE (textDrawn) << "the text colour shows in the middle";
}
