/*
 * Checks the editors of the chance gate and the envelope follower by sending them mouse events,
 * painting them into images and reading back pixels, paths and bounds. The step view writes into
 * the gate's sequencer and takes its play line from transport data shared across the process, so
 * tests that move the transport put it back to 0 in 4 beats. The follower's graph takes its
 * history from the processor's queues when it is painted. The last test carries a gate from one
 * product's master chain to another through a saved state and opens its editor in a window.
 */
#include "ProductHarness.h"
#include "effects/dynamics/EnvFollowerProcessor.h"
#include "effects/dynamics/EnvFollowerUI.h"
#include "effects/dynamics/GaterMachineUI.h"
#include "effects/dynamics/GaterProcessor.h"
#include "effectshost/PluginWindow.h"
#include "ui/style/ControlTestHelpers.h"
#include "ui/style/PanelPainting.h"
#include "ui/style/StyleSheet.h"
#include <gtest/gtest.h>

namespace
{
using control_testing::mouseEvent;

// Creates the effect by its type number through the factory, then casts it to its own class so
// that tests can reach members such as the sequencer and the queues.
template <typename Effect>
std::unique_ptr<Effect> make (int type)
{
    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (type));
    return std::unique_ptr<Effect> (dynamic_cast<Effect*> (made.release()));
}

// The loud default background shows through wherever the component draws nothing, which lets a
// test tell untouched pixels from painted ones.
juce::Image paintOf (juce::Component& c, juce::Colour background = juce::Colours::magenta)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    c.paintEntireComponent (g, false);
    return image;
}

/** The points a path draws through, moves and closes left out, in order. */
std::vector<juce::Point<float>> linePoints (const juce::Path& p)
{
    std::vector<juce::Point<float>> points;
    juce::Path::Iterator it (p);
    while (it.next())
        if (it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });
    return points;
}

void setTransport (double ppq, int numerator, bool withSignature = true, bool withPosition = true)
{
    juce::SharedResourcePointer<MySharedData> shared;
    // A new PositionInfo starts with no position and no time signature, so a field left out here
    // is truly absent and does not keep the value of an earlier call.
    juce::AudioPlayHead::PositionInfo info;
    if (withPosition)
        info.setPpqPosition (ppq);
    if (withSignature)
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, 4 });
    info.setBpm (120.0);
    shared->playHead.setPositionInfo (info);
}
}   // namespace

TEST (ChanceSequenceView, PressesAndDragsDrawTheChances)
{
    StyleSheet::installIfMissing();
    ProbabilitySequencer sequence (1);
    ChanceSequenceUI view (&sequence);
    view.setSize (320, 100);

    struct Case
    {
        float x, y;
        juce::ModifierKeys button;
        int step;
        float chance;
    };
    const auto left = juce::ModifierKeys::leftButtonModifier, right = juce::ModifierKeys::rightButtonModifier;
    // A press divides the width into 16 equal columns, 20 pixels each here: x 25 is step 1 and x
    // 161 step 8, while x 320 would be step 16 and is held to 15. The chance is 1 - y / 100, held
    // between 0 and 1, so y 25 gives 0.75 and y -40 gives 1. Either mouse button draws.
    for (const auto& c : { Case { 0.0f, 0.0f, left, 0, 1.0f }, Case { 25.0f, 100.0f, left, 1, 0.0f },
                           Case { 320.0f, 25.0f, left, 15, 0.75f }, Case { 161.0f, 60.0f, right, 8, 0.4f },
                           Case { 100.0f, -40.0f, left, 5, 1.0f }, Case { 100.0f, 250.0f, left, 5, 0.0f } })
    {
        view.mouseDown (mouseEvent (view, { c.x, c.y }, { c.x, c.y }, c.button));
        EXPECT_FLOAT_EQ (sequence.getProbability (c.step), c.chance) << c.x << ", " << c.y;
    }

    // A drag sets every step it reports; outside the width nothing changes.
    view.mouseDrag (mouseEvent (view, { 250.0f, 50.0f }, { 0.0f, 0.0f }, left, true));
    EXPECT_FLOAT_EQ (sequence.getProbability (12), 0.5f);
    // At y 0 a write would set 1, so step 15 staying at 0.75 shows that x 321 is ignored and not
    // held to the last column as x 320 is.
    for (const float x : { -1.0f, 321.0f })
    {
        view.mouseDrag (mouseEvent (view, { x, 0.0f }, { 0.0f, 0.0f }, left, true));
        EXPECT_FLOAT_EQ (sequence.getProbability (0), 1.0f);
        EXPECT_FLOAT_EQ (sequence.getProbability (15), 0.75f);
    }
}

