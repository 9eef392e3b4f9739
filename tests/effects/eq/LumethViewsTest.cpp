/*
 * Works the equaliser's graph, band panel and editor through direct calls and constructed mouse
 * events, then reads the outcome from the parameters and band fields. A press on the graph looks
 * for a handle and moves the focus; a drag then writes the focused band's parameters, while the
 * panel edits the band named by eq.focusedBand. Change messages and triggered clicks wait in the
 * message queue, so the tests call delivered or run the dispatch loop before they check. The views
 * hold a pointer to the equaliser and must be destroyed before it.
 */
#include "effects/eq/LumethEQAP.h"
#include "effects/eq/LumethEditor.h"
#include "effects/eq/ParaFreqGraph.h"
#include "effects/time/EffectRig.h"
#include "framework/MySharedData.h"
#include "parameters/DeferredNotifier.h"
#include "parameters/Q_Functions.h"
#include "../../framework/PresetTestHelpers.h"
#include "../../ui/style/ControlTestHelpers.h"
#include "../../ui/style/StyleTestHelpers.h"

#include <gtest/gtest.h>

using control_testing::mouseEvent;
using preset_testing::ChangeCounter;

namespace
{
/** An equaliser and a graph of it, 800 x 372, with change counters on both. */
struct GraphFixture : ::testing::Test
{
    GraphFixture()
    {
        StyleSheet::installIfMissing();
        graph = std::make_unique<ParaFreqGraph> (&eq);
        graph->setSize (800, 372);
        eqMessages = std::make_unique<ChangeCounter> (eq);
        graphMessages = std::make_unique<ChangeCounter> (*graph);
    }
    ~GraphFixture() override
    {
        // Listeners go before what they listen to, and the graph before the equaliser it points
        // at; eq is a member and is destroyed after this body.
        graphMessages.reset();
        eqMessages.reset();
        graph.reset();
    }

    /** Delivers what both have sent; returns (equaliser, graph) message counts since the last call. */
    std::pair<int, int> delivered()
    {
        // Change messages are asynchronous, so they are forced out here. The equaliser goes first,
        // so that a message the graph sends in answer still counts in this call.
        eq.dispatchPendingMessages();
        graph->dispatchPendingMessages();
        const std::pair<int, int> counts { eqMessages->count, graphMessages->count };
        // Starting again from zero lets a test call this once to throw away the messages of its
        // own set-up.
        eqMessages->count = graphMessages->count = 0;
        return counts;
    }
    void click (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        graph->mouseDown (mouseEvent (*graph, at, at, mods));
        graph->mouseUp (mouseEvent (*graph, at, at, mods));
    }
    void doubleClick (juce::Point<float> at)
    {
        // A real double click begins with a full press and release, so the hit test of a single
        // click has already run when the second event comes.
        click (at);
        graph->mouseDoubleClick (mouseEvent (*graph, at, at, juce::ModifierKeys::leftButtonModifier, false, 2));
    }
    float gainDbOf (int band) { return eq.getControlParameter (LumethEQAP::gainIndex (band))->getValueObject()->value.load(); }

    LumethEQAP eq;
    std::unique_ptr<ParaFreqGraph> graph;
    std::unique_ptr<ChangeCounter> eqMessages, graphMessages;
};
}   // namespace

TEST_F (GraphFixture, FocusingAnUnplacedBandPlacesItOnce)
{
    // Bands 0 to 3 start out placed and band 6 does not, so focusing it sets and enables it, puts
    // its frequency at the middle of its range and points the graph's two axes at its frequency
    // and gain.
    graph->setFocusedFilter (6);
    auto& band = eq.bands[6];
    EXPECT_TRUE (band.set.load());
    EXPECT_TRUE (band.enabled.load());
    EXPECT_FLOAT_EQ (eq.getControlParameter (LumethEQAP::freqIndex (6))->getValue(), 0.5f);
    EXPECT_EQ (eq.focusedBand, 6);
    EXPECT_EQ (graph->getXParam(), eq.getControlParameter (LumethEQAP::freqIndex (6)));
    EXPECT_EQ (graph->getYParam(), eq.getControlParameter (LumethEQAP::gainIndex (6)));
    EXPECT_EQ (delivered(), std::make_pair (1, 1));

    // The band is now placed and focused, so the same call again must send nothing.
    graph->setFocusedFilter (6);
    EXPECT_EQ (delivered(), std::make_pair (0, 0));
}

