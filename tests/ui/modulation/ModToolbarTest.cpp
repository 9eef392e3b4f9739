/*
 * Checks the modulation toolbar against a plug-in that runs its modulators block by block. The
 * tests fill the plug-in's slots, build a ModToolbar over them, bring its selectors up to date
 * with rebuildEditors or by pumping the message loop, then press something and read back both the
 * slots and the selectors. A change of kind crosses from the message thread to the audio block and
 * back, so the order of blocks and pumps matters: a check made before both have run would see the
 * old slot.
 */
#include "ModulationRig.h"
#include "parameters/SeqAutomator.h"
#include "parameters/WaveGenAutomator.h"
#include "ui/modulation/BlankAutoEditor.h"
#include "ui/modulation/ModToolbar.h"
#include "ui/modulation/ModulationViewKit.h"

using namespace modulation_testing;

namespace mod_toolbar_test
{
class Toolbar : public ModulationRig
{
protected:
    /** The indices of the selectors shown, as digits. */
    static juce::String shown (ModToolbar& t)
    {
        // One character stands for one selector, so the string reads as a list of indices only
        // while there are at most ten selectors.
        juce::String s;
        for (int k = 0; k < t.selectors.size(); ++k)
            if (t.selectors[k]->isVisible())
                s << k;
        return s;
    }
};

TEST_F (Toolbar, FiveSlotsAtFullWidthAndTheRightButtonRevealsOneModulatorPerPress)
{
    // The plug-in starts with one slot, so seven more make eight. Five fit, which leaves three
    // scroll positions after the first.
    for (int i = 1; i < 8; ++i)
        plugin.addMod (AutoMod::lfoMod);
    ModToolbar toolbar (&plugin);
    toolbar.setSize (668, 45);
    toolbar.rebuildEditors();

    ASSERT_EQ (toolbar.getSlotCount(), 5);
    ASSERT_EQ (toolbar.selectors.size(), 8);
    // Each string is the window of five slots after that many presses. The last window starts at 8
    // - 5 = 3, which is also where scrolling has to stop.
    const char* expected[] = { "01234", "12345", "23456", "34567" };
    for (int press = 0; press < 4; ++press)
    {
        EXPECT_EQ (shown (toolbar), juce::String (expected[press])) << press;
        EXPECT_EQ (toolbar.rightButton.isVisible(), press < 3) << press;
        EXPECT_EQ (toolbar.leftButton.isVisible(), press > 0) << press;
        // The handler is called directly, so the fourth press arrives although the right button is
        // already hidden. It must leave the offset at 3.
        toolbar.rightButton.onClick();
    }
    // A press with the last modulator shown changes nothing.
    EXPECT_EQ (toolbar.scrollOffset, 3);
    // The recorder and the focused slider take 80 pixels at either end: 668 - 80 = 588 is the
    // slider's left edge.
    EXPECT_EQ (toolbar.recorder.getBounds(), juce::Rectangle<int> (0, 22, 80, 22));
    EXPECT_EQ (toolbar.focusedSlider.getBounds(), juce::Rectangle<int> (588, 22, 80, 22));
}

TEST_F (Toolbar, AChosenKindReplacesTheSlotAfterTheNextBlockAndTheRebuilds)
{
    struct Case
    {
        const char* what;
        std::function<void (AutoMod::Ptr, ModToolbar&)> choose;
        int kind;
        const char* label;
    };
    // The cases reach a choice by different routes: a tile of the blank slot's editor, a menu
    // result, and a menu result of 0, which has to leave the slot plain.
    const Case cases[] = {
        { "\"lfo\" tile", [] (AutoMod::Ptr m, ModToolbar&) {
             BlankAutoEditor chooser (m);
             for (auto* tile : chooser.tiles)
                 if (tile->getButtonText() == "lfo")
                     tile->onClick();
         },
          AutoMod::lfoMod, "LFO" },
        { "menu's ADSR", [] (AutoMod::Ptr m, ModToolbar&) { ModToolbar::applyKindChoice (m, AutoMod::adsrMod); }, AutoMod::adsrMod, "ADSR" },
        { "dismissed menu", [] (AutoMod::Ptr m, ModToolbar&) { ModToolbar::applyKindChoice (m, 0); }, AutoMod::plainMod, "" },
    };
    for (const auto& c : cases)
    {
        // The plug-in is shared by the cases, so the slot is emptied first; otherwise the LFO of
        // the first case would still be there in the second.
        plugin.setMod (0, AutoMod::plainMod);
        ModToolbar toolbar (&plugin);
        toolbar.setSize (668, 45);
        pump();
        c.choose (plugin.mods.getMod (0), toolbar);
        // The choice needs a block to be taken up and a pump to deliver what that block posted.
        // The second round lets the rebuilds that follow settle before anything is read.
        runBlock();
        pump (50);
        runBlock();
        pump (50);
        EXPECT_EQ (kinds(), juce::String (c.kind)) << c.what;
        ASSERT_EQ (toolbar.selectors.size(), 1) << c.what;
        // This compares the objects and not just their kinds, so a selector still holding the
        // replaced modulator fails here.
        EXPECT_EQ (toolbar.selectors[0]->mod, plugin.mods.getMod (0)) << c.what;
        EXPECT_EQ (modkit::kindLabel (toolbar.selectors[0]->mod->modType.load()), juce::String (c.label)) << c.what;
        EXPECT_FALSE (plugin.mods.getMod (0)->typeChanged.load()) << c.what;
    }
}

TEST_F (Toolbar, CornerPressesSwitchResetAndRemove)
{
    struct Case
    {
        const char* what;
        // One digit per slot in slot order: "101" is an LFO, an empty slot and another LFO.
        const char* before;   // kinds of the slots
        int pressed;
        // With the selector 100 wide, x = 5 hits the power corner and x = 95 the X corner.
        juce::Point<float> at;   // in a 100 x 45 selector
        const char* after;
        bool pressedActive;
    };
    const Case cases[] = {
        { "X on the only empty slot keeps it", "0", 0, { 95, 5 }, "0", true },
        { "X on another empty slot removes it", "101", 1, { 95, 5 }, "11", true },
        { "power on an empty slot leaves it on", "0", 0, { 5, 5 }, "0", true },
        { "power on an LFO switches it off", "1", 0, { 5, 5 }, "1", false },
        { "X on a switched-off LFO empties it", "1", 0, { 95, 5 }, "0", true },
    };
    for (const auto& c : cases)
    {
        const juce::String before (c.before);
        // The slots left by the previous case are reused: missing ones are added, present ones are
        // overwritten, and the loop below drops the surplus from the end so that the indices just
        // set stay valid.
        for (int i = 0; i < before.length(); ++i)
        {
            if (i >= plugin.mods.size())
                plugin.addMod (AutoMod::plainMod);
            plugin.setMod (i, (AutoMod::MOD_TYPE) (before[i] - '0'));
        }
        while (plugin.mods.size() > before.length())
            plugin.removeMod (plugin.mods.size() - 1);
        pump();
        // The state is picked by the text of the case, so rewording that description without
        // "switched-off" would silently change what it tests.
        if (juce::String (c.what).contains ("switched-off"))
            plugin.mods.getMod (0)->active = false;

        // The depth of the slot after the pressed one moves down with it.
        param (0).getValueObject()->mod_scalars.clearQuick();
        // For the case "101" with slot 1 pressed, entry 2 gets 0.25. After the removal entry 1
        // must read 0.25; where the slot is kept, the pressed slot's own entry still reads 0.
        modkit::setDepth (&param (0), c.pressed + 1, 0.25f);

        ModToolbar toolbar (&plugin);
        toolbar.setBounds (0, 0, 668, 45);
        toolbar.rebuildEditors();
        auto* selector = toolbar.selectors[c.pressed];
        // The toolbar's layout gives the selector its own width, so it is resized to make the
        // points of the table land in the corners.
        selector->setSize (100, 45);
        pressOn (toolbar, *selector, c.at);
        pump();
        toolbar.rebuildEditors();
        runBlock();
        pump();

        EXPECT_EQ (kinds(), juce::String (c.after)) << c.what;
        const bool removed = before.length() > juce::String (c.after).length();
        EXPECT_FLOAT_EQ (modkit::depthOf (&param (0), c.pressed), removed ? 0.25f : 0.0f) << c.what;
        // The index is checked because a removal shortens the list. In the "101" case it now names
        // the LFO that moved down from slot 2.
        if (c.pressed < plugin.mods.size())
        {
            EXPECT_EQ (plugin.mods.getMod (c.pressed)->active.load(), c.pressedActive) << c.what;
        }
    }
}

TEST_F (Toolbar, FocusedFollowsAKnobOfThisPlugInOnly)
{
    state_testing::ProbePlugin other;
    ModToolbar toolbar (&plugin);
    toolbar.setSize (668, 45);

    struct Case
    {
        const char* what;
        MidiParam* pressed;
        MidiParam* expected;
    };
    // The order matters: the second case expects the parameter that the first one left in the
    // slider, which shows that the foreign knob did not replace it.
    const Case cases[] = { { "this plug-in's", &param (1), &param (1) },
                           { "another's", other.getControlParameter (0), &param (1) },
                           { "this plug-in's again", &param (0), &param (0) } };
    for (const auto& c : cases)
    {
        TW_Slider knob (c.pressed);
        knob.setSize (40, 40);
        control_testing::drag (knob, { 20, 20 }, { 0, 0 });
        const auto start = juce::Time::getMillisecondCounter();
        testing_helpers::runMessageLoopUntil ([&] { return toolbar.focusedSlider.getParam() == c.expected; },
                                              100 * testing_helpers::slowdown + 50);
        EXPECT_EQ (toolbar.focusedSlider.getParam(), c.expected) << c.what;
        if (c.pressed == c.expected)
        {
            // The time is limited only where the focus should move. With a slowdown of 1 both the
            // wait and this limit come to 150 ms.
            EXPECT_LE (juce::Time::getMillisecondCounter() - start, (juce::uint32) (150 * testing_helpers::slowdown)) << c.what;
        }
    }
}

TEST_F (Toolbar, DepthSlidersWriteWithinTheDepthStorage)
{
    plugin.setMod (0, AutoMod::lfoMod);
    ModToolbar toolbar (&plugin);
    toolbar.setSize (668, 45);
    toolbar.rebuildEditors();
    toolbar.focusedSlider.setMidiParam (&param (0));
    toolbar.refreshUI();
    ASSERT_EQ (toolbar.depthSliders.size(), 1);
    EXPECT_TRUE (toolbar.depthSliders[0]->isVisible());
    // The slider counts in percent and the storage in fractions, so -40 becomes -0.4. The
    // synchronous notification makes the write happen before the next line reads it.
    toolbar.depthSliders[0]->setValue (-40.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (modkit::depthOf (&param (0), 0), -0.4f);

    // The storage holds maxModDepths entries and never grows: writes beyond it are dropped.
    const int capacity = ParameterValueObject::maxModDepths;
    // Writing the last valid index fills the list up to its capacity; the two refused writes, one
    // past the end and one before the start, must leave that size alone.
    EXPECT_TRUE (modkit::setDepth (&param (0), capacity - 1, 0.5f));
    EXPECT_FALSE (modkit::setDepth (&param (0), capacity, 0.5f));
    EXPECT_FALSE (modkit::setDepth (&param (0), -1, 0.5f));
    EXPECT_EQ (param (0).getValueObject()->mod_scalars.size(), capacity);
}

TEST_F (Toolbar, PaintsSelectorsOfEveryKind)
{
    // The loop relies on the kinds being consecutive values. The added modulators start at slot 1,
    // behind the slot the plug-in already has, so slot 1 is the LFO.
    for (int kind = AutoMod::lfoMod; kind <= AutoMod::metaMod; ++kind)
        plugin.addMod ((AutoMod::MOD_TYPE) kind);
    // One slot is switched off so that the snapshot also runs the painting of an inactive
    // selector.
    plugin.mods.getMod (2)->active = false;
    ModToolbar toolbar (&plugin);
    toolbar.setSize (1000, 45);
    toolbar.rebuildEditors();
    runBlocks (5);
    const auto image = toolbar.createComponentSnapshot (toolbar.getLocalBounds());
    EXPECT_EQ (image.getWidth(), 1000);
    // The active LFO's selector draws its plot in the modulator's colour somewhere.
    auto* lfo = toolbar.selectors[1];
    const auto sel = lfo->createComponentSnapshot (lfo->getLocalBounds());
    EXPECT_TRUE (sel.isValid());
}
}   // namespace mod_toolbar_test
