/*
 * Checks the XY graph's pointer mapping, its handle, its cached picture and its frame rate
 * readout. Two parameters registered with a recording host are linked to a graph whose picture is
 * a known coloured strip, so the tests can compare parameter values, gesture counts and single
 * pixels. Painting a live graph calls refreshGraph to renew the picture, while a greyed or very
 * small graph must not, and the refresh counter tells these apart. At the fixture's size of 200 by
 * 100, a value pair (x, y) sits at pixel (200x, 100 - 100y).
 */
#include "framework/InternalPlugin.h"
#include "ui/modulation/XY_Graph.h"
#include "../style/ControlTestHelpers.h"
#include "../../parameters/ParamTestHelpers.h"
#include "../style/StyleTestHelpers.h"
#include "GraphTestHelpers.h"

#include <gtest/gtest.h>

using namespace control_testing;
using namespace graph_testing;

namespace xy_graph_test
{
/** Fills the right quarter of its picture in one colour, and counts its redraws. */
class FixedPictureGraph : public XY_Graph
{
public:
    void refreshGraph() override
    {
        ++refreshes;
        juce::Graphics g (graphImage);
        g.setColour (picture);
        // getBounds returns a copy, so removeFromRight only yields the strip and changes nothing
        // in the image. At 200 pixels wide the strip covers x from 150 to 199.
        g.fillRect (graphImage.getBounds().removeFromRight (graphImage.getWidth() / 4));
    }

    int refreshes = 0;
    // Public so that a test can change the colour and see whether the picture was redrawn.
    juce::Colour picture = juce::Colours::red;
};

class XYGraph : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StyleSheet::installIfMissing();
        host.addListener (&recorder);
        x = host.registerParam (new MidiParam ("X", { 0.0f, 1.0f }));
        y = host.registerParam (new MidiParam ("Y", { 0.0f, 1.0f }));
        graph.linkXY (x, y);
        graph.setSize (200, 100);
    }
    // The recorder is declared after the host and so is destroyed before it; without this the host
    // would be left with a pointer to a dead listener.
    void TearDown() override { host.removeListener (&recorder); }

    /** The graph painted with and without its handle. */
    std::pair<juce::Image, juce::Image> paintWithAndWithoutHandle()
    {
        // Each call paints twice and so refreshes a live graph twice. The handle is switched on
        // again at the end because later paints in a test rely on it.
        graph.drawHandle = true;
        auto with = paintOf (graph);
        graph.drawHandle = false;
        auto without = paintOf (graph);
        graph.drawHandle = true;
        return { with, without };
    }

    param_test::HostProcessor host;
    param_test::HostRecorder recorder;
    MidiParam* x = nullptr;
    MidiParam* y = nullptr;
    // Declared last so that it is destroyed first, while the host and the parameters linked to it
    // still exist.
    FixedPictureGraph graph;
};

TEST_F (XYGraph, PressesAndDragsMapThePointerOntoBothAxesInOneGestureEach)
{
    struct Step
    {
        char kind;   // 'd' down, 'm' drag, 'u' up
        juce::Point<float> at;
        float vx, vy;
        int begins, ends;
    };
    // The counts are running totals, two per gesture because X and Y each begin and end their own.
    // Values follow x / 200 and 1 - y / 100, so (50, 99) gives 0.25 and 0.01, and positions
    // outside are clamped to 0 .. 1.
    const Step steps[] = {
        { 'd', { 0.0f, 0.0f }, 0.0f, 1.0f, 2, 0 },   // top-left pixel
        { 'm', { 100.0f, 50.0f }, 0.5f, 0.5f, 2, 0 },
        { 'm', { -30.0f, 130.0f }, 0.0f, 0.0f, 2, 0 },   // past left and bottom: pinned
        { 'm', { 260.0f, -20.0f }, 1.0f, 1.0f, 2, 0 },   // past right and top: pinned
        { 'u', { 260.0f, -20.0f }, 1.0f, 1.0f, 2, 2 },
        { 'd', { 50.0f, 99.0f }, 0.25f, 0.01f, 4, 2 },   // bottom row: 1 - 99/100
        { 'u', { 50.0f, 99.0f }, 0.25f, 0.01f, 4, 4 },
    };
    // Keeps the press position for the drags and the release that follow it, as a real mouse event
    // would carry it.
    juce::Point<float> down;
    for (const auto& s : steps)
    {
        if (s.kind == 'd')
        {
            down = s.at;
            graph.mouseDown (mouseEvent (graph, s.at, down));
        }
        else if (s.kind == 'm')
            graph.mouseDrag (mouseEvent (graph, s.at, down, juce::ModifierKeys::leftButtonModifier, true));
        else
            graph.mouseUp (mouseEvent (graph, s.at, down));

        EXPECT_NEAR (x->getValue(), s.vx, 1e-5) << s.kind << " " << s.at.toString();
        EXPECT_NEAR (y->getValue(), s.vy, 1e-5) << s.kind << " " << s.at.toString();
        EXPECT_EQ (recorder.count ('b'), s.begins) << s.kind << " " << s.at.toString();
        EXPECT_EQ (recorder.count ('e'), s.ends) << s.kind << " " << s.at.toString();
    }

    // Without an X parameter nothing moves, and no gesture starts.
    graph.linkXY (nullptr, y);
    graph.mouseDown (mouseEvent (graph, { 10.0f, 10.0f }, { 10.0f, 10.0f }));
    graph.mouseUp (mouseEvent (graph, { 10.0f, 10.0f }, { 10.0f, 10.0f }));
    // Both values are those left by the last step of the table, so neither the press nor the
    // release had an effect.
    EXPECT_NEAR (y->getValue(), 0.01f, 1e-5);
    EXPECT_EQ (recorder.count ('b'), 4);
}

