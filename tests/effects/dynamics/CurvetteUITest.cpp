/*
 * Drives the Curvette's editor parts without a window: made-up mouse and key events go straight
 * into the components, and the tests then read the effect's nodes, tables, parameters and queues,
 * or the components' bounds. Each rig pairs one factory-made effect with one view, so an edit in
 * the view can be compared with its result in the effect. Some view changes arrive as posted
 * messages, which the test pumps before it looks. The play state goes through an object shared
 * across the process.
 */
#include "effects/dynamics/CurvetteTestHelpers.h"
#include "effects/dynamics/CurvetteUI.h"
#include "framework/MySharedData.h"
#include "ui/style/ControlTestHelpers.h"
#include "ui/style/StyleSheet.h"
#include <gtest/gtest.h>

using namespace curvette_testing;
using control_testing::mouseEvent;
using R = juce::Rectangle<int>;

namespace
{
// Paints at once into an off-screen image, so drawing code runs without a display. The size is
// held to at least 1 by 1 because an image cannot be empty.
juce::Image paintOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

void setPlaying (bool playing)
{
    // The shared object lives only as long as some SharedResourcePointer to it does, so what is
    // set here outlasts this function only while another holder keeps the object alive.
    juce::SharedResourcePointer<MySharedData> shared;
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (120.0);
    info.setIsPlaying (playing);
    shared->playHead.setPositionInfo (info);
}

/** A Curvette and a curve graph of the size the editor gives it. */
struct GraphRig
{
    GraphRig()
    {
        StyleSheet::installIfMissing();
        graph.setSize (424, 333);
    }
    // Rounds to whole pixels, as a mouse would. With 60 dB over 424 by 333 pixels, one pixel is
    // about 0.14 dB across and 0.18 dB down, which is why levels read back after a drag are
    // compared loosely.
    juce::Point<int> at (float in, float out) const { return { juce::roundToInt (graph.xOf (in)), juce::roundToInt (graph.yOf (out)) }; }
    void press (juce::Point<int> p) { graph.mouseDown (mouseEvent (graph, p.toFloat(), p.toFloat())); }
    void dragTo (juce::Point<int> from, juce::Point<int> to)
    {
        // The event takes the current position first and the press position second; the whole drag
        // arrives as one jump.
        graph.mouseDrag (mouseEvent (graph, to.toFloat(), from.toFloat(), juce::ModifierKeys::leftButtonModifier, true));
    }
    void doubleClick (juce::Point<int> p)
    {
        // A real double click begins with a press, so the press handler runs first here too and
        // may change the selection.
        press (p);
        graph.mouseDoubleClick (mouseEvent (graph, p.toFloat(), p.toFloat(), juce::ModifierKeys::leftButtonModifier, false, 2));
    }
    CurvetteAP::Bank& bankA() { return rig.fx().controlNodes[0]; }

    // Declared before the graph, which is built from this rig's effect and has to be destroyed
    // before it.
    CurvetteRig rig;
    CurveGraph graph { &rig.fx() };
};

/** An editor of a Curvette at its full size. */
struct EditorRig
{
    EditorRig()
    {
        StyleSheet::installIfMissing();
        ui = std::make_unique<CurvetteUI> (&rig.fx());
    }
    CurvetteRig rig;
    std::unique_ptr<CurvetteUI> ui;
};
}   // namespace

//==============================================================================
TEST (CurveGraph, HitsWithinTenPixelsTheLowerIndexWinning)
{
    GraphRig r;
    ASSERT_EQ (r.graph.shownBank, 0);
    // Points on whole pixels: the floor at (0, 333), 0 dB at (424, 0), one more beside the first.
    setBank (r.rig.fx(), 0, { { -60, -60 }, { -59.9f, -59.9f }, { 0, 0 } });
    struct Case
    {
        juce::Point<int> at;
        int hit;
    };
    // The reach is a box, not a circle: (10, 323) is 10 pixels from the floor point on each axis,
    // about 14 in a straight line, and still hits. One more pixel on either axis misses, as (11,
    // 333) and (424, 11) show.
    for (auto c : { Case { { 0, 333 }, 0 }, Case { { 10, 323 }, 0 }, Case { { 11, 333 }, -1 }, Case { { 414, 10 }, 2 }, Case { { 413, 0 }, -1 },
                    Case { { 424, 11 }, -1 } })
        EXPECT_EQ (r.graph.pointAt (c.at), c.hit) << c.at.toString();
    r.press ({ 3, 330 });
    EXPECT_EQ (r.graph.selectedNode, r.bankA().nodes[0]);
}

