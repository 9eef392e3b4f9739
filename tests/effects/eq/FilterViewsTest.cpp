/*
 * Checks the editors of the filters and equalisers against the processors they show. Audio is run
 * through a processor so that a parameter change reaches the band, then the view is painted and
 * its range, layout or pixels are read. Part of the graph's work is deferred, and since no message
 * loop runs here the tests flush it themselves between paints. Other tests go the opposite way and
 * operate selectors or the mouse, then read the value that arrived in the processor.
 */
#include "effects/eq/AutoFilterProcessor.h"
#include "effects/eq/AutoFilterUI.h"
#include "effects/eq/FilterGraph.h"
#include "effects/eq/GraphicEQProcessor.h"
#include "effects/eq/GraphicEQUI.h"
#include "effects/eq/MultiBandEQProcessor.h"
#include "effects/eq/MultiBandEQ_UI.h"
#include "effects/time/EffectRig.h"
#include "parameters/DeferredNotifier.h"
#include "ui/style/StyleSheet.h"
#include "../../ui/style/ControlTestHelpers.h"
#include "../../ui/style/StyleTestHelpers.h"

#include <gtest/gtest.h>

using effect_testing::setValue;
using Rig = effect_testing::EffectRig<AutoFilterProcessor>;

namespace
{
// Runs whole blocks, so the length is rounded up: 9600 samples in blocks of 512 become 19 blocks,
// or 9728 samples. That leaves ample time for a new design to glide in.
void runFor (Rig& rig, int samples)
{
    for (int done = 0; done < samples; done += rig.block.getNumSamples())
        rig.run ([] (int, juce::int64 i) { return 0.2f * (float) std::sin (0.05 * (double) i); });
}
}   // namespace

// A low-pass with a 12 dB resonance peak: the view shows up to +12 dB and down to its -24 dB floor.
TEST (FilterViews, TheGraphRangeFollowsTheCurve)
{
    StyleSheet::installIfMissing();
    Rig rig (48000.0, 512);
    setValue (rig.effect->getFreqParam(), 1000.0f);
    setValue (rig.effect->getResParam(), 4.0f);
    runFor (rig, 9600);

    FilterGraph graph (rig.effect.get());
    graph.setSize (400, 200);
    style_testing::paintedOnClear (graph);
    // The view is kept in negated decibels, so that values grow downwards like pixels: a top of
    // -12 means +12 dB, a bottom of 24 means -24 dB. A resonance of 4 gives 20 * log10 (4) = 12.04
    // dB.
    EXPECT_NEAR (graph.viewTop, -12.0f, 0.3f);
    EXPECT_FLOAT_EQ (graph.viewBottom, 24.0f);

    // A flat response (a 0 dB peak) shows -6 .. +6 dB once the deferred path clearing has run.
    rig.effect->band.filterType = AutoFilterProcessor::peak;
    // The type is set directly on the band, so the design has to be rebuilt by hand.
    rig.effect->rebuildFilter();
    setValue (rig.effect->getGainParam(), 0.0f);
    runFor (rig, 9600);
    style_testing::paintedOnClear (graph);
    // The paint before this leaves clearing work queued; the paint after it can then build the
    // curve and range anew.
    DeferredNotifier::flushPending();
    style_testing::paintedOnClear (graph);
    EXPECT_FLOAT_EQ (graph.viewTop, -6.0f);
    EXPECT_FLOAT_EQ (graph.viewBottom, 6.0f);
}

// The display asks the graph before each repaint: a standing band needs no frame, a new design
// needs frames until its curve is recomputed and its outline rebuilt, and the graph then shows
// what a graph painted afresh shows.
TEST (FilterViews, TheGraphAsksForFramesOnlyWhileTheResponseChanges)
{
    StyleSheet::installIfMissing();
    Rig rig (48000.0, 512);
    setValue (rig.effect->getFreqParam(), 1000.0f);
    runFor (rig, 9600);
    FilterGraph graph (rig.effect.get());
    graph.setSize (400, 200);
    // Plays the display's part: paints for as long as the graph asks for a frame and returns how
    // many it took. The limit keeps a graph that goes on asking from looping forever, so a result
    // of 20 means it did not settle.
    const auto settle = [&] {
        int frames = 0;
        for (; frames < 20 && graph.frameChanged(); ++frames)
        {
            style_testing::paintedOnClear (graph);
            DeferredNotifier::flushPending();
        }
        return frames;
    };
    EXPECT_GT (settle(), 0);
    EXPECT_FALSE (graph.frameChanged());

    rig.effect->band.filterType = AutoFilterProcessor::peak;
    rig.effect->rebuildFilter();
    setValue (rig.effect->getGainParam(), 9.0f);
    runFor (rig, 9600);
    const int frames = settle();
    EXPECT_GT (frames, 0);
    EXPECT_LT (frames, 20);

    FilterGraph fresh (rig.effect.get());
    fresh.setSize (400, 200);
    // The fresh graph has no cached curve or outline, so equal pixels show that the first one kept
    // nothing stale.
    EXPECT_TRUE (style_testing::samePixels (style_testing::snapshot (graph), style_testing::snapshot (fresh)));
}