TEST (ChanceSequenceView, PaintsBarsTheFiredStepAndThePlayLine)
{
    StyleSheet::installIfMissing();
    // Equal chances give equal bars, so any clear difference between two of them has to come from
    // the fired step.
    ProbabilitySequencer sequence (1);
    for (int i = 0; i < 16; ++i)
        sequence.setProbability (i, 1.0f);
    ChanceSequenceUI view (&sequence);

    // Too narrow: not a pixel is touched.
    view.setSize (79, 100);
    const auto narrow = paintOf (view);
    for (int x = 0; x < 79; x += 3)
        for (int y = 0; y < 100; y += 3)
            ASSERT_EQ (narrow.getPixelAt (x, y), juce::Colours::magenta) << x << ", " << y;

    view.setSize (450, 100);
    // The phase within the bar is 3.9 of 4 beats, which puts the line near x 438, while the
    // centres of bars 4 to 6 lie between about 128 and 184.
    setTransport (1.0e6 + 3.9, 4);   // the play line far to the right, off the bars below
    const float slot = (450.0f - 8.0f) / 16.0f;
    // Samples the middle of a bar. The bars share the width less 4 pixels at each side, so a slot
    // is 27.625 wide and bar 5 is read at x 155.
    const auto barPixel = [&] (const juce::Image& image, int bar) { return image.getPixelAt ((int) (4.0f + ((float) bar + 0.5f) * slot), 60); };

    // The shine over the view shifts colours by a few steps across its width.
    const auto near = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) <= 6 && std::abs (a.getGreen() - b.getGreen()) <= 6
               && std::abs (a.getBlue() - b.getBlue()) <= 6;
    };

    auto image = paintOf (view);
    EXPECT_TRUE (near (barPixel (image, 5), barPixel (image, 6))) << "nothing fired yet";

    sequence.currentStep = 5;
    image = paintOf (view);
    EXPECT_FALSE (near (barPixel (image, 5), barPixel (image, 6)));
    EXPECT_TRUE (near (barPixel (image, 4), barPixel (image, 6)));

    // The play line, in the accent colour, at the bar's fraction of the width.
    const auto accent = view.findColour (StyleSheet::accentColourId);
    // -1 means that no step has fired, so the highlight cannot be mistaken for the line.
    sequence.currentStep = -1;
    // All three positions are half a bar: 2 of 4 beats, 1.5 of 3, and 4.5, which is 1.5 into the
    // second bar of 3. Half of 450 is 225. The pixel 3 further on must not match, so the line has
    // to be thin.
    for (const auto& [ppq, numerator, x] : { std::tuple { 2.0, 4, 225 }, std::tuple { 1.5, 3, 225 }, std::tuple { 4.5, 3, 225 } })
    {
        setTransport (ppq, numerator);
        image = paintOf (view);
        EXPECT_TRUE (near (image.getPixelAt (x, 50), accent)) << ppq << " in " << numerator;
        EXPECT_FALSE (near (image.getPixelAt (x + 3, 50), accent)) << ppq << " in " << numerator;
    }
    setTransport (0.0, 4);
}

