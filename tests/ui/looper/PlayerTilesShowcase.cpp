#include "PlayerControlsRig.h"
#include "../../ShowcaseWindow.h"
#include "ui/frame/ControlsContainer.h"
#include "ui/frame/PadDetailsRow.h"
#include "ui/style/StyleSheet.h"

using namespace player_controls_testing;

// Not a check: it holds the focused player's details row on the display, its default tiles
// with a container showing the cues, while the clip plays, for a screenshot taken from outside
// (run with --gtest_also_run_disabled_tests and VARNOCK_SHOWCASE_SECONDS).
TEST (PlayerTilesShowcase, DISABLED_HoldsTheFocusedPlayersTilesOnTheDisplay)
{
    PlayerControls rig;
    auto& player = rig.player();
    rig.loadClip (4 * bar);
    player.playMode = 1;
    player.param (SamplePlayer::measureLengthParam).setParamValue (4.0f);
    player.metaTree.setProperty ("title", "Night Drive_p", nullptr);
    StyleSheet::installIfMissing().buildColors (juce::Colours::darkblue.withBrightness (0.25f).withMultipliedSaturation (0.5f));

    PadDetailsRow row;
    row.setSize (1500, 260);
    row.setEffectsHost (&rig.chain());
    testing_helpers::ShowcaseWindow window ("Varnock - focused player", row, { 20, 20 });

    // The free container shows the cues; a second one, the speed and pitch panel.
    std::function<ControlsContainer*(juce::Component&)> findContainer = [&] (juce::Component& c) -> ControlsContainer* {
        if (auto* found = dynamic_cast<ControlsContainer*> (&c))
            return found;
        for (auto* child : c.getChildren())
            if (auto* found = findContainer (*child))
                return found;
        return nullptr;
    };
    if (auto* container = findContainer (row))
    {
        container->setControlToView (rig.chain().createCustomControl (SamplePlayerEffectsHost::cuesControl));
        container->setSize (360, container->getHeight());
    }

    rig.playFrom (bar / 3);
    const int seconds = testing_helpers::showcaseSeconds();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) seconds * 1000u;
    while (juce::Time::getMillisecondCounter() < end)
    {
        rig.h.processBlocks (8);
        testing_helpers::runMessageLoopFor (40);
    }
}
