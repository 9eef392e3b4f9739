// The chain row under the pads keeps the user's place along a long chain while its effects are
// switched off and on and removed: a row scrolled back to its start puts the next click on
// another tile.
#include "PlayerControlsRig.h"
#include "effectshost/EffectRowUI.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "framework/GainProcessor.h"
#include "ui/frame/AP_Editor.h"
#include "ui/frame/PadDetailsRow.h"
#include "ui/looper/Varnock_Editor.h"
#include "ui/style/TW_Button.h"

namespace chain_row_place_test
{
using namespace player_controls_testing;

// Finds the tile by its slot on each call, since the row may replace its items when the chain
// changes and a kept pointer could dangle. Returns null if no tile shows the slot.
EffectRowUI* tileOf (PadDetailsRow& row, PluginReferencer& slot)
{
    for (auto* item : row.getRow().getItems())
        if (auto* tile = dynamic_cast<EffectRowUI*> (item); tile != nullptr && tile->getSlot() == &slot)
            return tile;
    return nullptr;
}

TEST (ChainRowPlace, BypassAndRemovalLeaveTheRowWhereTheUserScrolledIt)
{
    PlayerControls rig;
    auto& player = rig.player();
    constexpr int slots = 4;
    for (int k = 0; k < slots; ++k)
        ASSERT_NE (rig.h.loadEffect (GainProcessor::gainType, k, rig.chain()), nullptr) << k;

    std::unique_ptr<juce::AudioProcessorEditor> frame (rig.looper.createEditor());
    auto* editor = dynamic_cast<AP_Editor*> (frame.get());
    ASSERT_NE (editor, nullptr);
    // Focusing the player is what makes the details row show this chain; the wait below confirms
    // it before anything is measured.
    player.focus();
    auto* looperEditor = dynamic_cast<Varnock_Editor*> (editor->header.content.get());
    ASSERT_NE (looperEditor, nullptr);
    auto& details = looperEditor->getDetailsRow();
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return details.getRow().getShownHost() == &rig.chain(); }, 2000));
    testing_helpers::runMessageLoopFor (300);

    auto& viewport = details.getViewport();
    ASSERT_GT (details.getRow().getWidth(), viewport.getWidth() + 200) << "the chain is longer than the row shows";
    // Stops 100 pixels short of the far end. A row of 1000 in a viewport of 600 gives 300, and the
    // check above guarantees more than 100, so a jump back to the start cannot go unnoticed. The
    // spare 100 also lets the row shrink a little without the viewport having to clamp its
    // position.
    const int scrolled = details.getRow().getWidth() - viewport.getWidth() - 100;
    viewport.setViewPosition (scrolled, 0);
    ASSERT_EQ (viewport.getViewPositionX(), scrolled);

    // The last slot, whose tile lies towards the end that was scrolled to.
    auto& slot = *rig.chain().getSlot (slots - 1);
    // Looks up tile and button afresh for each press. A failed ASSERT leaves only this lambda, not
    // the whole test.
    const auto pressPower = [&] {
        auto* tile = tileOf (details, slot);
        ASSERT_NE (tile, nullptr);
        TW_Button* power = nullptr;
        for (auto* child : tile->getChildren())
            if (auto* b = dynamic_cast<TW_Button*> (child); b != nullptr && b->getName() == "enable")
                power = b;
        ASSERT_NE (power, nullptr);
        auto& button = *power;
        const auto centre = button.getLocalBounds().getCentre().toFloat();
        // Down and up at the same point inside the button make a complete click without a real
        // mouse.
        button.mouseDown (mouseEvent (button, centre, centre));
        button.mouseUp (mouseEvent (button, centre, centre));
    };
    const std::pair<const char*, std::function<void()>> presses[] = {
        { "power off", pressPower },
        { "power on", pressPower },
        { "remove", [&] {
             auto* tile = tileOf (details, slot);
             ASSERT_NE (tile, nullptr);
             // triggerClick acts later, through the message loop, so the test runs the loop until
             // the plug-in has left the slot.
             tile->loadButton.triggerClick();
             ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return ! slot.getEffect()->hasPlugin(); }, 5000));
         } },
    };
    bool wasOn = slot.getEffect()->enabled.getValue() != 0.0f;
    for (const auto& [what, press] : presses)
    {
        press();
        // The window's timers and the processor's change messages have their turn.
        for (int i = 0; i < 4; ++i)
        {
            rig.h.processBlocks (2);
            testing_helpers::runMessageLoopFor (100);
        }
        // Checked after every step, because a rebuild that resets the scroll may come late, from a
        // timer or a change message.
        EXPECT_EQ (viewport.getViewPositionX(), scrolled) << what;
        if (juce::String (what).startsWith ("power"))
        {
            const bool on = slot.getEffect()->enabled.getValue() != 0.0f;
            // Without this, a press that missed the button would leave the scroll untouched and
            // pass. Removal needs no such check, as its own wait proves it.
            EXPECT_NE (on, wasOn) << what << ": the press reached the slot";
            wasOn = on;
        }
    }
}
}   // namespace chain_row_place_test
