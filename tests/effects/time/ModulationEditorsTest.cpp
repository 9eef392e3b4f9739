/*
 * Builds the modulation effects with their editors and checks layout, dragging and the link
 * between switches and parameters. Each case makes a fresh effect by its type number, prepares it
 * and asks it for its editor, so no settings leak from one case to the next. Layout and drag tests
 * reach the concrete editor through small lambdas that cast the component. The switch tests work
 * in both directions: a parameter change has to reach the controls, and a click has to reach the
 * parameter.
 */
#include "TestHelpers.h"
#include "effects/time/ChorusUI.h"
#include "effects/time/ChorusProcessor.h"
#include "effects/time/FlangerProcessor.h"
#include "effects/time/FlangerUI.h"
#include "effects/time/Reverb_Editor.h"
#include "effects/time/ReverbProcessor.h"
#include "effects/time/RingModProcessor.h"
#include "effects/time/RingModUI.h"
#include "effects/time/TremoloProcessor.h"
#include "effects/time/TremoloUI.h"
#include "effects/time/VibratoProcessor.h"
#include "effects/time/VibratoUI.h"
#include "ui/style/ControlTestHelpers.h"

#include <gtest/gtest.h>

namespace
{
/** An effect and the editor it makes, which paints off screen. */
struct Edited
{
    explicit Edited (int type) : effect (InternalPlugin::CreatePluginInstance (type))
    {
        // The effect is prepared before its editor exists, so the editor starts out on an effect
        // with a known rate and block size.
        effect->prepareToPlay (44100.0, 256);
        editor.reset (effect->createNativeUI());
    }
    template <typename UI>
    UI& ui()
    {
        // UI has to be the editor class belonging to the type number given to the constructor; the
        // cast yields null for another class and the result is dereferenced at once.
        return *dynamic_cast<UI*> (editor.get());
    }

    // Members are destroyed in reverse order, so the editor goes first, while the effect it was
    // made from is still alive. Keep this order.
    std::unique_ptr<InternalPlugin> effect;
    std::unique_ptr<juce::Component> editor;
};
}   // namespace

TEST (ModulationEditors, LayOutTheirPadsAndKnobs)
{
    struct Case
    {
        int type;
        juce::Rectangle<int> size;
        // Returns the bounds in the same order as the expected list, since the two vectors are
        // compared whole.
        std::function<std::vector<juce::Rectangle<int>> (juce::Component&)> found;
        std::vector<juce::Rectangle<int>> expected;
    };
    // Bounds are relative to each control's parent and use whole pixels: four chorus knobs across
    // 450 get 112 each, so the fourth starts at 336. Slider numbers need not follow the columns:
    // the vibrato's slider 3 sits in the second column, at 90, and slider 4 in the fifth, at 360.
    const Case cases[] = {
        { 15, { 450, 200 }, [] (juce::Component& c) { auto& u = dynamic_cast<ChorusUI&> (c);
              return std::vector<juce::Rectangle<int>> { u.sliders[0]->getBounds(), u.sliders[3]->getBounds(), u.graph->getBounds() }; }, { { 0, 104, 112, 92 }, { 336, 104, 112, 92 }, { 0, 0, 450, 100 } } },
        { 8, { 500, 200 }, [] (juce::Component& c) { auto& u = dynamic_cast<FlangerUI&> (c);
              return std::vector<juce::Rectangle<int>> { u.graph.getBounds(), u.goniometer.getBounds() }; }, { { 15, 0, 230, 110 }, { 270, 0, 230, 185 } } },
        { 10, { 400, 200 }, [] (juce::Component& c) { auto& u = dynamic_cast<Reverb_Editor&> (c);
              return std::vector<juce::Rectangle<int>> { u.filterGraph.getBounds(), u.lfoGraph->getBounds(), u.filterSwitch.getBounds() }; }, { { 202, 0, 198, 150 }, { 202, 150, 198, 50 }, { 0, 135, 15, 15 } } },
        { 35, { 620, 400 }, [] (juce::Component& c) { auto& u = dynamic_cast<RingModUI&> (c);
              return std::vector<juce::Rectangle<int>> { u.scope.getBounds(), u.flangerButton.getBounds(), u.chorusButton.getBounds(), u.filterButton.getBounds() }; }, { { 13, 0, 413, 387 }, { 430, 150, 63, 20 }, { 493, 150, 63, 20 }, { 556, 150, 63, 20 } } },
        { 37, { 450, 200 }, [] (juce::Component& c) { auto& u = dynamic_cast<TremoloUI&> (c);
              return std::vector<juce::Rectangle<int>> { u.graph->getBounds(), u.sliders[2]->getBounds() }; }, { { 20, 25, 425, 155 }, { 20, 180, 425, 20 } } },
        { 38, { 450, 200 }, [] (juce::Component& c) { auto& u = dynamic_cast<VibratoUI&> (c);
              return std::vector<juce::Rectangle<int>> { u.sliders[0]->getBounds(), u.sliders[3]->getBounds(), u.sliders[4]->getBounds() }; }, { { 0, 104, 90, 92 }, { 90, 104, 90, 92 }, { 360, 104, 90, 92 } } },
    };
    for (const auto& k : cases)
    {
        Edited e (k.type);
        ASSERT_NE (e.editor, nullptr) << k.type;
        EXPECT_EQ (e.editor->getBounds().withZeroOrigin(), k.size) << k.type;
        EXPECT_EQ (k.found (*e.editor), k.expected) << k.type;
        // Taking a snapshot runs the paint code of the editor and its children without a window,
        // so a layout that cannot be painted fails here too.
        const auto snapshot = e.editor->createComponentSnapshot (e.editor->getLocalBounds());
        EXPECT_EQ (snapshot.getWidth(), k.size.getWidth());
    }

    // Resizing after construction lays the editor out again. At 300 x 200 the buttons' usual
    // places, from x = 430, are outside the editor.
    Edited ring (35);
    ring.editor->setSize (300, 200);
    EXPECT_EQ (ring.ui<RingModUI>().scope.getBounds(), juce::Rectangle<int> (0, 0, 300, 200)) << "a small editor is all scope";
}

