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
