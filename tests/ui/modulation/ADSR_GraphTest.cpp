/*
 * Checks the envelope graph and the panel that pairs it with four knobs, using a generator whose
 * parameters and running state the tests set directly. The graph turns durations into section
 * widths, builds a shape from them, fits that shape to its size and places a marker on the fitted
 * path. The tests follow the same order, since each step needs the result of the one before, and
 * also compare painted images where the outcome must be visible.
 */
#include "ui/modulation/ADSR_ControlUI.h"
#include "ui/modulation/ADSR_GenGraph.h"
#include "../style/ControlTestHelpers.h"
#include "../style/StyleTestHelpers.h"
#include "GraphTestHelpers.h"

#include <gtest/gtest.h>

using namespace control_testing;
using namespace graph_testing;

namespace adsr_graph_test
{
// Gives each test a 300 by 150 graph over its own generator, with attack, decay and release equal
// at 200 ms, so the expected positions can be worked out by hand.
class AdsrGraph : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StyleSheet::installIfMissing();
        for (auto* p : { &adsr.attackParam, &adsr.decayParam, &adsr.releaseParam })
            p->setParamValue (200.0f);
        adsr.refreshAllParams();
        graph.setSize (300, 150);
    }

    /** Where a point of the graph's own drawing lands after the 4-px inset. */
    juce::Point<int> inset (juce::Point<float> p) const
    {
        const float w = (float) graph.getWidth(), h = (float) graph.getHeight();
        // Scales about the centre, which keeps the margin equal on opposite sides: at a width of
        // 300, x = 0 lands on 4 and x = 300 on 296.
        return p.transformedBy (juce::AffineTransform::scale (1.0f - 8.0f / w, 1.0f - 8.0f / h, w / 2.0f, h / 2.0f)).roundToInt();
    }

    // Declared before the graph, which is built with its address, so the generator also outlives
    // the graph.
    ADSR_Generator adsr;
    ADSR_GenGraph graph { &adsr };
};

TEST_F (AdsrGraph, SectionsShareFourFifthsByDurationAndTheSustainAFifth)
{
    EXPECT_EQ (graph.getName(), "Envelope");
    const auto equal = graph.computeSegmentWidths();
    for (int i : { 0, 1, 3 })
        EXPECT_NEAR (equal[(size_t) i], 0.8f / 3.0f, 1e-5) << i;
    // Index 2 is the sustain, which has no duration and takes a fixed fifth; the other three share
    // 0.8, here 0.8 * 200 / 600 each.
    EXPECT_FLOAT_EQ (equal[2], 0.2f);

    adsr.decayParam.setParamValue (400.0f);
    const auto longDecay = graph.computeSegmentWidths();
    // The durations now sum to 800 ms: the decay gets 0.8 * 400 / 800 = 0.4, and the attack
    // shrinks to 0.2 although its own time is unchanged.
    EXPECT_NEAR (longDecay[1], 0.4f, 1e-4);
    EXPECT_NEAR (longDecay[0], 0.2f, 1e-4);

    // No duration at all: only the background.
    for (auto* p : { &adsr.attackParam, &adsr.decayParam, &adsr.releaseParam })
        p->getValueObject()->value = 0.0f;
    // With no time to share, the sustain loses its fifth too, and all four widths are zero.
    EXPECT_EQ (graph.computeSegmentWidths(), (std::array<float, 4> {}));
    const auto image = paintOf (graph);
    // The clip leaves out 6 pixels on each side, so only the inside of the graph has to be plain
    // background.
    EXPECT_EQ (firstPixelOtherThan (image.getClippedImage ({ 6, 6, 288, 138 }), graph.findColour (StyleSheet::shadowColourId)), "");
}