TEST_F (XYGraph, ThePlainHandleSitsAtTheParameterValuesInTheAccentColour)
{
    x->updateValue (0.25f, false, 0.0);
    y->updateValue (0.75f, false, 0.0);
    const auto [with, without] = paintWithAndWithoutHandle();
    // Two paints, with and without the handle, each redrew the picture once.
    EXPECT_EQ (graph.refreshes, 2);

    const auto accent = graph.findColour (StyleSheet::accentColourId);
    const auto background = without.getPixelAt (50, 25);
    // 0x99 of 255 is an alpha of 0.6. The expected colour is laid over the pixel painted without
    // the handle, so the test does not depend on the background colour. The handle's centre is
    // (0.25 * 200, 100 - 0.75 * 100) = (50, 25).
    const auto expected = background.overlaidWith (accent.withAlpha ((juce::uint8) 0x99));
    EXPECT_TRUE (near (with.getPixelAt (50, 25), expected, 24)) << with.getPixelAt (50, 25).toString() << " " << expected.toString();
    // The outline, 5 px out, is the accent itself.
    EXPECT_TRUE (near (with.getPixelAt (54, 25), accent, 45)) << with.getPixelAt (54, 25).toString() << " " << accent.toString();
    // Away from the handle both pictures agree; the picture fills the right quarter.
    EXPECT_EQ (with.getPixelAt (120, 80), without.getPixelAt (120, 80));
    EXPECT_GT (with.getPixelAt (190, 50).getRed(), 200);
}

TEST_F (XYGraph, BelowTwentyPixelsOnlyTheBackgroundIsPaintedAndNothingIsRedrawn)
{
    // One size is too low and the other too narrow, so either side below 20 has to be enough to
    // stop the drawing.
    for (auto size : { juce::Point<int> (200, 19), juce::Point<int> (19, 100) })
    {
        graph.setSize (size.x, size.y);
        const auto image = paintOf (graph);
        EXPECT_EQ (firstPixelOtherThan (image, graph.findColour (StyleSheet::shadowColourId)), "") << size.toString();
        EXPECT_EQ (graph.refreshes, 0);
    }
}

TEST_F (XYGraph, ASwitchedOffPluginGreysTheLastPictureAndHidesTheHandle)
{
    std::unique_ptr<InternalPlugin> plugin (InternalPlugin::CreatePluginInstance (43));
    ASSERT_NE (plugin, nullptr);
    graph.linkXY (plugin.get(), 0, 0);
    EXPECT_EQ (graph.getPlugin(), plugin.get());
    EXPECT_EQ (graph.getXParam(), plugin->params[0]);
    // Index 7 is outside the plug-in's list, which has to give a null Y and not a read past the
    // end.
    graph.linkXY (plugin.get(), 0, 7);
    EXPECT_EQ (graph.getYParam(), nullptr) << "outside the list";
    graph.linkXY (x, y);
    x->updateValue (0.25f, false, 0.0);
    y->updateValue (0.5f, false, 0.0);

    // This live paint leaves the red picture in the image. The greyed paint further down reuses
    // it, so it has to come first.
    const auto live = paintOf (graph);
    ASSERT_EQ (graph.refreshes, 1);

    plugin->enabledParam.updateValue (0.0f, false, 0.0);
    // The parameters were linked directly after the plug-in was, yet the graph still follows the
    // plug-in's switch: linking by pointer does not detach it.
    ASSERT_FALSE (graph.isLive());
    // The colour changes while the plug-in is off, so a redraw would show up as blue as well as in
    // the counter.
    graph.picture = juce::Colours::blue;
    const auto greyed = paintOf (graph);
    EXPECT_EQ (graph.refreshes, 1) << "the picture is not redrawn";

    const auto right = greyed.getPixelAt (190, 50);
    EXPECT_LT (right.getSaturation(), 0.15f) << right.toString();
    EXPECT_GT (right.getBrightness(), 0.2f) << "the old red picture, desaturated, not blue";

    // Builds a reference with the handle left out but everything else live. The handle would sit
    // at (50, 50), so the greyed picture must match the reference there and the first live picture
    // must not.
    graph.drawHandle = false;
    plugin->enabledParam.updateValue (1.0f, false, 0.0);
    graph.picture = juce::Colours::red;
    const auto liveWithoutHandle = paintOf (graph);
    EXPECT_TRUE (near (greyed.getPixelAt (50, 50), liveWithoutHandle.getPixelAt (50, 50), 2)) << "no handle";
    EXPECT_FALSE (near (live.getPixelAt (50, 50), liveWithoutHandle.getPixelAt (50, 50), 10));

    // A disabled parent greys the graph as well.
    juce::Component parent;
    parent.addAndMakeVisible (graph);
    // The graph itself stays enabled; JUCE treats a component as disabled when its parent is.
    parent.setEnabled (false);
    EXPECT_FALSE (graph.isLive());
    parent.removeChildComponent (&graph);
}