TEST (FilterViews, SelectorsWriteAndViewingNeverWrites)
{
    StyleSheet::installIfMissing();
    AutoFilterProcessor filter;
    FilterGraph graph (&filter);
    ASSERT_EQ (graph.typeBox.ids.size(), 7);

    struct Case
    {
        int item, order;
    };
    // Item ids equal the number of stages. The case for one stage comes last because the text
    // check below expects its slope of 12 dB per octave.
    for (auto c : { Case { 4, 4 }, Case { 8, 8 }, Case { 2, 2 }, Case { 1, 1 } })
    {
        // The synchronous notification runs the handler within this call, so the order can be read
        // right after.
        graph.orderBox.setSelectedId (c.item, juce::sendNotificationSync);
        EXPECT_EQ (filter.band.order.load(), c.order);
    }
    EXPECT_EQ (graph.orderBox.getText(), "12");

    // Assigning the index does not run the handler, so it is called here as a click would.
    graph.typeBox.selectedIndex = 4;
    graph.typeBox.onChange();
    EXPECT_EQ (filter.band.filterType.load(), AutoFilterProcessor::lowShelf);

    // Refreshing only translates the band's type into an entry. Were it to write the selection
    // back, merely opening a view could alter the stored type.
    filter.band.filterType = AutoFilterProcessor::peak2;
    graph.refreshUI();
    EXPECT_EQ (filter.band.filterType.load(), AutoFilterProcessor::peak2);
    EXPECT_EQ (graph.typeBox.selectedIndex, 6);
}

TEST (FilterViews, AutoFilterEditorLayout)
{
    StyleSheet::installIfMissing();
    AutoFilterProcessor filter;
    // The caller owns the editor. The processor is declared first and so outlives it.
    std::unique_ptr<juce::Component> made (filter.createNativeUI());
    auto* ui = dynamic_cast<AutoFilterUI*> (made.get());
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getName(), "filter control");
    EXPECT_TRUE ((bool) ui->getProperties()["miniview"]);
    ASSERT_EQ (ui->sliders.size(), 9);

    EXPECT_EQ (ui->graph->getBounds(), juce::Rectangle<int> (0, 0, 520, 189));
    EXPECT_EQ (ui->sliders[1]->getBounds(), juce::Rectangle<int> (525, 4, 20, 181));
    // A low-pass has no use for the gain slider, so two sliders share the graph's width: 520 / 2 =
    // 260 each.
    EXPECT_EQ (ui->sliders[2]->getBounds(), juce::Rectangle<int> (0, 189, 260, 17));
    EXPECT_EQ (ui->sliders[3]->getBounds(), juce::Rectangle<int> (260, 189, 260, 17));
    EXPECT_FALSE (ui->sliders[4]->isVisible());
    EXPECT_EQ (ui->modPanel.getBounds(), juce::Rectangle<int> (0, 210, 550, 210));
    EXPECT_EQ (ui->graph->getYParam(), &filter.getResParam());

    filter.band.filterType = AutoFilterProcessor::peak;
    filter.rebuildFilter();
    // Stands in for the processor's change message, which would need a running message loop.
    ui->changeListenerCallback (&filter);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (ui->sliders[2 + i]->getBounds(), juce::Rectangle<int> (173 * i, 189, 173, 17)) << i;
    EXPECT_TRUE (ui->sliders[4]->isVisible());
    // Vertical drags on the graph now set the gain instead of the resonance.
    EXPECT_EQ (ui->graph->getYParam(), &filter.getGainParam());

    ui->setSize (399, 600);
    // At this width the controls give way and the graph fills the whole component.
    EXPECT_EQ (ui->graph->getBounds(), juce::Rectangle<int> (0, 0, 399, 600));
    style_testing::paintedOnClear (*ui);
}

TEST (FilterViews, GraphicEqualiserBarsMapTheHeightToDecibels)
{
    StyleSheet::installIfMissing();
    GraphicEQProcessor eq;
    std::unique_ptr<juce::Component> made (eq.createNativeUI());
    auto* ui = dynamic_cast<GraphicEQUI*> (made.get());
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getWidth(), 450);
    EXPECT_EQ (ui->sliders.size(), 33);
    EXPECT_EQ (ui->sliders[2]->getX(), 4);
    EXPECT_TRUE (ui->sliders[0]->getBounds().isEmpty());

    struct Case
    {
        float x, y, dB;
        int band;
    };
    const float h = (float) ui->getHeight();
    // The middle of the width hits band 15, the middle of 0 to 30. Height runs from 20 dB at the
    // top through 0 in the middle, but the bottom edge gives -100 instead of -20, which silences
    // the band. Positions outside, such as x = 500 or y = -20, are held to the nearest edge.
    for (auto c : { Case { 0.0f, 0.0f, 20.0f, 0 }, Case { 225.0f, h / 2.0f, 0.0f, 15 }, Case { 500.0f, h, -100.0f, 30 }, Case { 300.0f, -20.0f, 20.0f, 20 } })
    {
        ui->handleMouse (control_testing::mouseEvent (*ui, { c.x, c.y }, { c.x, c.y }));
        EXPECT_NEAR (eq.getControlParameter (GraphicEQProcessor::firstBandIndex + c.band)->getValueObject()->value.load(), c.dB, 0.01f) << c.x;
    }
    style_testing::paintedOnClear (*ui);

    MultiBandEQProcessor multiBand;
    std::unique_ptr<juce::Component> mbUI (multiBand.createNativeUI());
    auto* mb = dynamic_cast<MultiBandEQ_UI*> (mbUI.get());
    ASSERT_NE (mb, nullptr);
    EXPECT_EQ (mb->spectrum.getBounds(), juce::Rectangle<int> (0, 0, 450, 145));
    // Four columns of 450 / 4 = 112.5 pixels: the last starts at 337.5, rounded to 338.
    EXPECT_EQ (mb->sliders[3]->getBounds(), juce::Rectangle<int> (338, 150, 112, 100));
    style_testing::paintedOnClear (*mb);
}