TEST_F (AdsrGraph, VerticalDragsBendTheHoveredSectionOrMoveTheSustain)
{
    struct Case
    {
        const char* what;
        // With equal durations the sections span 0 to 80, 80 to 160, 160 to 220 (sustain) and 220
        // to 300 pixels, so each x falls inside the section its case names.
        float hoverX;
        MidiParam* param;
        // A drag of 100 pixels covers the whole range. Downwards raises a slope, 0.3 + 50 / 100 =
        // 0.8, while the sustain rises upwards, 0.5 + 30 / 100 = 0.8. Results stop at 1: 0.6 + 1.0
        // pins there.
        float start, dy, expected;
    };
    const Case cases[] = {
        { "attack 50 down", 20.0f, &adsr.attackSlopeParam, 0.3f, 50.0f, 0.8f },
        { "attack 100 down pins", 20.0f, &adsr.attackSlopeParam, 0.6f, 100.0f, 1.0f },
        { "decay 20 up", 100.0f, &adsr.decaySlopeParam, 0.5f, -20.0f, 0.3f },
        { "sustain 30 up", 180.0f, &adsr.sustainParam, 0.5f, -30.0f, 0.8f },
        { "release 10 down", 290.0f, &adsr.releaseSlopeParam, 0.5f, 10.0f, 0.6f },
    };
    for (const auto& c : cases)
    {
        c.param->updateValue (c.start, false, 0.0);
        // The move must come before the drag, because the hovered section decides which parameter
        // the drag changes.
        graph.mouseMove (mouseEvent (graph, { c.hoverX, 50.0f }, { c.hoverX, 50.0f }, {}));
        drag (graph, { c.hoverX, 50.0f }, { 0.0f, c.dy });
        EXPECT_NEAR (c.param->getValue(), c.expected, 2e-3) << c.what;
    }

    // Right of every section (the shares sum to 1, so only past the edge): the hover stays.
    graph.mouseMove (mouseEvent (graph, { 20.0f, 50.0f }, { 20.0f, 50.0f }, {}));
    graph.mouseMove (mouseEvent (graph, { 301.0f, 50.0f }, { 301.0f, 50.0f }, {}));
    // The hover counts sections from 1, so 1 is the attack, whereas the width array starts at 0.
    EXPECT_EQ (graph.hoverSegment, 1);
}