TEST (CurveGraph, DragsClampAndReSortKeepingTheSelection)
{
    GraphRig r;
    setBank (r.rig.fx(), 0, { { -60, -60 }, { -40, -20 }, { -20, -10 }, { 0, -3 } });
    // The node is followed by pointer because re-sorting changes its index but not the object.
    auto* moved = r.bankA().nodes[1];
    const auto p = r.at (-40, -20);
    r.press (p);
    ASSERT_EQ (r.graph.selectedNode, moved);

    struct Case
    {
        juce::Point<int> to;
        float in, out;
        int index;
    };
    // The first two cases clamp the node onto the input level of an end point, so its order among
    // equals is left unchecked with -1. In the third, -10 dB lies between -20 and 0 and gives
    // index 2; in the fourth, -50 dB comes right after -60 and gives index 1.
    for (auto c : { Case { { 5000, -300 }, 0.0f, 0.0f, -1 }, Case { { -300, 5000 }, -60.0f, -60.0f, -1 }, Case { r.at (-10, -8), -10.0f, -8.0f, 2 },
                    Case { r.at (-50, -30), -50.0f, -30.0f, 1 } })
    {
        r.dragTo (p, c.to);
        EXPECT_NEAR (moved->inDb(), c.in, 0.3f) << c.to.toString();
        EXPECT_NEAR (moved->outDb(), c.out, 0.3f) << c.to.toString();
        if (c.index >= 0)
        {
            EXPECT_EQ (r.bankA().nodes.indexOf (moved), c.index) << c.to.toString();
        }
        EXPECT_EQ (r.graph.selectedNode, moved);
    }
    // The table follows the drawn curve.
    EXPECT_NEAR (r.rig.fx().curveTable[0].lookup (1.0f + moved->inDb() / 60.0f), -moved->outDb(), 0.05f);
}

TEST (CurveGraph, DoubleClicksAddAndRemoveAndOnlyDeletionKeysAreTaken)
{
    GraphRig r;
    const juce::Point<int> empty (200, 40);
    r.doubleClick (empty);
    ASSERT_EQ (r.bankA().nodes.size(), 4);
    auto* added = r.graph.selectedNode;
    ASSERT_NE (added, nullptr);
    EXPECT_NEAR (added->inDb(), r.graph.inputAt (empty.x), 1.0e-3f);
    EXPECT_NEAR (added->outDb(), r.graph.outputAt (empty.y), 1.0e-3f);
    EXPECT_TRUE (r.bankA().nodes.contains (added));
    r.doubleClick (r.at (added->inDb(), added->outDb()));
    EXPECT_EQ (r.bankA().nodes.size(), 3);
    EXPECT_EQ (r.graph.selectedNode, nullptr);

    // Selects a point of the default bank, since the deletion keys act on the selection.
    r.press (r.at (-40, -20));
    struct Case
    {
        juce::KeyPress key;
        bool taken;
        int left;
    };
    // The order matters: the first three keys must leave the selected point alone, Delete then
    // takes it, and the plain Backspace comes when it is already gone and is expected to be
    // refused.
    for (const auto& c : { Case { juce::KeyPress ('a'), false, 3 }, Case { juce::KeyPress (juce::KeyPress::backspaceKey, juce::ModifierKeys::shiftModifier, 0), false, 3 },
                           Case { juce::KeyPress (juce::KeyPress::spaceKey), false, 3 }, Case { juce::KeyPress (juce::KeyPress::deleteKey), true, 2 },
                           Case { juce::KeyPress (juce::KeyPress::backspaceKey), false, 2 } })
    {
        EXPECT_EQ (r.graph.keyPressed (c.key, &r.graph), c.taken) << c.key.getTextDescription();
        EXPECT_EQ (r.bankA().nodes.size(), c.left) << c.key.getTextDescription();
    }
}