TEST (ChanceSequenceView, ThePlayLineCrossesOncePerBarOfTheMetre)
{
    struct Case
    {
        double ppq;
        int beats, x;
    };
    // The result is the position modulo the bar, as a fraction of the width: 4.5 in 3 leaves 1.5,
    // half of 400. A position before the start keeps its sign and lands left of the view, as -1 in
    // 4 gives -100. A bar of 0 beats counts as 4, which avoids a division by zero.
    for (const auto& c : { Case { 0.0, 4, 0 }, Case { 1.0, 4, 100 }, Case { 3.99, 4, 399 }, Case { 4.0, 4, 0 }, Case { 1.5, 3, 200 },
                           Case { 3.0, 3, 0 }, Case { 4.5, 3, 200 }, Case { -1.0, 4, -100 }, Case { 2.0, 0, 200 } })
        EXPECT_EQ (ChanceSequenceUI::playLineX (400, c.ppq, c.beats), c.x) << c.ppq << " in " << c.beats;

    ProbabilitySequencer sequence (1);
    ChanceSequenceUI view (&sequence);
    setTransport (5.5, 3);
    EXPECT_EQ (view.readTransport(), std::make_pair (5.5, 3));
    // Without a time signature the view falls back to 4 beats, and without a position to 0.
    setTransport (5.5, 3, false);
    EXPECT_EQ (view.readTransport(), std::make_pair (5.5, 4));
    setTransport (5.5, 3, true, false);
    EXPECT_EQ (view.readTransport(), std::make_pair (0.0, 3));
    setTransport (0.0, 4);
}

TEST (ChanceGateEditor, LaysTheStepViewOverTwoKnobs)
{
    StyleSheet::installIfMissing();
    auto gate = make<GaterProcessor> (GaterProcessor::gaterType);
    // Declared after the gate so that it is destroyed first, because its step view works on the
    // gate's sequencer.
    std::unique_ptr<juce::Component> editor (gate->createNativeUI());
    auto* ui = dynamic_cast<GaterMachineUI*> (editor.get());
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getBounds(), juce::Rectangle<int> (0, 0, 450, 200));
    EXPECT_EQ (ui->stepView.getBounds(), juce::Rectangle<int> (0, 0, 450, 100));
    ASSERT_EQ (ui->knobs.size(), 2);
    EXPECT_EQ (ui->knobs[0]->getBounds(), juce::Rectangle<int> (0, 105, 100, 100));
    EXPECT_EQ (ui->knobs[1]->getBounds(), juce::Rectangle<int> (100, 105, 100, 100));
    EXPECT_EQ (ui->knobs[0]->getParam(), gate->getControlParameter (0));
    EXPECT_EQ (ui->knobs[1]->getParam(), gate->getControlParameter (1));
    EXPECT_EQ (ui->getTooltip(), "Gater Machine\nA simple Gater effect, used to stutter short portions of the audio");

    // The view edits the processor's own sequence.
    ui->stepView.mouseDown (mouseEvent (ui->stepView, { 449.0f, 0.0f }, { 449.0f, 0.0f }));
    EXPECT_EQ (gate->sequencer.getProbability (15), 1.0f);
}

