/*
 * Checks how a curve is fitted into a view and how the wave generator's graph builds, scales and
 * paints its curve. The fixture first waits for the generator's table, because the path is made
 * from data that is handed over asynchronously. The tests then write the generator's phase,
 * increment, offset or type, or the linked Y parameter, and read the result from makeWavePath,
 * from painted pixels or from the wave selector. In path coordinates y grows downwards, so a peak
 * of the wave is at -1.
 */
#include "ui/modulation/GraphPainting.h"
#include "ui/modulation/WaveGeneratorGraph.h"
#include "../../parameters/WaveGeneratorWait.h"
#include "../style/ControlTestHelpers.h"
#include "../style/StyleTestHelpers.h"
#include "GraphTestHelpers.h"

#include <gtest/gtest.h>

using namespace control_testing;
using namespace graph_testing;

TEST (PaintAsGraph, NarrowViewsAndCurvesWithoutWidthDrawNothing)
{
    StyleSheet::installIfMissing();
    // The sloped curve can be stretched to the view's width. The vertical one has no width to
    // scale by.
    juce::Path sloped, vertical;
    sloped.startNewSubPath (0.0f, 0.0f);
    sloped.lineTo (10.0f, -1.0f);
    vertical.startNewSubPath (5.0f, 0.0f);
    vertical.lineTo (5.0f, -1.0f);

    struct Case
    {
        int width;
        const juce::Path* path;
        bool drawn;
    };
    // Widths 19 and 20 lie on either side of the smallest view that is drawn. The vertical curve
    // gets an ample 100, so only its missing width can stop it.
    for (const auto& c : { Case { 19, &sloped, false }, Case { 100, &vertical, false }, Case { 20, &sloped, true } })
    {
        juce::Component view;
        view.setSize (c.width, 60);
        juce::Image image (juce::Image::ARGB, c.width, 60, true);
        juce::Graphics g (image);
        const auto transform = paintAsGraph (g, &view, *c.path, { -1.2f, 1.2f }, 0.0f, 0.0f);
        // An identity transform is how paintAsGraph reports that it drew nothing; the blank image
        // confirms it.
        EXPECT_EQ (transform.isIdentity(), ! c.drawn) << c.width;
        EXPECT_EQ (style_testing::isBlank (image), ! c.drawn) << c.width;
        if (c.drawn)
        {
            // The curve spans 4 .. w - 4 and the range 8 .. h - 8 pixels.
            auto fitted = *c.path;
            fitted.applyTransform (transform);
            EXPECT_NEAR (fitted.getBounds().getX(), 4.0f, 1e-4);
            EXPECT_NEAR (fitted.getBounds().getRight(), (float) c.width - 4.0f, 1e-4);
            // transformPoint rewrites its two arguments in place as x and y. The pairs used are
            // (left, top) and (bottom, right), so right, despite its name, carries the y value
            // 1.2.
            float top = 0.0f, bottom = 0.0f, left = 0.0f, right = 1.2f;
            transform.transformPoint (left, top);
            EXPECT_NEAR (top, 30.0f, 1e-3) << "the zero line sits in the middle of -1.2 .. 1.2";
            transform.transformPoint (bottom, right);
            // The view is 60 high, so the range covers 8 to 52 and its upper end, 1.2, lands on
            // the lowest of these pixels.
            EXPECT_NEAR (right, 52.0f, 1e-3);
        }
    }
}

namespace wave_generator_graph_test
{
class WaveGraph : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StyleSheet::installIfMissing();
        // The first hand-over must be over before the type changes, and the new table must have
        // arrived before a test reads the graph; otherwise a path could come from an older table.
        ASSERT_TRUE (wave_testing::waitForHandOvers (*generator, 1));
        generator->setWaveType (WaveGenerator::Sine);
        ASSERT_TRUE (wave_testing::waitForFreshTable (*generator));
        graph.setSize (400, 200);
    }

    std::shared_ptr<WaveGenerator> generator = std::make_shared<WaveGenerator>();
    // Declared after the generator, which its initialiser uses.
    WaveGeneratorGraph graph { generator };
};