TEST (CurveGraph, BendsStayInRangeAndEqualLevelsLeaveNoNaN)
{
    GraphRig r;
    // The first two points share an output of -30 dB, so their segment has no height, and a bend
    // worked out by dividing by that height would give NaN.
    setBank (r.rig.fx(), 0, { { -60, -30 }, { -30, -30 }, { 0, -3 } });
    // setBank changes the nodes and the table but not the graph's drawn curve, so the graph is
    // refreshed by hand.
    r.graph.refreshCurve();
    // Halfway between the two points across, but near the top and far from the curve, so only the
    // horizontal position can pick the segment. Its bend is kept in the node at its left end,
    // hence the checks on node 0.
    const juce::Point<int> between ((r.at (-60, -30).x + r.at (-30, -30).x) / 2, 20);
    r.press (between);
    ASSERT_EQ (r.graph.selectedNode, nullptr);
    r.dragTo (between, { between.x + 1000, between.y + 1000 });
    auto* first = r.bankA().nodes[0];
    EXPECT_EQ (first->curve_x, 1.0f);
    EXPECT_EQ (first->curve_y, 0.5f);
    for (int i = 0; i < C::CurveTable::size; ++i)
        ASSERT_TRUE (std::isfinite (r.rig.fx().curveTable[0].get (i))) << i;
    EXPECT_NO_THROW (paintOf (r.graph));
    // The highest point is at -3 dB, yet the outline has to reach the top edge as well as the
    // other three.
    EXPECT_EQ (r.graph.curveOutline.getBounds(), juce::Rectangle<float> (0, 0, 424, 333));
}