TEST (EnvelopeFollowerEditor, EightLabelledKnobsUnderTheGraph)
{
    StyleSheet::installIfMissing();
    auto follower = make<EnvFollowerProcessor> (EnvFollowerProcessor::envFollowerType);
    std::unique_ptr<juce::Component> editor (follower->createNativeUI());
    auto* ui = dynamic_cast<EnvFollowerUI*> (editor.get());
    ASSERT_NE (ui, nullptr);
    // 803 does not divide by 8: each knob gets 100 pixels and the last 3 stay unused. The height
    // is halved between graph and knobs.
    ui->setSize (803, 300);

    EXPECT_EQ (ui->graph.getBounds(), juce::Rectangle<int> (0, 0, 803, 150));
    const char* names[] = { "Mode", "Threshold", "A", "D", "S", "R", "A Slope", "R Slope" };
    ASSERT_EQ (ui->sliders.size(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (ui->sliders[i]->getBounds(), juce::Rectangle<int> (i * 100, 150, 100, 150)) << i;
        EXPECT_EQ (ui->sliders[i]->getName(), names[i]) << i;
        EXPECT_TRUE (ui->sliders[i]->isVisible());
    }
}

TEST (EnvelopeFollowerEditor, TheGraphDrawsFlatTracesThenTheHistoryOldestFirst)
{
    StyleSheet::installIfMissing();
    auto follower = make<EnvFollowerProcessor> (EnvFollowerProcessor::envFollowerType);
    EnvGraph graph (*follower);
    const int w = 450, h = 150;
    graph.setSize (w, h);

    auto level = linePoints (graph.makeLevelTrace (w, h));
    auto envelope = linePoints (graph.makeEnvelopeTrace (w, h));
    // Each trace has 300 history points and one more line point after them, so the loops below
    // check only the first 300.
    ASSERT_EQ (level.size(), 301u);
    ASSERT_EQ (envelope.size(), 301u);
    for (int i = 0; i < 300; ++i)
    {
        ASSERT_NEAR (level[(size_t) i].y, (float) (h / 3), 1e-3f) << i;
        ASSERT_NEAR (envelope[(size_t) i].y, 8.0f, 1e-3f) << i;
    }

    // 350 blocks, of which only the newest 300 are shown: levels 0 to -99.7 dB and envelopes 0 to 1.
    for (int i = -50; i < 300; ++i)
    {
        // The 50 oldest blocks carry an envelope of 1 and the first one kept carries 0. If they
        // were shown by mistake, the envelope would start at 58, not 8.
        const float dB = i < 0 ? 0.0f : -(float) i / 3.0f, e = i < 0 ? 1.0f : (float) i / 299.0f;
        follower->levelQueue->writeTo (&dB, 1);
        follower->envelopeQueue->writeTo (&e, 1);
    }
    // Painting is what moves the waiting blocks from the queues into the graph's history, so the
    // traces are made again only after it.
    paintOf (graph);
    EXPECT_EQ (follower->levelQueue->getNumReady(), 0);

    level = linePoints (graph.makeLevelTrace (w, h));
    envelope = linePoints (graph.makeEnvelopeTrace (w, h));
    // Here 0 dB lies at 50 and -100 dB at 142, a span of 92, so the newest level of -99.667 dB is
    // drawn near 141.7. The envelope runs downwards from 8 at 0 to 58 at 1.
    const float levelTop = (float) (h / 3), levelSpan = (float) (2 * h / 3 - 8);
    EXPECT_NEAR (level.front().x, 4.0f, 1e-3f);
    EXPECT_NEAR (level.front().y, levelTop, 1e-3f) << "the oldest, 0 dB, at the left";
    EXPECT_NEAR (level[299].x, (float) (w - 4), 1e-3f);
    EXPECT_NEAR (level[299].y, levelTop + levelSpan * 99.667f / 100.0f, 0.01f);
    EXPECT_NEAR (envelope.front().y, 8.0f, 1e-3f);
    EXPECT_NEAR (envelope[299].y, 8.0f + (float) (h / 3), 1e-3f);
    EXPECT_NEAR (envelope[150].y, 8.0f + (float) (h / 3) * 150.0f / 299.0f, 1e-3f);

    // The editor binds no parameter: a press changes nothing.
    const auto threshold = follower->getControlParameter (1)->getValue();
    graph.mouseDown (mouseEvent (graph, { 10.0f, 10.0f }, { 10.0f, 10.0f }));
    EXPECT_EQ (follower->getControlParameter (1)->getValue(), threshold);
}

// Both graphs end with the darkened 4-pixel borders under the shine: the pixel at each border
// takes the fade's edge colour, while the inside keeps the graph's own background.
TEST (DynamicsGraphs, DrawTheFadeBeforeTheShine)
{
    StyleSheet::installIfMissing();
    auto follower = make<EnvFollowerProcessor> (EnvFollowerProcessor::envFollowerType);
    EnvGraph envelopeGraph (*follower);
    ProbabilitySequencer sequence (1);
    ChanceSequenceUI stepView (&sequence);
    setTransport (1.0e6 + 3.9, 4);   // the play line far to the right, off the borders

    const auto distance = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    };
    const std::pair<juce::Component*, const char*> views[] = { { &envelopeGraph, "envelope graph" }, { &stepView, "chance steps" } };
    for (auto [view, what] : views)
    {
        view->setSize (450, 150);
        const auto image = paintOf (*view);
        // Worked out after setSize because it depends on the view's bounds on the screen.
        const auto fade = computeFade (view->findColour (StyleSheet::widgetColourId), view->getScreenBounds(), monitorAreaOf (*view));
        const int mid = 75;
        // Without the fade a border pixel would match the pixel 8 inside it, up to the shine's
        // gentle slope; with it, the border has moved well towards the fade's colour.
        struct Edge
        {
            juce::Point<int> border, inside;
            juce::Colour fadeColour;
        };
        // The bottom edge fades to a colour of its own, while the other three share one. Each
        // inside pixel is 8 away, well past the 4-pixel border.
        const Edge edges[] = { { { 0, mid }, { 8, mid }, fade.edge },
                               { { 449, mid }, { 441, mid }, fade.edge },
                               { { 225, 0 }, { 225, 8 }, fade.edge },
                               { { 225, 149 }, { 225, 141 }, fade.bottom } };
        for (const auto& e : edges)
        {
            const auto border = image.getPixelAt (e.border.x, e.border.y), inside = image.getPixelAt (e.inside.x, e.inside.y);
            // The distance sums the differences of the three colour channels, so the border has to
            // be more than 40 steps nearer to the fade's colour than the inside is.
            EXPECT_GT (distance (inside, e.fadeColour), distance (border, e.fadeColour) + 40) << what << " at " << e.border.toString();
        }
    }
    setTransport (0.0, 4);
}

