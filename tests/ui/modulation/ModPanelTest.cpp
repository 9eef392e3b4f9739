/*
 * Works the modulator panel, its tabs and the small depth mixer against a plugin rig and checks
 * both the layout and the effect on slots and depths. A press or a choice changes the plugin first
 * and the views catch up later, so the tests pump messages, and at times run a block, before they
 * look at the tabs and editors again. Panels opened by a button sit on Screen components on the
 * desktop, where the fixture finds them and from where it deletes them after each test.
 */
#include "ModulationRig.h"
#include "ui/frame/Screen.h"
#include "ui/modulation/AutoModLayout.h"
#include "ui/modulation/BlankAutoEditor.h"
#include "ui/modulation/ModMixer.h"
#include "ui/modulation/ModulationViewKit.h"
#include "ui/modulation/SeqAutoEditor.h"

using namespace modulation_testing;

namespace mod_panel_test
{
class Panel : public ModulationRig
{
protected:
    /** The panels open on overlays, and closes those overlays. */
    static juce::Array<AutoModLayout*> openPanels()
    {
        juce::Array<AutoModLayout*> found;
        // A std::function is used because the lambda has to call itself. The search starts only
        // from Screen components, so a panel that a test merely holds on its stack is not found.
        std::function<void (juce::Component*)> search = [&] (juce::Component* c) {
            if (auto* panel = dynamic_cast<AutoModLayout*> (c))
                found.add (panel);
            for (auto* child : c->getChildren())
                search (child);
        };
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* screen = dynamic_cast<Screen*> (desktop.getComponent (i)))
                search (screen);
        return found;
    }

    static void closeScreens()
    {
        auto& desktop = juce::Desktop::getInstance();
        // Counts down because deleting a screen takes it off the desktop's list and moves the
        // later entries.
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* screen = dynamic_cast<Screen*> (desktop.getComponent (i)))
                delete screen;
    }

    // Runs after a failed ASSERT too, and before the fixture's plugin is destroyed, so no open
    // panel outlives the plugin it shows.
    void TearDown() override { closeScreens(); }
};

TEST_F (Panel, LaysOutTabsEditorChooserAndDepth)
{
    for (int i = 1; i < 4; ++i)
        plugin.addMod (AutoMod::lfoMod);
    AutoModLayout panel (&plugin, 1);
    pump();
    ASSERT_EQ (panel.getBounds().getWidth(), 430);
    ASSERT_EQ (panel.tabs.size(), 4);

    // The tabs start at steps of 83.33 pixels rounded to whole ones: 83.3 becomes 83 and 166.7
    // becomes 167. A width of 82 therefore leaves a gap of one or two pixels.
    const int tabX[] = { 0, 83, 167, 250 };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (panel.tabs[k]->getX(), tabX[k]) << k;
        EXPECT_EQ (panel.tabs[k]->getWidth(), 82) << k;
        // The editors all share one rectangle, so exactly one, that of the selected slot, may be
        // visible.
        EXPECT_EQ (panel.editors[k]->getBounds(), juce::Rectangle<int> (4, 28, 348, 174)) << k;
        EXPECT_EQ (panel.editors[k]->isVisible(), k == 0) << k;
    }
    EXPECT_EQ (panel.paramChooser.getBounds(), juce::Rectangle<int> (360, 4, 66, 20));
    EXPECT_EQ (panel.depthSlider.getBounds(), juce::Rectangle<int> (360, 28, 20, 178));
    EXPECT_EQ (panel.paramSlider.getBounds(), juce::Rectangle<int> (406, 28, 20, 178));
    EXPECT_EQ (panel.paramSlider.getParam(), &param (1));

    struct Case
    {
        double slider;
        float depth;
    };
    // The slider works in percent and the depth in fractions, so 35 is stored as 0.35. It is
    // stored for slot 0, the selected tab, and for parameter 1, the one the panel was built with.
    for (const auto c : { Case { -100.0, -1.0f }, Case { 0.0, 0.0f }, Case { 35.0, 0.35f } })
    {
        panel.depthSlider.setValue (c.slider, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (modkit::depthOf (&param (1), 0), c.depth) << c.slider;
    }

    // An empty slot's editor is the type chooser; the others are their kinds' editors.
    plugin.setMod (2, AutoMod::plainMod);
    plugin.setMod (3, AutoMod::sequencerMod);
    // The editors are fetched from the panel only after this pump, because a change of kind
    // replaces them.
    pump();
    EXPECT_NE (dynamic_cast<BlankAutoEditor*> (panel.editors[2]), nullptr);
    EXPECT_NE (dynamic_cast<SeqAutoEditor*> (panel.editors[3]), nullptr);

    const auto image = panel.createComponentSnapshot (panel.getLocalBounds());
    EXPECT_EQ (image.getWidth(), 430);
}