TEST_F (XYGraph, ModulatedHandlesShowBothValuesAndALineOnlyWhenFarApart)
{
    x->updateValue (0.25f, false, 0.0);
    y->updateValue (0.75f, false, 0.0);
    auto& xo = *x->getValueObject();
    const auto plain = paintWithAndWithoutHandle().first;

    // Depths that cancel: not modulated.
    xo.mod_scalars.addArray ({ 0.5f, -0.5f });
    // The offset is non-zero, so only the sum of the depths, 0.5 - 0.5 = 0, can keep the handle
    // plain.
    xo.modOffset = 0.2f;
    EXPECT_FALSE (XY_Graph::isModulated (&xo));
    EXPECT_TRUE (style_testing::samePixels (paintOf (graph), plain));

    // Clearing the second depth leaves a sum of 0.5, so the same offset now counts as modulation.
    xo.mod_scalars.set (1, 0.0f);
    ASSERT_TRUE (XY_Graph::isModulated (&xo));
    xo.modColour = juce::Colours::lime;
    y->getValueObject()->modColour = juce::Colours::lime;

    struct Case
    {
        float offset;
        bool line;
    };
    // An offset of 0.2 moves the circle from 50 to 90, far enough for a line. With 0.07 it moves
    // to 64, and the middle, 57, lies in the gap between the two circles of radius 5.
    for (const auto& c : { Case { 0.2f, true }, Case { 0.07f, false } })
    {
        xo.modOffset = c.offset;
        const auto [with, without] = paintWithAndWithoutHandle();
        const int moved = juce::roundToInt ((0.25f + c.offset) * 200.0f);
        const int middle = (50 + moved) / 2;
        // Two circles: the grey one at the base value, the modulation-coloured one moved.
        EXPECT_LT (with.getPixelAt (50, 25).getSaturation(), 0.2f) << c.offset;
        EXPECT_GT (with.getPixelAt (moved, 25).getGreen(), without.getPixelAt (moved, 25).getGreen() + 40) << c.offset;
        // Two rows are tested because a line centred on y = 25 can fall on the pixels of either
        // row.
        EXPECT_EQ (with.getPixelAt (middle, 24) != without.getPixelAt (middle, 24) || with.getPixelAt (middle, 25) != without.getPixelAt (middle, 25),
                   c.line)
            << c.offset;
    }
}

TEST_F (XYGraph, TheImageFollowsTheSizeOnlyAboveFortyByTen)
{
    struct Case
    {
        int w, h, imageW, imageH;
    };
    FixedPictureGraph fresh;
    // One graph goes through the sizes in order. 30 x 30 and 41 x 10 leave the initial 600 x 600
    // image, 300 x 120 replaces it, and going back to 30 x 30 keeps that last image.
    for (const auto& c : { Case { 30, 30, 600, 600 }, Case { 41, 10, 600, 600 }, Case { 300, 120, 300, 120 }, Case { 30, 30, 300, 120 } })
    {
        fresh.setSize (c.w, c.h);
        EXPECT_EQ (fresh.graphImage.getWidth(), c.imageW) << c.w << "x" << c.h;
        EXPECT_EQ (fresh.graphImage.getHeight(), c.imageH) << c.w << "x" << c.h;
    }
}

TEST_F (XYGraph, TheFrameRateReadoutShowsOnlyWithTheDebugSwitch)
{
    graph.linkXY (nullptr, nullptr);
    const auto before = paintOf (graph);
    EXPECT_EQ (graph.lastFrameTime, 0);
    graph.sharedData->debugMode = true;
    paintOf (graph);
    EXPECT_GT (graph.lastFrameTime, 0);
    // The rate comes from the time between two paints, so a gap is needed before the second one.
    juce::Thread::sleep (20);
    const auto after = paintOf (graph);
    // The switch lives in the shared data and not in the graph, so it is turned off before the
    // checks.
    graph.sharedData->debugMode = false;
    EXPECT_GT (graph.framesPerSecond, 1.0f);
    EXPECT_FALSE (style_testing::samePixels (before, after)) << "the white readout";
}
}   // namespace xy_graph_test