// A master chain saves a chance gate with its chances; another product's master chain restored
// from that state makes the gate again and opens its editor, in its frame, in a window.
TEST (ChanceGateEditor, OpensInAWindowFromAMasterSlotRestoredFromAState)
{
    // Declared outside the block so that it outlives the first product, which is gone before the
    // second is made; nothing but this tree can carry the chances over.
    juce::ValueTree state ("master");
    {
        testing_helpers::ProductHarness source;
        auto* gate = dynamic_cast<GaterProcessor*> (source.loadEffect (GaterProcessor::gaterType, 0));
        ASSERT_NE (gate, nullptr);
        ProbabilitySequencer& sequence = gate->sequencer;
        const float drawn[] = { 1.0f, 0.2f, 0.6f, 0.3f, 0.9f, 0.0f, 0.5f, 0.25f, 1.0f, 0.4f, 0.7f, 0.1f, 0.85f, 0.0f, 0.55f, 0.3f };
        for (int i = 0; i < 16; ++i)
            sequence.setProbability (i, drawn[i]);
        source.chain().saveScene (state);
    }

    testing_helpers::ProductHarness restored;
    restored.chain().loadScene (state);
    GaterProcessor* gate = nullptr;
    // The gate can be in its slot before its saved state has been applied, and its chances would
    // then be read too early, so the count of applied states is waited for as well.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] {
        gate = dynamic_cast<GaterProcessor*> (restored.chain().getPlugin (0));
        return gate != nullptr && gate->getNumStatesApplied() > 0 && ! gate->isLoading();
    },
                                                       10000));
    EXPECT_FLOAT_EQ (gate->sequencer.getProbability (2), 0.6f);
    EXPECT_FLOAT_EQ (gate->sequencer.getProbability (14), 0.55f);

    // A step fires only while audio is processed, so blocks are run before currentStep is read.
    restored.processBlocks (100, [] (int, juce::int64 i) { return 0.3f * std::sin (0.02f * (float) i); });
    ASSERT_GE (gate->sequencer.currentStep.load(), 0) << "a step fired";

    auto* window = new PluginWindow (gate->getName(), gate);
    // The window takes ownership of the editor and fits its own size to it.
    window->setContentOwned (gate->createEditor(), true);
    window->setTopLeftPosition (60, 60);
    window->addToDesktop();
    window->setVisible (true);

    GaterMachineUI* editor = nullptr;
    // The editor sits inside a frame at some depth, so the whole component tree is searched. A
    // std::function is used because the lambda has to call itself.
    std::function<void (juce::Component&)> find = [&] (juce::Component& c) {
        if (auto* e = dynamic_cast<GaterMachineUI*> (&c))
            editor = e;
        for (auto* child : c.getChildren())
            find (*child);
    };
    find (*window);
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return editor->stepView.isShowing(); }));

    // The view edits the restored sequence: a press at the top of the last column sets it to 1.
    editor->stepView.mouseDown (mouseEvent (editor->stepView, { 449.0f, 0.0f }, { 449.0f, 0.0f }));
    EXPECT_EQ (gate->sequencer.getProbability (15), 1.0f);
    EXPECT_EQ (editor->getWidth(), 450);

    // Shown long enough for the display to be captured.
    testing_helpers::runMessageLoopFor (1500);
    // Closed while the gate still exists, since the editor in the window works on it; the product
    // that owns the gate is destroyed when the test returns.
    PluginWindow::closeWindowsFor (gate);
}
