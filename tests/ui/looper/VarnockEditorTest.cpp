/*
 * Drives a looper through its parameters and through mouse clicks, then checks that the editor's
 * pads, details row and frame header agree with the looper's players. Each test starts from a
 * fresh rig, which holds both the looper and an editor for it. Parameter presses add, empty or
 * remove players, clicks on pads move the focus, and the details row is given message loop time to
 * catch up with that focus.
 */
#include "LooperViewRig.h"
#include "effectshost/EffectsHost.h"
#include "ui/frame/AP_Editor.h"

using namespace looper_view_testing;
using Rect = juce::Rectangle<int>;

TEST (VarnockEditor, LaysOutItsFourAreasAndLeavesTheLastRowBlack)
{
    EditorRig r;
    auto& e = *r.editor;
    EXPECT_EQ (e.getName(), "Container");
    EXPECT_EQ (e.getBounds().getWidth(), 750);
    EXPECT_EQ (e.getLoopSpaceDisplay().getBounds(), Rect (0, 0, 500, 366));
    EXPECT_EQ (e.getControlPanel().getBounds(), Rect (500, 0, 250, 366));
    ASSERT_EQ (e.getNumPads(), r.looper().players.size());
    // The pad sits in the bottom left corner of the loop display: 332 + 30 = 362 leaves 4 pixels
    // above the display's lower edge at 366, the same as the margin on the left.
    EXPECT_EQ (e.getPad (0)->getBounds(), Rect (4, 332, 30, 30));
    EXPECT_EQ (e.getDetailsRow().getBounds(), Rect (0, 366, 750, 183));

    const auto image = style_testing::snapshot (e);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // The details row ends at 366 + 183 = 549, so y = 549 is the first pixel row below it. Every
    // seventh column is sampled.
    for (int x = 0; x < 750; x += 7)
        EXPECT_EQ (data.getPixelColour (x, 549), juce::Colours::black) << x;
}

TEST (VarnockEditor, KeepsOnePadPerPlayerAsPlayersComeAndGo)
{
    EditorRig r;
    auto& e = *r.editor;
    r.press (VarnockProcessor::addNewLoopParam);
    r.press (VarnockProcessor::addNewLoopParam);
    ASSERT_EQ (r.looper().players.size(), 3);
    ASSERT_EQ (e.getNumPads(), 3);
    // Pads touch each other, so the third starts at 4 + 2 * 30 = 64.
    EXPECT_EQ (e.getPad (2)->getBounds(), Rect (64, 332, 30, 30));
    auto* firstPad = e.getPad (0);
    auto* secondPad = e.getPad (1);

    // The focused (last) player is emptied, then removed: pads go from the top.
    while (r.looper().players.size() > 1)
    {
        r.press (VarnockProcessor::clearCurrentLoopParam);
        // Holds after each press, whether that press emptied a player or removed one.
        ASSERT_EQ (e.getNumPads(), r.looper().players.size());
    }
    EXPECT_EQ (e.getPad (0), firstPad);
    EXPECT_NE (secondPad, nullptr);
    EXPECT_EQ (e.getPad (0)->getPlayer(), &r.player (0));
    EXPECT_EQ (e.getPad (0)->getLaunchParam(), &r.player (0).param (SamplePlayer::launchParam));
}

TEST (VarnockEditor, TheDetailsRowFollowsTheFocusUnlessLockedAndEmptiesWhenItsPlayerGoes)
{
    EditorRig r;
    auto& e = *r.editor;
    r.press (VarnockProcessor::addNewLoopParam);
    ASSERT_EQ (e.getNumPads(), 2);
    auto& row = e.getDetailsRow();

    click (*e.getPad (0), { 25.0f, 25.0f }, { 25.0f, 25.0f });
    EXPECT_TRUE (r.player (0).isFocused());
    const auto start = juce::Time::getMillisecondCounter();
    // The 1000 ms only bound the wait; the row's real limit is the 150 ms checked next.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return row.getRow().getShownHost() == r.player (0).getEffectsHost(); }, 1000));
    EXPECT_LE (juce::Time::getMillisecondCounter() - start, 150u);

    // Locked on player 1, the row stays there while player 0 takes the focus.
    click (*e.getPad (1), { 25.0f, 25.0f }, { 25.0f, 25.0f });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return row.getRow().getShownHost() == r.player (1).getEffectsHost(); }, 1000));
    // Notifies synchronously, so the button's listeners have run before the next click moves the
    // focus.
    row.getLockButton().setToggleState (true, juce::sendNotificationSync);
    click (*e.getPad (0), { 25.0f, 25.0f }, { 25.0f, 25.0f });
    // Nothing signals that the row stayed put, so this waits a fixed time, twice the 150 ms
    // allowed above for following a focus change.
    testing_helpers::runMessageLoopFor (300);
    EXPECT_EQ (row.getRow().getShownHost(), r.player (1).getEffectsHost());
    EXPECT_FALSE (row.getRow().getItems().isEmpty());

    // Player 1 goes (emptied, then removed while focused): the locked row lets go of its tiles.
    click (*e.getPad (1), { 25.0f, 25.0f }, { 25.0f, 25.0f });
    r.settle();
    ASSERT_EQ (r.looper().getFocusedPlayerIndex(), 1);
    // Becomes null only when the player is destroyed, so the check further down proves more than
    // its absence from the list.
    juce::WeakReference<SamplePlayer> goner (&r.player (1));
    r.press (VarnockProcessor::clearCurrentLoopParam);
    ASSERT_EQ (r.looper().getFocusedPlayerIndex(), 1);
    r.press (VarnockProcessor::clearCurrentLoopParam);
    ASSERT_EQ (r.looper().players.size(), 1);
    ASSERT_EQ (goner.get(), nullptr);
    EXPECT_FALSE (row.getLockButton().getToggleState());
    // Let go of, it follows the focus again, with tiles of a chain that exists.
    EXPECT_EQ (row.getRow().getShownHost(), r.player (0).getEffectsHost());
    EXPECT_FALSE (row.getRow().getItems().isEmpty());
}

TEST (VarnockEditor, TheFrameHeaderHoldsTheFiveLooperItemsInOrder)
{
    EditorRig r;
    r.editor = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> frame (r.looper().createEditor());
    auto* editor = dynamic_cast<AP_Editor*> (frame.get());
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (dynamic_cast<Varnock_Editor*> (editor->header.content.get()), nullptr);

    const auto& items = editor->header.headerItems;
    ASSERT_EQ (items.size(), 5);
    const char* ids[] = { "in", "inMeter", "out", "outMeter", "headerDisplay" };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (items[i]->getComponentID(), ids[i]);
        EXPECT_EQ (items[i]->getParentComponent(), &editor->header) << ids[i];
        EXPECT_TRUE (items[i]->isVisible()) << ids[i];
        if (i > 0)
        {
            EXPECT_EQ (items[i]->getX(), items[i - 1]->getRight()) << ids[i];
        }
    }
    // The cast to a reference throws if the item is of another type, so this checks the meter's
    // class as well as the node it reads.
    EXPECT_EQ (dynamic_cast<AudioLevelIndicator&> (*items[1]).node, &r.looper().inNode);
    EXPECT_EQ (dynamic_cast<AudioLevelIndicator&> (*items[3]).node, &r.looper().outNode);
}