TEST_F (GraphFixture, AHandleIsHitWithinSixteenPixelsAndTheLowerBandWins)
{
    // Bands 1 and 2 share one handle at the left edge, 0 dB (x 0, y 186); the others are out of reach.
    for (int i : { 2, 3 })
        eq.bands[(size_t) i].set = false;
    // A value of 0 puts both handles at x 0. Their gain of 0 dB lies in the middle of the 372
    // pixels, so they meet at y 186.
    for (int i : { 0, 1 })
        eq.getControlParameter (LumethEQAP::freqIndex (i))->setValue (0.0f);
    ASSERT_EQ (graph->getFilterXY (0, true), juce::Point<float> (0.0f, 186.0f));
    ASSERT_EQ (graph->getFilterXY (1, false), juce::Point<float> (0.0f, 186.0f));

    struct Case
    {
        float gainDb;
        juce::Point<float> at;
        int focused;
    };
    // A gain of +0.001935 dB lifts the handle 0.01 px: the same click is then 16.01 px away.
    const Case cases[] = { { 0.0f, { 0.0f, 202.0f }, 0 }, { 0.0f, { 0.0f, 170.0f }, 0 }, { 0.001935f, { 0.0f, 202.0f }, -1 }, { 0.0f, { 12.0f, 197.0f }, -1 } };
    // The clicks at y 202 and 170 are exactly 16 px below and above the handle and still hit. The
    // one at (12, 197) is 12 px across and 11 down, about 16.3 px away, and misses, so the reach
    // is a circle and not a square. A hit finds bands 0 and 1 alike and takes 0.
    for (const auto& c : cases)
    {
        for (int i : { 0, 1 })
            effect_testing::setValue (*eq.getControlParameter (LumethEQAP::gainIndex (i)), c.gainDb);
        // Drops the messages of the gain changes, so that the check below counts the click alone.
        delivered();
        click (c.at);
        EXPECT_EQ (graph->focusedFilter, c.focused) << c.at.toString() << " " << c.gainDb;
        // The focus change and the hit each send; the broadcaster delivers them as one.
        EXPECT_EQ (delivered().second, c.focused >= 0 ? 1 : 0) << c.at.toString();
        // Clears the focus, so that a miss in the next case cannot be confused with a band left
        // focused by this one.
        graph->setFocusedFilter (-1);
    }
}