TEST_F (WaveGraph, TheWindowIsCentredOnThePhaseAndScaledByY)
{
    EXPECT_EQ (graph.pointCount, 400);
    // The box keeps itself no taller than half its width.
    EXPECT_EQ (graph.waveSelector.getBounds().withHeight (17), juce::Rectangle<int> (368, 2, 30, 17));

    generator->angleIncrement = 0.001f;
    generator->currentAngle = juce::MathConstants<float>::halfPi;
    auto path = graph.makeWavePath();
    // One point per pixel runs from 0 to 399, hence a width of 399 for 400 points.
    EXPECT_EQ (path.getBounds().getWidth(), 399.0f);
    // A sine around its peak: the middle point is -1 (y grows down).
    EXPECT_NEAR (path.getBounds().getY(), -1.0f, 0.02f);

    struct Case
    {
        const char* what;
        float increment, yValue, offset;
        float height;
        juce::Range<float> range;
    };
    auto y = makeParam (1.0f, "Amp");
    // The height is peak to peak: a full sine spans 2 and Y at 0.5 halves it to 1. An offset of 1
    // lifts the wave above zero, so the range's lower side shrinks from 1.2 to 0.2.
    const Case cases[] = {
        { "stopped: flat at the phase's value", 0.0f, 1.0f, 0.0f, 0.0f, { -1.2f, 1.2f } },
        { "Y at its minimum: flat on zero", 0.000314f, 0.0f, 0.0f, 0.0f, { -1.2f, 1.2f } },
        { "Y at half: half the height", 0.000314f, 0.5f, 0.0f, 1.0f, { -1.2f, 1.2f } },
        { "unipolar keeps the space above zero", 0.000314f, 1.0f, 1.0f, 2.0f, { -1.2f, 0.2f } },
    };
    // Only Y is linked, which is enough to scale the wave.
    graph.linkXY (nullptr, y.get());
    for (const auto& c : cases)
    {
        generator->angleIncrement = c.increment;
        generator->offset = c.offset;
        y->updateValue (c.yValue, false, 0.0);
        path = graph.makeWavePath();
        EXPECT_EQ (path.getBounds().getWidth(), 399.0f) << c.what;
        EXPECT_NEAR (path.getBounds().getHeight(), c.height, 0.02f) << c.what;
        EXPECT_EQ (graph.getVisibleRange(), c.range) << c.what;
    }
    {
        // Flat on zero: the line runs through the middle of the picture.
        generator->offset = 0.0f;
        y->updateValue (0.0f, false, 0.0);
        const auto image = paintOf (graph);
        const auto background = image.getPixelAt (200, 40);
        EXPECT_FALSE (near (image.getPixelAt (100, 100), background, 20)) << image.getPixelAt (100, 100).toString();
        // These pixels lie 40 above and 40 below the middle row, 100. They match when the line
        // stays on zero and nothing is drawn to one side of it.
        EXPECT_TRUE (near (image.getPixelAt (100, 60), image.getPixelAt (100, 140), 20));
    }
}

TEST_F (WaveGraph, TheSelectorShowsOnHoverAndFollowsTheGenerator)
{
    // Points are in the graph's coordinates: x = 380 falls inside the selector, which spans 368 to
    // 398, and x = 420 is past the graph's right edge at 400.
    const auto event = [&] (juce::Point<float> at) { return mouseEvent (graph, at, at, {}); };
    EXPECT_FALSE (graph.waveSelector.isVisible());
    graph.mouseEnter (event ({ 100.0f, 100.0f }));
    EXPECT_TRUE (graph.waveSelector.isVisible());
    // Onto the selector, which lies inside the graph: it stays.
    graph.mouseExit (event ({ 380.0f, 10.0f }));
    EXPECT_TRUE (graph.waveSelector.isVisible());
    // Out of both.
    graph.mouseExit (event ({ 420.0f, 10.0f }));
    EXPECT_FALSE (graph.waveSelector.isVisible());

    // The user's choice sets the generator's type; the generator's type sets the selector.
    graph.waveSelector.selectedIndex = WaveGenerator::Triangle;
    // The synchronous message reaches the listeners before it returns, so the type can be read at
    // once.
    graph.waveSelector.sendSynchronousChangeMessage();
    EXPECT_EQ (generator->waveType.load(), (int) WaveGenerator::Triangle);
    // Written straight to the generator, as a change that did not come from the selector;
    // refreshUI has to pick it up.
    generator->waveType = WaveGenerator::Square;
    graph.refreshUI();
    EXPECT_EQ (graph.waveSelector.selectedIndex, (int) WaveGenerator::Square);

    // Presses on the selector never move the linked parameters.
    auto x = makeParam (0.5f), y = makeParam (0.5f);
    graph.linkXY (x.get(), y.get());
    const auto onSelector = mouseEvent (graph.waveSelector, { 5.0f, 5.0f }, { 5.0f, 5.0f });
    graph.mouseDown (onSelector);
    EXPECT_EQ (x->getValue(), 0.5f);
    // The same kind of press on the graph itself does move X to 0, which proves the link was live
    // when the selector's press was ignored.
    graph.mouseDown (mouseEvent (graph, { 0.0f, 0.0f }, { 0.0f, 0.0f }));
    graph.mouseUp (mouseEvent (graph, { 0.0f, 0.0f }, { 0.0f, 0.0f }));
    EXPECT_EQ (x->getValue(), 0.0f);
}

TEST (WaveGraphWithoutGenerator, DrawsTheBackgroundOnly)
{
    StyleSheet::installIfMissing();
    WaveGeneratorGraph graph (nullptr);
    graph.setSize (100, 60);
    // Without a generator the path is empty and painting must still work, leaving the plain
    // background.
    EXPECT_TRUE (graph.makeWavePath().isEmpty());
    const auto image = paintOf (graph);
    EXPECT_TRUE (near (image.getPixelAt (50, 30), graph.findColour (StyleSheet::shadowColourId), 20));
}
}   // namespace wave_generator_graph_test
