/*
 * Drives the compressor's editor and its two graphs with clicks, synthetic mouse events and
 * off-screen painting, then compares bounds, processor state and pixels with worked values.
 * Control runs both ways: a click or drag must reach the processor, and a value written to the
 * processor must show after refreshUI(). Level data goes through queues that painting empties, so
 * a test writes to a queue, paints, and then looks at what was taken. The style sheet is installed
 * before a component is built, and the playing flag set by CompressorRig is shared state that
 * decides whether the history moves.
 */
#include "CompressorTestHelpers.h"
#include "effects/dynamics/CompHistGraph.h"
#include "effects/dynamics/CompressorUI.h"
#include "parameters/ParameterSetup.h"
#include "ui/style/ControlTestHelpers.h"
#include "ui/style/StyleSheet.h"
#include <gtest/gtest.h>

namespace
{
using compressor_testing::CompressorRig;
using control_testing::mouseEvent;
using P = CompressorProcessor;
using R = juce::Rectangle<int>;

// Takes the path of a real click through the message queue, so the button's own toggling and
// callbacks run before this returns.
void click (juce::Button& b)
{
    // triggerClick() only posts a message. Without the pump on the next line the caller's
    // expectations would read the state from before the click.
    b.triggerClick();
    testing_helpers::runPostedMessages();
}

// Renders a component and its children into a cleared transparent image, with no window needed.
// Painting has side effects here: the graphs read their queues while they draw, so tests also call
// this just to advance a graph.
juce::Image paintOf (juce::Component& c)
{
    // An image needs at least one pixel each way, so a component of zero size still gets a 1 by 1
    // image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

/** A compressor with its editor, as the frame builds it. */
struct EditorRig
{
    // The style sheet has to be in place before open() constructs the editor's controls.
    EditorRig()
    {
        StyleSheet::installIfMissing();
        open();
    }
    /** Closes the open editor first, as the frame does, then builds a new one. */
    void open()
    {
        // make_unique builds the new editor before the assignment destroys the old one, so without
        // this reset two editors would be attached to one processor for a moment.
        ui.reset();
        ui = std::make_unique<CompressorUI> (rig.comp.get());
    }
    // Takes a CompressorProcessor::ParamIndex; the editor keeps its knobs in that order.
    TW_Slider& knob (int index) { return *ui->knobs[index]; }

    // Declared before the editor so that it is destroyed after it: the editor is built on a raw
    // pointer to this processor.
    CompressorRig rig;
    std::unique_ptr<CompressorUI> ui;
};

/** Counts the host gestures a processor hears, per parameter index. */
struct GestureCounter : juce::AudioProcessorListener
{
    // This callback and the next are pure virtual in the listener, so they need bodies although
    // only gesture starts are counted.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    // Looking up an index that was never heard inserts it with a count of 0, so a test can read
    // any parameter without checking first.
    std::map<int, int> begins;
};
}   // namespace

//==============================================================================
TEST (CompressorUI, LaysOutEachViewAtTheWorkedValues)
{
    EditorRig e;
    auto& ui = *e.ui;
    EXPECT_EQ (ui.getBounds().getWidth(), 715);
    EXPECT_EQ (ui.getBounds().getHeight(), 520);
    // Read through the component's property set, where code that knows only juce::Component can
    // find it.
    EXPECT_TRUE ((bool) ui.getProperties()["miniview"]);

    // Bounds are x, y, width, height in the parent's coordinates. The history graph { 59, 0, 595,
    // 520 }, for example, ends at x = 654, left of the output meter at 665.
    struct Case
    {
        juce::Component* c;
        R bounds;
    };
    // History only.
    for (const auto& c : { Case { &ui.inMeter, { 9, 4, 39, 260 } }, Case { &ui.outMeter, { 665, 4, 39, 260 } },
                           Case { &ui.responseButton, { 29, 476, 24, 20 } }, Case { &ui.inputButton, { 29, 496, 24, 20 } },
                           Case { &ui.autoMakeupButton, { 665, 268, 39, 15 } }, Case { &e.knob (P::mixIndex), { 665, 287, 39, 50 } },
                           Case { &ui.historyGraph, { 59, 0, 595, 520 } }, Case { &e.knob (P::thresholdIndex), { 173, 424, 92, 92 } },
                           Case { &e.knob (P::ratioIndex), { 265, 424, 92, 92 } }, Case { &e.knob (P::attackIndex), { 357, 424, 92, 82 } },
                           Case { &e.knob (P::releaseIndex), { 430, 424, 92, 82 } } })
        EXPECT_EQ (c.c->getBounds(), c.bounds) << "history only: " << c.c->getName() << " " << c.c->getBounds().toString();
    EXPECT_FALSE (ui.curveGraph->isVisible());

    // The click opens the input view; mid/side is then set directly on the processor, so
    // refreshUI() is needed before the four routing buttons appear and the stereo link knob goes.
    click (ui.inputButton);
    ui.processor->useMidSideMode = true;
    ui.refreshUI();
    for (const auto& c : { Case { &ui.historyGraph, { 59, 0, 595, 346 } }, Case { &ui.eqGraph, { 182, 364, 468, 141 } },
                           Case { &ui.bandControls, { 182, 501, 472, 15 } }, Case { &ui.triggerCombo, { 63, 364, 111, 15 } },
                           Case { &ui.auditionButton, { 63, 379, 111, 15 } }, Case { &ui.stereoModeButton, { 63, 417, 111, 15 } },
                           Case { &ui.midByMidButton, { 100, 432, 37, 15 } }, Case { &ui.midBySideButton, { 137, 432, 37, 15 } },
                           Case { &ui.sideByMidButton, { 100, 447, 37, 15 } }, Case { &ui.sideBySideButton, { 137, 447, 37, 15 } },
                           Case { &ui.eqButton, { 187, 369, 15, 15 } } })
        EXPECT_EQ (c.c->getBounds(), c.bounds) << "input view: " << c.c->getBounds().toString();
    EXPECT_TRUE (ui.midByMidButton.isVisible());
    EXPECT_FALSE (e.knob (P::thresholdIndex).isVisible());
    EXPECT_FALSE (e.knob (P::stereoLinkIndex).isVisible());

    // Pressed while the input view is open, so this also proves that the two views exclude each
    // other. The curve graph then lies inside the history graph: it ends at y = 431, and the
    // history at 436.
    click (ui.responseButton);
    EXPECT_FALSE (ui.inputButton.getToggleState());
    for (const auto& c : { Case { &ui.historyGraph, { 59, 0, 595, 436 } }, Case { ui.curveGraph.get(), { 79, 153, 392, 278 } },
                           Case { &e.knob (P::lookaheadIndex), { 75, 447, 68, 58 } }, Case { &e.knob (P::kneeIndex), { 129, 447, 68, 58 } },
                           Case { &e.knob (P::thresholdIndex), { 205, 439, 68, 68 } }, Case { &e.knob (P::ratioIndex), { 266, 439, 68, 68 } },
                           Case { &e.knob (P::attackIndex), { 342, 447, 68, 58 } }, Case { &e.knob (P::releaseIndex), { 393, 447, 68, 58 } },
                           Case { &ui.compressButton, { 536, 451, 55, 15 } }, Case { &ui.expandButton, { 591, 451, 55, 15 } },
                           Case { &ui.downButton, { 536, 466, 55, 15 } }, Case { &ui.upButton, { 591, 466, 55, 15 } },
                           Case { &ui.peakButton, { 536, 497, 55, 15 } }, Case { &ui.rmsButton, { 591, 497, 55, 15 } } })
        EXPECT_EQ (c.c->getBounds(), c.bounds) << "response view: " << c.c->getBounds().toString();
    EXPECT_TRUE (ui.curveGraph->isVisible());
    EXPECT_FALSE (ui.midByMidButton.isVisible());

    // Paints the three views in turn, starting in the response view. The first click closes it and
    // leaves the history alone, the second opens the input view, and the third returns to the
    // response view.
    for (int view = 0; view < 3; ++view)
    {
        EXPECT_NO_THROW (paintOf (ui));
        click (view == 1 ? ui.inputButton : ui.responseButton);
    }
}

TEST (CompressorUI, BelowTheFullSizeShowsTheHistoryWithTheCurveOverItsLevelArea)
{
    EditorRig e;
    auto& ui = *e.ui;
    // One pixel narrower than the full 715 is enough to switch layout. The history graph then
    // starts 17 pixels left of the editor and still ends at its right edge: -17 + 731 = 714.
    ui.setSize (714, 520);
    EXPECT_EQ (ui.historyGraph.getBounds(), R (-17, 0, 731, 520));
    EXPECT_TRUE (ui.curveGraph->isVisible());
    // The last child is drawn in front, so the curve lies over the history instead of being hidden
    // by it.
    EXPECT_EQ (ui.getIndexOfChildComponent (ui.curveGraph.get()), ui.getNumChildComponents() - 1);

    ui.setSize (600, 400);
    // The curve takes the full width and reaches the bottom edge: 142 + 258 = 400.
    EXPECT_EQ (ui.curveGraph->getBounds(), R (0, 142, 600, 258));
    EXPECT_NO_THROW (paintOf (ui));

    // Back at full size the response view's state decides again.
    ui.setSize (715, 520);
    EXPECT_FALSE (ui.curveGraph->isVisible());
}

TEST (CompressorUI, ViewsSwitchAndSurviveAReopen)
{
    // Each open() destroys the editor but keeps the processor, so a view that comes back must have
    // been stored outside the editor. Both an open and a closed response view are carried over.
    EditorRig e;
    click (e.ui->inputButton);
    EXPECT_TRUE (e.ui->eqGraph.isVisible());
    click (e.ui->responseButton);
    EXPECT_FALSE (e.ui->inputButton.getToggleState());
    EXPECT_TRUE (e.ui->curveGraph->isVisible());
    e.open();
    EXPECT_TRUE (e.ui->responseButton.getToggleState());
    EXPECT_FALSE (e.ui->inputButton.getToggleState());
    click (e.ui->responseButton);
    e.open();
    EXPECT_FALSE (e.ui->responseButton.getToggleState());
    EXPECT_FALSE (e.ui->curveGraph->isVisible());
}

TEST (CompressorUI, ModeButtonsRoutingAndSwitchesFollowTheProcessor)
{
    EditorRig e;
    auto& ui = *e.ui;
    auto& comp = *ui.processor;
    click (ui.responseButton);

    // Starts from expand and up, so the first click has something to change.
    comp.compressorMode = 3;
    ui.refreshUI();
    struct Step
    {
        juce::Button* button;
        int mode;
    };
    // Each button changes one half of the mode and keeps the other: expand adds 2 and up adds 1.
    // From 3, Compress leaves 1, Down leaves 0, Expand gives 2 and Up gives 3. Down is pressed
    // twice to show that a selected button stays selected.
    for (const auto& s : { Step { &ui.compressButton, 1 }, Step { &ui.downButton, 0 }, Step { &ui.downButton, 0 }, Step { &ui.expandButton, 2 }, Step { &ui.upButton, 3 } })
    {
        click (*s.button);
        EXPECT_EQ (comp.compressorMode.load(), s.mode) << s.button->getButtonText();
    }

    click (ui.inputButton);
    // The bullet is written as its UTF-8 bytes and has to go through fromUTF8, because a plain
    // char string is taken as ASCII.
    EXPECT_EQ (ui.stereoModeButton.getButtonText(), juce::String::fromUTF8 ("Left \xe2\x80\xa2 Right"));
    EXPECT_TRUE (e.knob (P::stereoLinkIndex).isVisible());
    click (ui.stereoModeButton);
    EXPECT_TRUE (comp.useMidSideMode.load());
    EXPECT_EQ (ui.stereoModeButton.getButtonText(), juce::String::fromUTF8 ("Mid \xe2\x80\xa2 Side"));
    EXPECT_TRUE (ui.midByMidButton.getToggleState());
    // Neither side button is lit, so a channel may have no source selected at all.
    EXPECT_FALSE (ui.sideByMidButton.getToggleState() || ui.sideBySideButton.getToggleState());
    // The button is already lit, and clicking it again is not ignored: it changes the source to 2.
    // The other button then selects 1 and leaves this one unlit.
    click (ui.midByMidButton);
    EXPECT_EQ (comp.midCompBy.load(), 2);
    click (ui.midBySideButton);
    EXPECT_EQ (comp.midCompBy.load(), 1);
    EXPECT_FALSE (ui.midByMidButton.getToggleState());
    EXPECT_EQ (ui.midBySideButton.getTooltip(), "Use Side to compress Mid");
    EXPECT_EQ (ui.sideByMidButton.getTooltip(), "Use Mid to compress Side");

    // The combo box sends its change notice asynchronously, so the parameter moves only once the
    // posted messages have run.
    ui.triggerCombo.setSelectedItemIndex (1);
    testing_helpers::runPostedMessages();
    EXPECT_EQ (comp.param (P::sidechainIndex).getValue(), 1.0f);

    // The automatic switches disable what they replace.
    for (int index : { P::autoReleaseIndex, P::autoMakeupIndex })
    {
        // Written from the processor's side, so the editor is refreshed before its controls are
        // checked. Auto release disables the release knob, and auto makeup the slider in the
        // output meter.
        comp.param ((P::ParamIndex) index).updateValue (1.0f, false, 0.0);
        ui.refreshUI();
    }
    EXPECT_FALSE (e.knob (P::releaseIndex).isEnabled());
    EXPECT_FALSE (ui.outMeter.slider->isEnabled());
    comp.param (P::autoReleaseIndex).updateValue (0.0f, false, 0.0);
    ui.refreshUI();
    EXPECT_TRUE (e.knob (P::releaseIndex).isEnabled());

    click (ui.responseButton);
    // Two buttons show one parameter: peak writes 1 and RMS writes 0, and only one of them is lit.
    click (ui.peakButton);
    EXPECT_EQ (comp.param (P::usePeakIndex).getValue(), 1.0f);
    EXPECT_TRUE (ui.peakButton.getToggleState() && ! ui.rmsButton.getToggleState());
    click (ui.rmsButton);
    EXPECT_EQ (comp.param (P::usePeakIndex).getValue(), 0.0f);
}

//==============================================================================
// A graph that has marked no operating point has no trail to fade: it holds still from its
// first frame until the compressor gives it a point.
TEST (DynamicsCurveGraph, HoldsStillUntilTheCompressorGivesItAPoint)
{
    StyleSheet::installIfMissing();
    CompressorRig rig;
    DynamicsCurveGraph graph (rig.comp.get());
    graph.setSize (200, 200);
    EXPECT_TRUE (graph.frameChanged()) << "the first frame";
    EXPECT_FALSE (graph.frameChanged());

    const float level = 0.5f;
    // An operating point is an input level paired with an output level, so both queues get one
    // value.
    rig.comp->curveInQueue->writeTo (&level, 1);
    rig.comp->curveOutQueue->writeTo (&level, 1);
    EXPECT_TRUE (graph.frameChanged());
}

TEST (DynamicsCurveGraph, APressSetsTheShapedLevelAndADragTheLinearOneInOneGestureEach)
{
    StyleSheet::installIfMissing();
    CompressorRig rig;
    GestureCounter gestures;
    // The processor keeps a raw pointer to the listener, which is destroyed before the rig, so it
    // has to be removed again at the end of the test.
    rig.comp->addListener (&gestures);
    DynamicsCurveGraph graph (rig.comp.get());
    graph.setSize (200, 200);

    auto& threshold = rig.comp->param (P::thresholdIndex);
    auto& ratio = rig.comp->param (P::ratioIndex);
    // x sets the threshold and height sets the ratio. At the centre the press gives -21.2 dB on
    // the shaped scale, while the drag below reads the same point linearly: halfway between -60
    // and 0 dB is -30.
    graph.mouseDown (mouseEvent (graph, { 100, 100 }, { 100, 100 }));
    EXPECT_NEAR (ParameterSetup::valueOf (threshold), -21.2f, 0.05f);
    EXPECT_NEAR (ratio.getValue(), 0.5f, 1.0e-3f);
    graph.mouseDrag (mouseEvent (graph, { 100, 100 }, { 100, 100 }, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_NEAR (ParameterSetup::valueOf (threshold), -30.0f, 0.05f);
    // Outside the graph to the right and above, so both values stop at their upper limits, 0 dB
    // and 1.
    graph.mouseDrag (mouseEvent (graph, { 400, -50 }, { 100, 100 }, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_NEAR (ParameterSetup::valueOf (threshold), 0.0f, 1.0e-3f);
    EXPECT_EQ (ratio.getValue(), 1.0f);
    graph.mouseUp (mouseEvent (graph, { 400, -50 }, { 100, 100 }));
    testing_helpers::runPostedMessages();
    // One press and two drags count as a single gesture per parameter, which a host can record as
    // one edit.
    EXPECT_EQ (gestures.begins[P::thresholdIndex], 1);
    EXPECT_EQ (gestures.begins[P::ratioIndex], 1);
    rig.comp->removeListener (&gestures);

    // The curve spans the graph and the operating points are drawn from the queues.
    const float in = 0.5f, out = 0.25f;
    rig.comp->curveInQueue->writeTo (&in, 1);
    rig.comp->curveOutQueue->writeTo (&out, 1);
    // Painting takes the waiting levels out of the queues and moves the trail on by one point.
    paintOf (graph);
    EXPECT_EQ (rig.comp->curveInQueue->getNumReady(), 0);
    EXPECT_EQ (graph.trail.readIndex, 1);
    EXPECT_EQ (graph.curvePath.getBounds(), juce::Rectangle<float> (0, 0, 200, 200));
}

TEST (CompHistGraph, ZoomsByTwoHundredPerPixelWithinItsRange)
{
    StyleSheet::installIfMissing();
    CompressorRig rig;
    CompHistGraph graph (rig.comp.get());
    graph.setSize (500, 300);
    auto& zoom = graph.zoomButton;
    struct Case
    {
        juce::Point<float> offset;
        float rate;
    };
    // Rightward and upward pixels add 200 each, downward ones subtract. From 100, { 3, 3 } cancels
    // out and stays at 100; { 50, 0 } would reach 10100 and stops at 2000; { 0, 50 } would reach
    // -9900 and stops at 20.
    for (const auto& c : { Case { { 1, 0 }, 300.0f }, Case { { 0, -1 }, 300.0f }, Case { { 3, 3 }, 100.0f }, Case { { 50, 0 }, 2000.0f }, Case { { 0, 50 }, 20.0f } })
    {
        // Reset before each press, since the previous case has left its own rate behind.
        rig.comp->historyRate = 100.0f;
        zoom.mouseDown (mouseEvent (zoom, { 10, 10 }, { 10, 10 }));
        zoom.mouseDrag (mouseEvent (zoom, juce::Point<float> (10, 10) + c.offset, { 10, 10 }, juce::ModifierKeys::leftButtonModifier, true));
        EXPECT_EQ (rig.comp->historyRate.load(), c.rate) << c.offset.toString();
    }
    EXPECT_EQ (zoom.getBounds(), R (475, 3, 22, 22));
    EXPECT_EQ (graph.infoButton.getBounds(), R (450, 4, 22, 22));
}

TEST (CompHistGraph, TheTintMeasuresAgainstFullScaleExceptInTheUpwardModes)
{
    // Threshold -20 dB, ratio 0.5, hard knee: the gain change at 0 dBFS and at -60 dBFS.
    for (int mode = 0; mode <= 5; ++mode)
    {
        const P::GainCurve curve { mode, -20.0f, 0.5f, 0.0f };
        // A linear level of 0.001 is -60 dBFS and 1.0 is 0 dBFS. Modes 1 and 2, which the mode
        // buttons reach as compress with up and expand with down, are measured at the low level.
        const float atLevel = mode == 1 || mode == 2 ? 0.001f : 1.0f;
        // The sign is dropped, then the size is held between 1 and 60 dB: a change of 0.4 counts
        // as 1, and one of -75 as 60.
        const float want = juce::jlimit (1.0f, 60.0f, std::abs (P::gainChangeFor (curve, atLevel)));
        EXPECT_EQ (CompHistGraph::strongestGainChange (curve), want) << "mode " << mode;
    }
}

TEST (CompHistGraph, TheZoomButtonDrawsTheLookAndFeelsZoomIconGrowingWithTheRate)
{
    StyleSheet::installIfMissing();
    CompressorRig rig;
    CompHistGraph graph (rig.comp.get());
    graph.setSize (500, 300);
    auto& zoom = graph.zoomButton;
    for (const float rate : { 100.0f, 2000.0f })
    {
        rig.comp->historyRate = rate;
        juce::Image want (juce::Image::ARGB, zoom.getWidth(), zoom.getHeight(), true);
        {
            // Scoped so that the drawing context is finished before the pixels are read.
            juce::Graphics g (want);
            // Half the icon's side for a button 22 pixels wide: at rate 100 it is 22 * 0.25 = 5.5,
            // and at 2000 it is 22 * 0.4685, about 10.3, which still fits inside the button.
            const float w = (float) zoom.getWidth(), half = w * (0.25f + 0.23f * ((rate - 100.0f) / 2000.0f));
            StyleSheet::getDefault()->zoomInIcon.drawWithin (g, { w / 2.0f - half, w / 2.0f - half, 2.0f * half, 2.0f * half },
                                                            juce::RectanglePlacement::stretchToFit, 1.0f);
        }
        const auto got = paintOf (zoom);
        int differing = 0, lit = 0;
        for (int y = 0; y < want.getHeight(); ++y)
            for (int x = 0; x < want.getWidth(); ++x)
            {
                differing += got.getPixelAt (x, y) != want.getPixelAt (x, y) ? 1 : 0;
                // Counts visible pixels, because two blank images would also match exactly.
                lit += want.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
            }
        EXPECT_EQ (differing, 0) << "rate " << rate;
        EXPECT_GT (lit, 10) << "rate " << rate;
    }
}

TEST (CompHistGraph, AStoppedTransportFreezesTheHistoryAndShowsTheReadouts)
{
    StyleSheet::installIfMissing();
    CompressorRig rig;
    CompHistGraph graph (rig.comp.get());
    graph.setSize (500, 300);
    paintOf (graph);

    const float values[] = { -12.0f, -13.0f, -14.0f, -15.0f, -16.0f };
    const float gains[] = { -3.0f, -3.0f, -4.0f, -4.0f, -5.0f };
    rig.comp->meterInQueue->writeTo (values, 5);
    rig.comp->meterOutQueue->writeTo (values, 5);
    rig.comp->gainHistoryQueue->writeTo (gains, 5);

    // While stopped, a paint must leave the queues alone: the write position stays at 0 and the
    // five values keep waiting.
    CompressorRig::setPlaying (false);
    paintOf (graph);
    EXPECT_EQ (graph.writeIndex, 0);
    EXPECT_EQ (rig.comp->meterInQueue->getNumReady(), 5);

    // x = 499 is the last column of a graph 500 wide, where the newest values stand. The readouts
    // below therefore show the last entry of each array: -16, -16 and -5.
    graph.mouseMove (mouseEvent (graph, { 499, 150 }, { 499, 150 }, {}));
    CompressorRig::setPlaying (true);
    paintOf (graph);
    EXPECT_EQ (graph.writeIndex, 5);
    CompressorRig::setPlaying (false);
    const auto readouts = graph.getReadouts();
    // An assertion rather than an expectation, because the lines after it index into the list.
    ASSERT_EQ (readouts.size(), 3);
    EXPECT_EQ (readouts[0], "IN -16.0 dB");
    EXPECT_EQ (readouts[1], "OUT -16.0 dB");
    EXPECT_EQ (readouts[2], "GR -5.0 dB");
    EXPECT_NO_THROW (paintOf (graph));
    CompressorRig::setPlaying (true);

    // A narrower layout brings the write position inside the shorter rings.
    graph.writeIndex = 450;
    graph.setSize (300, 300);
    EXPECT_LT (graph.writeIndex, 300);
    EXPECT_EQ (graph.inHistory.size(), 300);
}

TEST (CompHistGraph, DragsSetTheThresholdAndTheSeparatorWithinTheirRanges)
{
    StyleSheet::installIfMissing();
    CompressorRig rig;
    CompHistGraph graph (rig.comp.get());
    graph.setSize (500, 300);
    auto& threshold = rig.comp->param (P::thresholdIndex);

    // The drag has to begin on the threshold line, so the press is placed at the height of -15 dB.
    const float thrY = graph.yOfLevel (-15.0f);
    // The middle of the level area gives the same -21.2 dB as the centre press on the curve graph.
    const float half = graph.levelTop() + 0.5f * graph.levelSpan();
    graph.mouseDown (mouseEvent (graph, { 200, thrY }, { 200, thrY }));
    graph.mouseDrag (mouseEvent (graph, { 200, half }, { 200, thrY }, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_NEAR (ParameterSetup::valueOf (threshold), -21.2f, 0.3f);
    // Far below the graph, where the threshold stops at its minimum.
    graph.mouseDrag (mouseEvent (graph, { 200, 1000 }, { 200, thrY }, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_NEAR (ParameterSetup::valueOf (threshold), -60.0f, 0.01f);
    graph.mouseUp (mouseEvent (graph, { 200, 1000 }, { 200, thrY }));
    // -1 means that no threshold drag is in progress.
    EXPECT_EQ (graph.thresholdDragStart, -1.0f);

    // The separator is a fraction of the height. Dragging to 290 of 300 pixels stops at 0.7 and
    // dragging to the top stops at 0.1, so neither area can be closed completely.
    const float sepY = graph.separatorY();
    graph.mouseDown (mouseEvent (graph, { 10, sepY }, { 10, sepY }));
    graph.mouseDrag (mouseEvent (graph, { 10, 290 }, { 10, sepY }, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_FLOAT_EQ (graph.separator, 0.7f);
    graph.mouseDrag (mouseEvent (graph, { 10, 0 }, { 10, sepY }, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_FLOAT_EQ (graph.separator, 0.1f);
    graph.mouseUp (mouseEvent (graph, { 10, 0 }, { 10, sepY }));
}