TEST (ModulationEditors, ADragOnAPadMovesBothLinkedParameters)
{
    struct Case
    {
        int type;
        std::function<XY_Graph&(juce::Component&)> pad;
        int xIndex, yIndex;
    };
    // The flanger appears twice because it has two pads, each tied to its own pair of parameters.
    const Case cases[] = {
        { 15, [] (juce::Component& c) -> XY_Graph& { return *dynamic_cast<ChorusUI&> (c).graph; }, ChorusProcessor::freqIndex, ChorusProcessor::depthIndex },
        { 8, [] (juce::Component& c) -> XY_Graph& { return dynamic_cast<FlangerUI&> (c).graph; }, FlangerProcessor::freqIndex, FlangerProcessor::depthIndex },
        { 8, [] (juce::Component& c) -> XY_Graph& { return dynamic_cast<FlangerUI&> (c).goniometer; }, FlangerProcessor::feedbackIndex, FlangerProcessor::spreadIndex },
        { 10, [] (juce::Component& c) -> XY_Graph& { return *dynamic_cast<Reverb_Editor&> (c).lfoGraph; }, ReverbProcessor::lfoFreqIndex, ReverbProcessor::lfoAmpIndex },
        { 35, [] (juce::Component& c) -> XY_Graph& { return dynamic_cast<RingModUI&> (c).scope; }, RingModProcessor::freqIndex, RingModProcessor::mixIndex },
        { 37, [] (juce::Component& c) -> XY_Graph& { return *dynamic_cast<TremoloUI&> (c).graph; }, TremoloProcessor::freqIndex, TremoloProcessor::depthIndex },
        { 38, [] (juce::Component& c) -> XY_Graph& { return *dynamic_cast<VibratoUI&> (c).graph; }, VibratoProcessor::freqIndex, VibratoProcessor::depthIndex },
    };
    for (const auto& k : cases)
    {
        Edited e (k.type);
        auto& pad = k.pad (*e.editor);
        auto* x = e.effect->getControlParameter (k.xIndex);
        auto* y = e.effect->getControlParameter (k.yIndex);
        const auto w = (float) pad.getWidth(), h = (float) pad.getHeight();
        // The second point is a distance from the first, and screen y grows downwards, so a
        // negative y raises the value. On the 230 x 185 goniometer the drag goes from (115, 92.5)
        // to (172.5, 37), which is 0.75 across and 0.8 up.
        control_testing::drag (pad, { w * 0.5f, h * 0.5f }, { w * 0.25f, -h * 0.3f });
        EXPECT_NEAR (x->getValue(), 0.75f, 0.06f) << k.type << " (a rate in measures snaps to its division)";
        EXPECT_NEAR (y->getValue(), 0.8f, 0.02f) << k.type;
    }
}

TEST (ModulationEditors, TheReverbsFilterSwitchGreysItsGraphs)
{
    Edited e (10);
    auto& ui = e.ui<Reverb_Editor>();
    auto& reverb = dynamic_cast<ReverbProcessor&> (*e.effect);
    EXPECT_TRUE (ui.filterGraph.isEnabled());
    // The change is made on the parameter, not the switch, so the editor has to notice it by
    // itself.
    reverb.filter.enabledParam.updateValue (0.0f, true, 0.0);
    // The wait ends as soon as the filter graph greys or the time runs out. The LFO graph gets no
    // wait of its own, so both must have changed by then.
    testing_helpers::runMessageLoopUntil ([&] { return ! ui.filterGraph.isEnabled(); }, 2000);
    EXPECT_FALSE (ui.filterGraph.isEnabled());
    EXPECT_FALSE (ui.lfoGraph->isEnabled());
    reverb.filter.enabledParam.updateValue (1.0f, true, 0.0);
    // Calling the handler directly needs no message loop: both graphs must be enabled again when
    // it returns.
    ui.filterSwitch.onClick();
    EXPECT_TRUE (ui.filterGraph.isEnabled());
    EXPECT_TRUE (ui.lfoGraph->isEnabled());
}

TEST (ModulationEditors, TheRingModulatorsSwitchesFollowTheStages)
{
    Edited e (35);
    auto& ui = e.ui<RingModUI>();
    auto& ring = dynamic_cast<RingModProcessor&> (*e.effect);
    EXPECT_FALSE (ui.chorusButton.getToggleState());
    EXPECT_FALSE (ui.sliders[RingModProcessor::chorusDepthIndex]->isEnabled());
    // Setting the toggle silently keeps the button from calling its listeners, so the handler runs
    // just once, through the direct call below.
    ui.chorusButton.setToggleState (true, juce::dontSendNotification);
    ui.buttonClicked (&ui.chorusButton);
    EXPECT_EQ (ring.chorus.enabledParam.getValue(), 1.0f);
    EXPECT_TRUE (ui.sliders[RingModProcessor::chorusDepthIndex]->isEnabled());

    // Now the other way round: the stage is switched on behind the editor's back, and refreshUI
    // has to bring the button into line.
    ring.flanger.enabledParam.updateValue (1.0f, true, 0.0);
    ui.refreshUI();
    EXPECT_TRUE (ui.flangerButton.getToggleState());
}