//==============================================================================
TEST (HistoryGraph, ZoomsFiftyPerPixelAndReadsOutTheColumnUnderThePointer)
{
    StyleSheet::installIfMissing();
    CurvetteRig rig;
    HistoryGraph graph (&rig.fx());
    graph.setSize (636, 416);
    EXPECT_FLOAT_EQ (graph.separatorProportion, 0.15f);
    auto& zoom = graph.zoomButton;
    zoom.mouseDown (mouseEvent (zoom, { 10, 10 }, { 10, 10 }));
    // Ten pixels to the right at 50 each add 500, so the 1100 expected means a start at 600. The
    // second drag keeps the same press point, so its sideways offset is 0 and only the 990 pixels
    // down count, which end at the lower limit of 20.
    zoom.mouseDrag (mouseEvent (zoom, { 20, 10 }, { 10, 10 }, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_EQ (rig.fx().historyRate.load(), 1100.0f);
    zoom.mouseDrag (mouseEvent (zoom, { 10, 1000 }, { 10, 10 }, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_EQ (rig.fx().historyRate.load(), 20.0f);

    setPlaying (true);
    paintOf (graph);
    float in[10], out[10], gain[10];
    std::fill (std::begin (in), std::end (in), -12.34f);
    std::fill (std::begin (out), std::end (out), -20.0f);
    std::fill (std::begin (gain), std::end (gain), -7.66f);
    // The three queues are filled evenly, nine values each. The later single value makes ten only
    // if the earlier paint left the nine in place, so an index of 10 shows that nothing was
    // dropped.
    rig.fx().rmsInQueue->writeTo (in, 9);
    rig.fx().rmsOutQueue->writeTo (out, 9);
    rig.fx().gainQueue->writeTo (gain, 9);
    paintOf (graph);
    EXPECT_EQ (graph.writeIndex, 0);   // fewer than ten wait
    rig.fx().rmsInQueue->writeTo (in, 1);
    rig.fx().rmsOutQueue->writeTo (out, 1);
    rig.fx().gainQueue->writeTo (gain, 1);
    paintOf (graph);
    EXPECT_EQ (graph.writeIndex, 10);

    // Column 635 is the last of 636 and shows the values just written. The readouts round to one
    // decimal, so -7.66 becomes -7.7.
    graph.mouseMove (mouseEvent (graph, { 635, 200 }, { 635, 200 }, {}));
    const auto readouts = graph.getReadouts();
    ASSERT_EQ (readouts.size(), 3);
    EXPECT_EQ (readouts[0], "IN -12.3 dB");
    EXPECT_EQ (readouts[1], "OUT -20.0 dB");
    EXPECT_EQ (readouts[2], "GR -7.7 dB");
    // The gain trace runs from 4 down to separatorY() - 16, a height of separatorY() - 20. No gain
    // change sits in its middle and -100 dB at its bottom.
    EXPECT_FLOAT_EQ (graph.yOfGain (0.0f), 0.5f * (graph.separatorY() - 20.0f) + 4.0f);
    EXPECT_FLOAT_EQ (graph.yOfGain (-100.0f), graph.separatorY() - 16.0f);
}

//==============================================================================
TEST (CurvettePanels, MorphAndControlsLayOutAndPowerOffDisablesTheMorph)
{
    StyleSheet::installIfMissing();
    CurvetteRig rig;
    CurvetteUI::MorphContainer morph (&rig.fx());
    EXPECT_EQ (morph.getBounds(), R (10, 10, 120, 75));
    morph.resized();
    EXPECT_EQ (morph.morphKnob.getBounds(), R (35, 20, 50, 47));
    EXPECT_EQ (morph.bankAButton.getPosition(), juce::Point<int> (6, 37));
    EXPECT_EQ (morph.bankBButton.getPosition(), juce::Point<int> (89, 37));
    EXPECT_EQ (morph.powerButton.getBounds(), R (2, 2, 18, 18));

    CurvetteUI::ControlContainer controls (&rig.fx());
    controls.resized();
    // Knobs 42 wide at steps of 50 start at 4, 54, 104 and 154, so the last ends at 196.
    int x = 4;
    for (auto* knob : { &controls.driveKnob, &controls.attackKnob, &controls.releaseKnob, &controls.smoothKnob })
    {
        EXPECT_EQ (knob->getBounds(), R (x, 20, 42, 51));
        x += 50;
    }

    // The synchronous notification makes the button's handler finish before the next line reads
    // the effect.
    morph.powerButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (rig.fx().isMorphEnabled());
    morph.powerButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (rig.fx().isMorphEnabled());
    for (auto* c : std::initializer_list<juce::Component*> { &morph.bankAButton, &morph.bankBButton, &morph.morphKnob })
        EXPECT_FALSE (c->isEnabled());
    EXPECT_FALSE (rig.fx().param (C::morphIndex).isEnabled());
    EXPECT_NO_THROW (paintOf (morph));
}

TEST (CurvettePanels, TheBandStripDragsTheCrossovers)
{
    StyleSheet::installIfMissing();
    CurvetteRig rig;
    CurvetteUI::FFTBand band (&rig.fx());
    band.setSize (600, 30);
    auto& lo = rig.fx().param (C::loCrossoverIndex);
    auto& hi = rig.fx().param (C::hiCrossoverIndex);
    lo.updateValue (0.2f, false, 0.0);
    hi.updateValue (0.5f, false, 0.0);

    struct Case
    {
        float pressX, dx, dy, lo, hi;
    };
    // At 600 pixels wide the crossovers at 0.2 and 0.5 lie at x 120 and 300, and 60 pixels
    // sideways are 0.1. A press within 5 pixels of one moves that one, and 40 pixels up also add
    // 0.1. A press at 200, between them, moves both. Dragged 1000 pixels, the upper one stops at 1
    // and the lower one 0.01 below it.
    for (auto c : { Case { 120, 60, 0, 0.3f, 0.5f }, Case { 125, 0, -40, 0.3f, 0.5f }, Case { 300, 0, 0, 0.2f, 0.5f }, Case { 200, 60, 0, 0.3f, 0.6f },
                    Case { 200, 1000, 0, 0.99f, 1.0f }, Case { 305, -60, 0, 0.2f, 0.4f } })
    {
        lo.updateValue (0.2f, false, 0.0);
        hi.updateValue (0.5f, false, 0.0);
        // The offset counts from this press, so repeating the same drag event does not add to the
        // movement.
        const juce::Point<float> down (c.pressX, 15);
        band.mouseMove (mouseEvent (band, down, down, {}));
        band.mouseDown (mouseEvent (band, down, down));
        // Twice: a crossover held by the other one follows it once that one has moved.
        for (int twice = 0; twice < 2; ++twice)
            band.mouseDrag (mouseEvent (band, down + juce::Point<float> (c.dx, c.dy), down, juce::ModifierKeys::leftButtonModifier, true));
        band.mouseUp (mouseEvent (band, down + juce::Point<float> (c.dx, c.dy), down));
        if (c.dy != 0.0f)
            c.lo = 0.3f;
        EXPECT_NEAR (lo.getValue(), c.lo, 1.0e-4f) << c.pressX << " " << c.dx;
        EXPECT_NEAR (hi.getValue(), c.hi, 1.0e-4f) << c.pressX << " " << c.dx;
    }
    EXPECT_EQ (band.spectrum.size(), 100);
    EXPECT_NO_THROW (paintOf (band));
}

//==============================================================================
TEST (CurvetteUI, FullAndCompactLayoutsAndTheCurveOverTheLevelBand)
{
    EditorRig e;
    auto& ui = *e.ui;
    EXPECT_EQ (ui.getBounds(), R (0, 0, 700, 450));
    EXPECT_TRUE ((bool) ui.getProperties()["miniview"]);
    EXPECT_EQ (ui.historyGraph.getBounds(), R (0, 38, 636, 416));
    EXPECT_EQ (ui.curveGraph.getBounds(), R (20, 110, 424, 333));
    EXPECT_EQ (ui.band.getBounds(), R (0, 0, 636, 30));
    EXPECT_EQ (ui.morph.getBounds(), R (226, 371, 120, 75));
    EXPECT_EQ (ui.controls.getBounds(), R (354, 371, 200, 75));
    EXPECT_EQ (ui.autoReleaseButton.getBounds(), R (640, ui.inMeter.getBottom() + 4, 30, 15));

    // At 149 wide the curve graph keeps its full-layout bounds, while 699 brings the compact
    // layout and 700 the full one again. In the full layout the history graph's height follows the
    // editor's: 450 gives 416 and 400 gives 366.
    ui.setSize (149, 400);
    EXPECT_EQ (ui.curveGraph.getBounds(), R (20, 110, 424, 333));
    ui.setSize (699, 450);
    EXPECT_EQ (ui.historyGraph.getBounds(), R (-17, 0, 716, 450));
    EXPECT_EQ (ui.curveGraph.getBounds(), R (0, 77, 699, 373));
    ui.setSize (700, 400);
    EXPECT_EQ (ui.historyGraph.getBounds(), R (0, 38, 636, 366));
    EXPECT_NO_THROW (paintOf (ui));

    // The editor's curve is the one that is heard.
    for (auto [in, out] : { std::pair { -60.0f, -60.0f }, { -50.0f, -38.9f }, { -40.0f, -20.0f }, { -20.0f, -12.6f }, { 0.0f, -3.0f } })
        EXPECT_NEAR (in + e.rig.fx().getGainTargetFor (std::pow (10.0f, in / 20.0f), 0.0f), out, 0.05f) << in;
}

TEST (CurvetteUI, RefreshFollowsTheEffectAndMorphOffFallsBackToBankA)
{
    EditorRig e;
    auto& ui = *e.ui;
    auto& fx = e.rig.fx();
    EXPECT_FALSE (ui.morph.powerButton.getToggleState());
    EXPECT_FALSE (fx.param (C::morphIndex).isEnabled());

    ui.morph.powerButton.setToggleState (true, juce::sendNotificationSync);
    ui.morph.bankBButton.setToggleState (true, juce::sendNotificationSync);
    // The graph is checked for its new bank only after the posted messages have run.
    testing_helpers::runPostedMessages();
    EXPECT_EQ (ui.curveGraph.shownBank, 1);
    // The fallback passed is the opposite of the expected value, so a property that was never
    // stored fails the check.
    EXPECT_TRUE ((bool) fx.getPresetProperty ("bankB", false));

    // Written straight to the effect, past the button, so only refreshUI can bring the panel into
    // line.
    fx.setPresetProperty ("morphEnabled", false);
    ui.refreshUI();
    testing_helpers::runPostedMessages();
    EXPECT_TRUE (ui.morph.bankAButton.getToggleState());
    EXPECT_FALSE ((bool) fx.getPresetProperty ("bankB", true));
    EXPECT_EQ (ui.curveGraph.shownBank, 0);

    effect_testing::setValue (fx.param (C::autoMakeupIndex), 1.0f);
    effect_testing::setValue (fx.param (C::autoReleaseIndex), 1.0f);
    // The flag is set on the effect first and read through the button, then changed by the button
    // and read from the effect, so both directions are covered.
    fx.bandOnly = true;
    ui.refreshUI();
    EXPECT_FALSE (ui.outMeter.slider->isEnabled());
    EXPECT_FALSE (ui.controls.releaseKnob.isEnabled());
    EXPECT_TRUE (ui.auditionButton.getToggleState());
    ui.auditionButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (fx.bandOnly.load());
}