TEST_F (AdsrGraph, TheMarkerFollowsThePhaseAlongTheDrawnEnvelope)
{
    const float w = 300.0f, h = 150.0f;
    // Stored in the graph first, because makeShape is given only a size and the expected points
    // below use the same widths.
    graph.segmentWidths = graph.computeSegmentWidths();
    const auto shape = graph.makeShape (w, h);
    // The shape is made twice: once unfitted to find the transform, then again with it, so the
    // path and its length are in fitted coordinates.
    const auto transform = ADSR_GenGraph::fitShape (shape, w, h);
    const auto fitted = graph.makeShape (w, h, transform);
    // The attack peaks at the top, y = 0, at about 0.267 * 300 = 80 before the transform.
    const auto attackEnd = juce::Point<float> (graph.segmentWidths[0] * w, 0.0f).transformedBy (transform);
    const auto decayEnd = juce::Point<float> ((graph.segmentWidths[0] + graph.segmentWidths[1]) * w, shape.sustainY).transformedBy (transform);

    struct Case
    {
        const char* what;
        ADSR_Generator::EnvPhase phase;
        float timeMs;
        juce::Point<float> expected;
    };
    const Case cases[] = {
        { "start of the attack", ADSR_Generator::attack, 0.0f, fitted.path.getPointAlongPath (0.0f) },
        { "start of the decay", ADSR_Generator::decay, 0.0f, attackEnd },
        { "end of the decay", ADSR_Generator::decay, adsr.decayMs.load(), decayEnd },
        { "end of the release", ADSR_Generator::release, adsr.releaseMs.load(), fitted.path.getPointAlongPath (fitted.total) },
    };
    for (const auto& c : cases)
    {
        juce::Point<float> marker;
        ASSERT_TRUE (graph.findMarker (fitted, { c.phase, c.timeMs, 1.0f }, marker)) << c.what;
        EXPECT_LT (marker.getDistanceFrom (c.expected), 0.7f) << c.what << " " << marker.toString() << " " << c.expected.toString();
    }
    juce::Point<float> none;
    EXPECT_FALSE (graph.findMarker (fitted, { ADSR_Generator::idle, 0.0f, 0.0f }, none));
    // Neither phase has a marker: idle runs no envelope, and the sustain has no duration to
    // measure progress against.
    EXPECT_FALSE (graph.findMarker (fitted, { ADSR_Generator::sustain, 0.0f, 0.5f }, none));

    // A zero attack never divides: the marker sits at the attack's end.
    adsr.attackMs = 0.0f;
    juce::Point<float> marker;
    // The fitted shape still has the old widths, so the attack's end is where it was.
    ASSERT_TRUE (graph.findMarker (fitted, { ADSR_Generator::attack, 5.0f, 0.5f }, marker));
    EXPECT_LT (marker.getDistanceFrom (attackEnd), 0.7f);
    adsr.refreshAllParams();

    // On screen: at the start of the decay the accent glow lies on the attack's end.
    const auto idle = paintOf (graph);
    // Puts the generator in this state by hand, after the idle image was painted for comparison.
    adsr.phase = ADSR_Generator::decay;
    adsr.phaseTimeMs = 0.0f;
    adsr.value = 1.0f;
    const auto decaying = paintOf (graph);
    // Painting adds the 4-pixel inset that the fitted points lack, so they are converted before
    // pixels are read.
    const auto at = inset (attackEnd);
    const auto accent = graph.findColour (StyleSheet::accentColourId);
    EXPECT_TRUE (near (decaying.getPixelAt (at.x, at.y + 1), accent, 60)) << decaying.getPixelAt (at.x, at.y + 1).toString() << " " << accent.toString();
    const auto farAway = inset (decayEnd);
    // Away from the marker the two images must agree, which shows that the glow stays local.
    EXPECT_EQ (decaying.getPixelAt (farAway.x, farAway.y + 12), idle.getPixelAt (farAway.x, farAway.y + 12));
}

TEST (AdsrControlUI, ThePanelSplitsItsHeightBetweenGraphAndKnobs)
{
    StyleSheet::installIfMissing();
    ADSR_Generator adsr;
    ADSR_ControlUI panel (&adsr);
    EXPECT_EQ (panel.getName(), "Envelope");
    EXPECT_EQ (panel.getWidth(), 150);
    ASSERT_EQ (panel.envelopeKnobs.size(), 4);
    const juce::String names[] = { "A", "D", "S", "R" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (panel.envelopeKnobs[i]->getParam()->getName (10), names[i]) << i;

    struct Case
    {
        // Up to a height of 110 the graph takes four fifths, 110 * 0.8 = 88. Above that it takes
        // three fifths rounded down, 111 * 0.6 = 66.6 giving 66, and the knobs are forced.
        int h, graphHeight;
        bool knobsForced;
    };
    for (const auto& c : { Case { 110, 88, false }, Case { 111, 66, true }, Case { 200, 120, true } })
    {
        panel.setSize (212, c.h);
        EXPECT_EQ (panel.envelopeGraph.getBounds(), juce::Rectangle<int> (0, 0, 212, c.graphHeight)) << c.h;
        for (int i = 0; i < 4; ++i)
        {
            const auto* knob = panel.envelopeKnobs[i];
            EXPECT_EQ (knob->forceKnob, c.knobsForced) << c.h;
            // Four knobs of 50 with gaps of 4 fill the width of 212. At a height of 200 they run
            // from 124 to 196, leaving 4 pixels above and below.
            EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (54 * i, c.graphHeight + 4, 50, c.h - c.graphHeight - 8)) << c.h << " " << i;
        }
    }
}
}   // namespace adsr_graph_test