TEST_F (Panel, ATypeChoiceInTheChooserGivesTheKindsEditor)
{
    AutoModLayout panel (&plugin, 0);
    pump();
    auto* chooser = dynamic_cast<BlankAutoEditor*> (panel.editors[0]);
    ASSERT_NE (chooser, nullptr);
    chooser->setSize (300, 170);
    // Three tiles of 70 pixels leave 90 of the 300, so the rows start at 45. The last two tiles go
    // into a second row.
    const int xs[] = { 45, 115, 185, 45, 115 };
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (chooser->tiles[k]->getBounds(), juce::Rectangle<int> (xs[k], k < 3 ? 10 : 80, 70, 70)) << k;

    chooser->tiles[2]->onClick();   // "lfo", twice before the replacement
    chooser->tiles[2]->onClick();
    // The chooser and its tiles may be gone after this block and pump, so the checks below go
    // through the panel again. The second click must not have added a slot.
    runBlock();
    pump (50);
    EXPECT_EQ (kinds(), "1");
    ASSERT_EQ (panel.tabs.size(), 1);
    EXPECT_EQ (panel.tabs[0]->mod, plugin.mods.getMod (0));
    EXPECT_NE (panel.editors[0], nullptr);
    EXPECT_EQ (dynamic_cast<BlankAutoEditor*> (panel.editors[0]), nullptr);
}

TEST_F (Panel, TheMixerSetsDepthsTheSameWayAndOpensThePanel)
{
    plugin.setMod (0, AutoMod::lfoMod);
    plugin.addMod (AutoMod::sequencerMod);
    plugin.addMod (AutoMod::plainMod);
    pump();

    // The mixer deletes itself when it closes; the safe pointer then turns null, which is how the
    // tests see it.
    juce::Component::SafePointer<ModMixer> mixer (new ModMixer (&plugin, 1));
    EXPECT_EQ (mixer->getWidth(), 100);
    EXPECT_EQ (mixer->getHeight(), 150);
    ASSERT_EQ (mixer->sliders.size(), 3);
    const int xs[] = { 10, 38, 66 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (mixer->sliders[i]->getBounds(), juce::Rectangle<int> (xs[i], 10, 21, 106)) << i;
        EXPECT_EQ (mixer->buttons[i]->getBounds(), juce::Rectangle<int> (xs[i], 120, 21, 26)) << i;
    }

    mixer->sliders[1]->setValue (50.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (modkit::depthOf (&param (1), 1), 0.5f);
    {
        // This panel lives only inside the braces and is gone before the mixer's button opens
        // another one.
        AutoModLayout panel (&plugin, 1);
        // Setting the index alone changes nothing on screen; the refresh loads the depth of slot 1
        // into the slider.
        panel.selectedIndex = 1;
        panel.refreshUI();
        EXPECT_DOUBLE_EQ (panel.depthSlider.getValue(), 50.0);
    }

    // Painting without a display falls back to the mixer's own bounds.
    EXPECT_TRUE (mixer->createComponentSnapshot (mixer->getLocalBounds()).isValid());

    mixer->buttons[1]->onClick();
    pump (50);
    EXPECT_EQ (mixer.getComponent(), nullptr) << "the button closes the mixer";
    const auto panels = openPanels();
    ASSERT_EQ (panels.size(), 1);
    // The new panel takes its slot from the button that was pressed and its parameter from the
    // mixer.
    EXPECT_EQ (panels[0]->selectedIndex, 1);
    EXPECT_EQ (panels[0]->paramIndex, 1);
}

TEST_F (Panel, TheMixerClosesWhenItLosesTheFocusItHad)
{
    juce::Component::SafePointer<ModMixer> mixer (new ModMixer (&plugin, 0));
    // The focus callbacks are called directly, so no real keyboard focus is needed. A loss counts
    // only after a gain.
    mixer->focusLost (juce::Component::focusChangedDirectly);
    pump();
    ASSERT_NE (mixer.getComponent(), nullptr) << "never focused: it stays";
    mixer->focusGained (juce::Component::focusChangedDirectly);
    mixer->focusLost (juce::Component::focusChangedDirectly);
    pump (50);
    EXPECT_EQ (mixer.getComponent(), nullptr);
}

TEST_F (Panel, ATabsCornersSwitchEmptyAndRemove)
{
    plugin.setMod (0, AutoMod::lfoMod);
    plugin.addMod (AutoMod::plainMod);
    plugin.addMod (AutoMod::lfoMod);
    modkit::setDepth (&param (0), 2, 0.75f);
    AutoModLayout panel (&plugin, 0);
    pump();

    auto pressTab = [&] (int k, float x) {
        // The tab is selected and the panel refreshed first, and the pointer is fetched after
        // that, as earlier presses may have rebuilt the tabs.
        panel.selectedIndex = k;
        panel.refreshUI();
        auto* tab = panel.tabs[k];
        pressOn (panel, *tab, { x, 10.0f });
        pump();
    };
    pressTab (0, 5.0f);   // power off
    EXPECT_FALSE (plugin.mods.getMod (0)->active.load());
    EXPECT_FALSE (panel.editors[0]->isEnabled());
    // The "X" works in two stages: a slot in use is only emptied and keeps its place, giving
    // "001", and an empty slot is removed, giving "01". The LFO that was in slot 2 is then in slot
    // 1, and its depth of 0.75 has to move with it.
    pressTab (0, (float) panel.tabs[0]->getWidth() - 5.0f);   // "X" on a switched-off LFO
    EXPECT_EQ (kinds(), "001");
    pressTab (1, (float) panel.tabs[1]->getWidth() - 5.0f);   // "X" on an empty slot
    EXPECT_EQ (kinds(), "01");
    EXPECT_FLOAT_EQ (modkit::depthOf (&param (0), 1), 0.75f) << "later depths move down";
}
}   // namespace mod_panel_test