TEST_F (GraphFixture, AClickOnEmptySpaceClosesTheOptionsAndSendsNothing)
{
    // Set without a notification, so the button's handler does not run and the options have to be
    // shown by hand.
    graph->fftButton.setToggleState (true, juce::dontSendNotification);
    graph->options.setVisible (true);
    delivered();
    for (auto mods : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier })
    {
        click ({ 790.0f, 10.0f }, juce::ModifierKeys (mods));
        EXPECT_FALSE (graph->options.isVisible());
        EXPECT_FALSE (graph->fftButton.getToggleState());
        EXPECT_EQ (graph->focusedFilter, -1);
        EXPECT_EQ (delivered(), std::make_pair (0, 0));
    }
    // Dragging after a miss moves nothing.
    const float before = eq.getControlParameter (LumethEQAP::freqIndex (0))->getValue();
    // The last press hit no handle, so there is no focused band for this drag to move.
    graph->mouseDrag (mouseEvent (*graph, { 500.0f, 50.0f }, { 790.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_FLOAT_EQ (eq.getControlParameter (LumethEQAP::freqIndex (0))->getValue(), before);
}

TEST_F (GraphFixture, ADoubleClickPlacesTheNextBandAtThePointer)
{
    struct Case
    {
        float y, gainDb;
        int band;
    };
    // Bands are taken in order from the first unplaced one, 4. On a graph 372 px high, row 0 means
    // +30 dB, row 186 means 0 dB and the last row, 371, the full -30 dB.
    const Case cases[] = { { 0.0f, 30.0f, 4 }, { 186.0f, 0.0f, 5 }, { 371.0f, -30.0f, 6 } };
    for (const auto& c : cases)
    {
        // The three points share x 700 but lie at least 185 px apart, so a click misses the handle
        // placed just before it.
        doubleClick ({ 700.0f, c.y });
        EXPECT_TRUE (eq.bands[(size_t) c.band].set.load());
        EXPECT_TRUE (eq.bands[(size_t) c.band].enabled.load());
        EXPECT_NEAR (eq.getControlParameter (LumethEQAP::freqIndex (c.band))->getValue(), 700.0f / 800.0f, 1.0e-5f);
        EXPECT_NEAR (gainDbOf (c.band), c.gainDb, 1.0e-3f) << c.y;
        EXPECT_EQ (graph->focusedFilter, c.band);
        EXPECT_EQ (eq.focusedBand, c.band);
    }

    // Close to a handle: only the graph's focus moves to it.
    const auto at = graph->getFilterXY (1, true);
    // 3 px each way is about 4.2 px from the handle, well within 16, so this counts as a hit on
    // band 1.
    doubleClick (at + juce::Point<float> (3.0f, 3.0f));
    EXPECT_EQ (graph->focusedFilter, 1);

    for (auto& band : eq.bands)
        band.set = true;
    // With all bands placed there is none left to take: the double click ends without a focus and
    // the last band keeps its gain.
    const auto before = eq.getControlParameter (LumethEQAP::gainIndex (9))->getValue();
    doubleClick ({ 30.0f, 20.0f });
    EXPECT_EQ (graph->focusedFilter, -1);
    EXPECT_FLOAT_EQ (eq.getControlParameter (LumethEQAP::gainIndex (9))->getValue(), before);
}

TEST_F (GraphFixture, DraggingMovesTheFocusedBandsParameters)
{
    const auto at = graph->getFilterXY (2, true);
    delivered();
    // The press picks the band that the drag then moves, so it has to come first.
    graph->mouseDown (mouseEvent (*graph, at, at));
    EXPECT_EQ (delivered().second, 1);
    // 186 px up from the 0 dB row reaches the top, +30 dB. 40 px to the right on a width of 800
    // adds 0.05 to the frequency's value between 0 and 1.
    const auto to = at + juce::Point<float> (40.0f, -186.0f);
    graph->mouseDrag (mouseEvent (*graph, to, at, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_EQ (delivered().second, 1);
    graph->mouseUp (mouseEvent (*graph, to, at, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_EQ (graph->focusedFilter, 2);
    EXPECT_NEAR (eq.getControlParameter (LumethEQAP::freqIndex (2))->getValue(), (at.x + 40.0f) / 800.0f, 1.0e-4f);
    EXPECT_NEAR (gainDbOf (2), 30.0f, 1.0e-3f);
}

// A right click on a handle focuses its band and offers the menus of the band's two dragged
// parameters: its gain, or its Q for a cut filter.
TEST_F (GraphFixture, ARightClickOffersTheBandsTwoParameterMenus)
{
    juce::SharedResourcePointer<MySharedData> shared;
    const double rateBefore = shared->currentSampleRate.load();
    // Settling a changed type needs a sample rate. The object is shared by the whole process, so
    // the old rate is written back at the end for the tests that follow.
    shared->currentSampleRate = 48000.0;
    const auto namesOf = [] (const juce::PopupMenu& menu) {
        juce::StringArray names;
        // The iterator starts in front of the first item, so next has to run before getItem.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            names.add (it.getItem().text);
        return names.joinIntoString ("|");
    };
    struct Case
    {
        int type;
        const char* names;
    };
    for (const auto& c : { Case { FilterBand::peak2, "Freq 3|Gain 3" }, Case { FilterBand::highPass, "Freq 3|Q 3" } })
    {
        eq.bands[2].filterType = c.type;
        // Carries the new type over to the band's parameters. The handle is looked up after this,
        // since for the high-pass its vertical parameter is Q and no longer the gain.
        eq.moveFilter (2);
        graph->setFocusedFilter (-1);
        click (graph->getFilterXY (2, true), juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
        // Closes the menu that the right click opened, so that none is left on the screen while
        // the names are read.
        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_EQ (graph->focusedFilter, 2);
        EXPECT_EQ (namesOf (getFreqGraphMenu (*graph)), c.names);
    }
    shared->currentSampleRate = rateBefore;
}

TEST_F (GraphFixture, OptionsAreStoredAndRestored)
{
    // Fresh settings: In/Out, Highlight, M.
    EXPECT_EQ (graph->options.display, 1);
    EXPECT_EQ (graph->options.color, 2);
    EXPECT_EQ (graph->options.length, 1);
    EXPECT_TRUE (graph->inputView.isVisible() && graph->outputView.isVisible() && ! graph->diffView.isVisible());
    EXPECT_TRUE (graph->highlightFocused);

    struct Case
    {
        int button, fftSize;
    };
    for (const auto& c : { Case { 0, 4096 }, Case { 1, 8192 }, Case { 2, 16384 } })
    {
        // The handler is called directly, without the button's own click, so it must light the
        // button itself. The sizes double from 4096 at button 0 to 16384 at button 2, and the
        // three analysers change together.
        graph->options.lengthButtons[c.button]->onClick();
        for (auto* a : { &eq.inputAnalyser, &eq.outputAnalyser, &eq.comparisonAnalyser })
            EXPECT_EQ (a->getSize(), c.fftSize) << c.button;
        EXPECT_TRUE (graph->options.lengthButtons[c.button]->getToggleState());
    }

    graph->options.typeButtons[2]->onClick();
    graph->options.colorButtons[0]->onClick();
    EXPECT_TRUE (! graph->inputView.isVisible() && ! graph->outputView.isVisible() && graph->diffView.isVisible());
    EXPECT_FLOAT_EQ (graph->diffView.trailDecay, 0.85f);
    EXPECT_FALSE (graph->highlightFocused);

    // The counter listens to the graph and so goes first. With the graph gone, the choices must be
    // found in the equaliser's tree: display 2 and colour 0 from the two clicks above, and length
    // 2 from the last pass of the loop.
    graphMessages.reset();
    graph.reset();
    EXPECT_EQ ((int) eq.settingsTree.getProperty ("fft_display"), 2);
    EXPECT_EQ ((int) eq.settingsTree.getProperty ("fft_color"), 0);
    EXPECT_EQ ((int) eq.settingsTree.getProperty ("fft_length"), 2);
    ParaFreqGraph again (&eq);
    EXPECT_EQ (again.options.display, 2);
    EXPECT_EQ (again.options.color, 0);
    EXPECT_EQ (again.options.length, 2);
    EXPECT_TRUE (again.diffView.isVisible());

    // Stored choices outside the buttons light none; the views keep what they were built with.
    eq.settingsTree.setProperty ("fft_display", 5, nullptr).setProperty ("fft_length", 7, nullptr);
    ParaFreqGraph odd (&eq);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_FALSE (odd.options.typeButtons[k]->getToggleState());
        EXPECT_FALSE (odd.options.lengthButtons[k]->getToggleState());
    }
    EXPECT_TRUE (odd.inputView.isVisible() && odd.outputView.isVisible() && odd.diffView.isVisible());
    EXPECT_FLOAT_EQ (odd.outputView.trailDecay, 0.9f);
    // The graph built before had asked for 16384; a stored length of 7 matches no button and leads
    // to 8192.
    EXPECT_EQ (eq.inputAnalyser.getSize(), 8192);
}

TEST_F (GraphFixture, TheGraphDrawsBandsAndTheSum)
{
    graph->setFocusedFilter (1);
    style_testing::paintedOnClear (*graph);
    // Painting makes the curves, with one point for each of the graph's 800 pixels of width.
    EXPECT_EQ (eq.getNumCurvePoints(), 800);
    // No click handler runs here; the spectrum button must be hidden by the time the next paint is
    // done.
    graph->infoButton.setToggleState (false, juce::dontSendNotification);
    style_testing::paintedOnClear (*graph);
    EXPECT_FALSE (graph->fftButton.isVisible());
}

//==============================================================================
namespace
{
// A band panel on an equaliser of its own, with the shared sample rate put back afterwards. The
// order of the members matters: rateBefore is read through shared and panel takes the address of
// eq, so both come after what they use.
struct PanelFixture : ::testing::Test
{
    PanelFixture() { StyleSheet::installIfMissing(); }
    void setSharedRate (double r) { shared->currentSampleRate = r; }
    ~PanelFixture() override { shared->currentSampleRate = rateBefore; }

    juce::SharedResourcePointer<MySharedData> shared;
    double rateBefore = shared->currentSampleRate.load();
    LumethEQAP eq;
    LumethEditor::FilterBandControls panel { &eq };
};
}   // namespace

TEST_F (PanelFixture, TheSlopeSettlesTheQRangeAndTheGainKnob)
{
    setSharedRate (44100.0);
    panel.setSize (748, 20);
    eq.focusedBand = 0;
    eq.bands[0].filterType = FilterBand::highPass;
    panel.refreshUI();
    // Sent synchronously, so the handler has finished when the call returns. The combo box reports
    // a change of id and not a repeat, hence a different slope at each step: 8, then 2, then 4.
    panel.orderBox.setSelectedId (8, juce::sendNotificationSync);
    EXPECT_EQ (eq.bands[0].order.load(), 8);
    // A reference to the parameter's own ranges, so the same name shows later changes: 12 / 8 =
    // 1.5 now and 12 / 2 = 6.0 after the slope of 2.
    const auto& props = eq.getControlParameter (LumethEQAP::qIndex (0))->getValueObject()->getActiveProps();
    EXPECT_FLOAT_EQ (props.fullRange.end, 1.5f);
    EXPECT_FLOAT_EQ (props.currentRange.end, 1.5f);
    EXPECT_FALSE (panel.gainKnob.isVisible());

    // A band whose type was never chosen becomes a low-pass with its first slope.
    eq.bands[0].filterType = 0;
    panel.orderBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (eq.bands[0].filterType.load(), FilterBand::lowPass);
    EXPECT_FLOAT_EQ (props.fullRange.end, 6.0f);

    // Without a shared rate only the order is stored.
    setSharedRate (0.0);
    // The type is unset once more, but with a rate of 0 it does not become a low-pass, and the end
    // of Q stays at 6.0 instead of moving to 12 / 4 = 3.0.
    eq.bands[0].filterType = 0;
    panel.orderBox.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (eq.bands[0].order.load(), 4);
    EXPECT_EQ (eq.bands[0].filterType.load(), 0);
    EXPECT_FLOAT_EQ (props.fullRange.end, 6.0f);
}

TEST_F (PanelFixture, WithoutAFocusedBandTheHandlersDoNothing)
{
    setSharedRate (44100.0);
    // Loads the atomics into a plain tuple that can be copied and compared. All bands are
    // recorded, so a write to the wrong one shows up too.
    const auto before = [this] (int i) {
        const auto& b = eq.bands[(size_t) i];
        return std::make_tuple (b.enabled.load(), b.set.load(), b.filterType.load(), b.order.load(), b.use_L.load(), b.use_R.load());
    };
    std::vector<decltype (before (0))> states;
    for (int i = 0; i < LumethEQAP::numBands; ++i)
        states.push_back (before (i));
    panel.enableButton.triggerClick();
    panel.removeButton.triggerClick();
    panel.leftButton.triggerClick();
    panel.rightButton.triggerClick();
    // triggerClick only posts the click, so the four handlers run inside this loop, with
    // eq.focusedBand still at its initial -1.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    panel.orderBox.setSelectedId (8, juce::sendNotificationSync);
    // Choosing an index this way calls nothing, so the handler is called by hand on the next line.
    panel.typeBox.selectedIndex = 1;
    panel.typeChanged();
    for (int i = 0; i < LumethEQAP::numBands; ++i)
        EXPECT_EQ (before (i), states[(size_t) i]) << i;
}

TEST_F (PanelFixture, ShowingABandNeverWritesIt)
{
    setSharedRate (44100.0);
    // Band 0 is shown first as a low-pass, so that moving on to band 1 really changes the type
    // box; that change must not come back as a write to the band.
    eq.focusedBand = 0;
    eq.bands[0].filterType = FilterBand::lowPass;
    panel.refreshUI();
    EXPECT_EQ (panel.typeBox.selectedIndex, 0);

    eq.focusedBand = 1;
    eq.bands[1].filterType = FilterBand::peak;
    eq.bands[1].order = 4;
    panel.refreshUI();
    // Gives a change message queued by the boxes the time to arrive, so that a late write would be
    // caught as well.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (eq.bands[1].filterType.load(), FilterBand::peak);
    // The box shows its entry with id 8 for this type, while the band keeps the type it was given.
    EXPECT_EQ (panel.typeBox.ids[panel.typeBox.selectedIndex], 8);
    EXPECT_EQ (panel.orderBox.getSelectedId(), 4);

    // The channel buttons write their switch and nothing else.
    panel.leftButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (eq.bands[1].use_L.load());
    panel.removeButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // Removing a band clears its set flag and leaves the order as it was.
    EXPECT_FALSE (eq.bands[1].set.load());
    EXPECT_EQ (eq.bands[1].order.load(), 4);
}

//==============================================================================
TEST (LumethEditor, LaysOutAtItsFullSizeAndShowsOnlyTheGraphWhenSmaller)
{
    StyleSheet::installIfMissing();
    LumethEQAP eq;
    // The caller owns the editor, and it is declared after eq so that it is destroyed first.
    std::unique_ptr<juce::Component> made (eq.createNativeUI());
    auto* editor = dynamic_cast<LumethEditor*> (made.get());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getName(), "Para EQ UI");
    EXPECT_TRUE ((bool) editor->getProperties()["miniview"]);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 800, 400));

    // The side column is 24 px wide with a gap of 4, which leaves 800 - 28 = 772 for the graph.
    // The bottom row is 20 px high with 4 above and 4 below it, which leaves 400 - 28 = 372. The
    // column's last item ends at that same height, 352 + 20 = 372.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { &editor->selector, { 0, 376, 20, 20 } },
        { &editor->bandPanel, { 24, 376, 748, 20 } },
        { &editor->graph, { 0, 0, 772, 372 } },
        { &editor->mixKnob, { 776, 0, 24, 74 } },
        { &editor->outputMeter, { 776, 78, 24, 148 } },
        { &editor->limiterStrip, { 776, 230, 24, 120 } },
        { &editor->sideToggle, { 776, 352, 20, 20 } },
    };
    for (const auto& [c, r] : expected)
        EXPECT_EQ (c->getBounds(), r) << c->getName();
    EXPECT_EQ (editor->sideToggle.getButtonText(), "<<");

    // The toggle widens the column at once.
    editor->sideToggle.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // The wide column takes 70 px and the gap 4, so the graph shrinks from 772 to 726.
    EXPECT_EQ (editor->graph.getWidth(), 800 - 70 - 4);
    EXPECT_EQ (editor->sideToggle.getButtonText(), ">>");
    EXPECT_EQ (editor->limiterStrip.getWidth(), 66);

    editor->setSize (600, 300);
    EXPECT_EQ (editor->graph.getBounds(), juce::Rectangle<int> (0, 0, 600, 300));
    style_testing::paintedOnClear (*editor);
}

TEST (LumethEditor, PickingAnUnusedBandPlacesAndFocusesIt)
{
    StyleSheet::installIfMissing();
    LumethEQAP eq;
    LumethEditor editor (&eq);
    const auto menu = editor.selector.buildMenu();
    EXPECT_EQ (menu.getNumItems(), LumethEQAP::numBands);

    // Menu results count bands from 1, because 0 means the menu was dismissed, so 8 picks the band
    // with index 7.
    myMenuCallback (8, &editor.selector);
    EXPECT_EQ (eq.focusedBand, 7);
    EXPECT_TRUE (eq.bands[7].set.load() && eq.bands[7].enabled.load());
    EXPECT_FLOAT_EQ (eq.getControlParameter (LumethEQAP::freqIndex (7))->getValue(), 0.5f);
    // The graph and the panel follow the equaliser through its change message, which stays queued
    // until it is dispatched here.
    eq.dispatchPendingMessages();
    EXPECT_EQ (editor.graph.focusedFilter, 7);
    EXPECT_EQ (editor.bandPanel.freqKnob.getParam(), eq.getControlParameter (LumethEQAP::freqIndex (7)));

    // Dismissed: nothing changes.
    myMenuCallback (0, &editor.selector);
    EXPECT_EQ (eq.focusedBand, 7);
    style_testing::paintedOnClear (editor);
}
