/*
 * Checks how a ControlsContainer lays out one button per control name, what changes while a
 * control is shown and how clearing brings the buttons back. The chain is built before the
 * container that refers to it, so it is destroyed last. The container picks its own width: a new
 * size makes it refit to its grid or its control, so the tests set a size and then read back what
 * it became. A control that is being shown belongs to the container, which deletes it on clearing.
 */
#include "ui/frame/CollapsingRowUI.h"
#include "ui/frame/ControlsContainer.h"
#include "ui/style/SettingsWindow.h"
#include "FrameTestHelpers.h"

using namespace frame_testing;

namespace controls_container_test
{
class Container : public ::testing::Test
{
protected:
    static juce::StringArray firstNames (int n)
    {
        // removeRange cuts from index n to the end, so the first n names stay in order.
        juce::StringArray all { "Mixing", "Transport", "Tempo & Key", "Cues", "Loop Roll", "Effects Rack", "Automation", "ADSR" };
        all.removeRange (n, all.size());
        return all;
    }

    StyleSheet& sheet = StyleSheet::installIfMissing();
};

TEST_F (Container, TheGridFillsColumnsOfTwentyToTwentyFivePixelRows)
{
    struct Case
    {
        int names, height;
        std::vector<int> firstColumnY;
        // secondColumnFrom is the index of the first button in column two. With three names it
        // equals the count, so the check for that column is not reached.
        int rowHeight, secondColumnFrom, width;
    };
    // The numbers fit 24 px of the height being kept free and positions being cut to whole pixels:
    // at 166, seven rows share 142 px, 20.29 each, so the fifth button starts at 20 + 81 = 101.
    // The width is 70 px per column plus 40: eight names in columns of six need two columns, 180
    // px, and in columns of one they need eight, 600 px.
    const Case cases[] = {
        { 8, 150, { 20, 41, 62, 83, 104, 125 }, 21, 6, 180 },
        { 8, 166, { 20, 40, 60, 80, 101, 121, 141 }, 20, 7, 180 },
        { 3, 150, { 20, 45, 70 }, 25, 3, 110 },
        // Too low for one row: each column still holds one.
        { 8, 40, { 20 }, 16, 1, 600 },
    };

    for (const auto& c : cases)
    {
        NamedControlsChain chain (firstNames (c.names));
        ControlsContainer container (&chain);
        container.setSize (120, c.height);

        const auto& buttons = container.getControlButtons();
        ASSERT_EQ (buttons.size(), c.names);
        for (int i = 0; i < c.names; ++i)
        {
            const auto bounds = buttons[i]->getBounds();
            SCOPED_TRACE (juce::String (c.names) + " names at " + juce::String (c.height) + ", button " + juce::String (i));
            EXPECT_EQ (buttons[i]->getButtonText(), chain.names[i]);
            EXPECT_EQ (bounds.getWidth(), 70);
            EXPECT_EQ (bounds.getHeight(), c.rowHeight);
            EXPECT_TRUE (buttons[i]->isVisible());
            if (i < c.secondColumnFrom)
            {
                EXPECT_EQ (bounds.getX(), 20);
                EXPECT_EQ (bounds.getY(), c.firstColumnY[(size_t) i]);
            }
            else if (i == c.secondColumnFrom)
            {
                EXPECT_EQ (bounds.getX(), 90);
                EXPECT_EQ (bounds.getY(), 20);
            }
        }
        EXPECT_EQ (container.getWidth(), c.width);
        EXPECT_EQ (container.getClearButton().getBounds().getWidth(), 0);
    }
}

TEST_F (Container, ButtonsShowFromFiftyOnePixelsWideAndNoListKeepsTheWidth)
{
    NamedControlsChain chain (firstNames (3));
    ControlsContainer container (&chain);

    // Collapsed, the container is too narrow to refit and hides its buttons.
    container.setBounds (0, 0, 20, 150);
    EXPECT_EQ (container.getWidth(), 20);
    for (auto* b : container.getControlButtons())
        EXPECT_FALSE (b->isVisible());

    // At 51 px the container refits: one column of three buttons needs 20 + 70 + 20 = 110 px.
    // Without names there is no grid to fit, so the 230 px set below stay.
    container.setBounds (0, 0, 51, 150);
    EXPECT_EQ (container.getWidth(), 110);
    for (auto* b : container.getControlButtons())
        EXPECT_TRUE (b->isVisible());

    NamedControlsChain empty (juce::StringArray {});
    ControlsContainer noButtons (&empty);
    noButtons.setSize (230, 150);
    EXPECT_EQ (noButtons.getWidth(), 230);

    ControlsContainer noChain (nullptr);
    EXPECT_EQ (noChain.getBounds(), juce::Rectangle<int> (0, 0, 120, 150));
    EXPECT_EQ (noChain.getControlButtons().size(), 0);
    EXPECT_EQ (noChain.getName(), "Control");
    EXPECT_EQ (noChain.getComponentID(), "Controls");
}

TEST_F (Container, AShownControlSizesTheContainerAndClearingGoesBackToTheGrid)
{
    NamedControlsChain chain;
    chain.controlWidth = 300;
    ControlsContainer container (&chain);
    container.setSize (120, 150);

    container.buttonClicked (container.getControlButtons()[2]);
    auto* shown = container.getViewedControl();
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getParentComponent(), &container);
    // The control's 300 px plus 25 make 325. It starts at (20, 20) and leaves 10 px on the right
    // and 5 at the bottom, so it is 295 by 125; the clear button starts 17 px from the right edge.
    EXPECT_EQ (container.getWidth(), 325);
    EXPECT_EQ (shown->getBounds(), juce::Rectangle<int> (20, 20, 295, 125));
    EXPECT_EQ (container.getClearButton().getBounds(), juce::Rectangle<int> (308, 2, 15, 15));
    EXPECT_EQ (container.getName(), "Tempo & Key");
    EXPECT_EQ (container.getComponentID(), "Tempo & Key");
    EXPECT_EQ (container.getTooltip(), "tip of Tempo & Key");
    for (auto* b : container.getControlButtons())
        EXPECT_FALSE (b->isVisible());

    // The control shown already is kept, not deleted under the container.
    juce::Component::SafePointer<juce::Component> alive (shown);
    container.setControlToView (shown);
    EXPECT_EQ (alive.getComponent(), shown);
    EXPECT_EQ (container.getViewedControl(), shown);
    // Null is ignored, so passing it is no way to clear.
    container.setControlToView (nullptr);
    EXPECT_EQ (container.getViewedControl(), shown);

    container.buttonClicked (&container.getClearButton());
    EXPECT_EQ (alive.getComponent(), nullptr);
    EXPECT_EQ (container.getViewedControl(), nullptr);
    EXPECT_EQ (container.getName(), "Control");
    // Clearing resets the name and the tooltip but leaves the component ID of the last control.
    EXPECT_EQ (container.getComponentID(), "Tempo & Key");
    EXPECT_EQ (container.getTooltip(), "Dynamic Control\n select a control to view");
    EXPECT_EQ (container.getClearButton().getWidth(), 0);
    EXPECT_TRUE (container.getControlButtons()[0]->isVisible());
}

TEST_F (Container, ClearUiAtFortyPixelsHighStillLaysOut)
{
    NamedControlsChain chain;
    ControlsContainer container (&chain);
    container.setControlToView (chain.createCustomControl (0));
    container.setSize (container.getWidth(), 40);
    container.clearUI();
    EXPECT_EQ (container.getName(), "Control");
    EXPECT_EQ (container.getComponentID(), "Mixing");
    // At 40 px a column holds one button, so the eighth starts seven columns in, at 20 + 490 =
    // 510.
    EXPECT_EQ (container.getControlButtons()[7]->getX(), 20 + 70 * 7);
}

TEST_F (Container, DeleteClearsAControlThenActsByWhereTheContainerIs)
{
    using juce::KeyPress;
    NamedControlsChain chain;

    {
        CollapsingRowUI row;
        auto* container = new ControlsContainer (&chain);
        row.addAndMakeVisible (container);
        container->setControlToView (chain.createCustomControl (1));

        EXPECT_FALSE (container->keyPressed (KeyPress (KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0), container));
        EXPECT_NE (container->getViewedControl(), nullptr);
        EXPECT_TRUE (container->keyPressed (KeyPress (KeyPress::deleteKey), container));
        EXPECT_EQ (container->getViewedControl(), nullptr);
        // With no control shown, a container inside a row takes the key and stays where it is.
        EXPECT_TRUE (container->keyPressed (KeyPress (KeyPress::backspaceKey), container));
        EXPECT_EQ (row.getNumChildComponents(), 2);   // the add button and the container
        EXPECT_FALSE (container->keyPressed (KeyPress ('x'), container));
        delete container;
    }

    // A floating container deletes itself and closes its window, which deletes nothing twice.
    const int windowsBefore = activeSettingsWindows.size();
    auto* container = new ControlsContainer (&chain);
    auto* window = CollapsingRowUI::openControlWindow (container, { 100, 100 });
    ASSERT_EQ (window->content.get(), container);
    // The deletion is watched through a safe pointer, since container itself may not be used once
    // the key has been handled.
    juce::Component::SafePointer<juce::Component> alive (container);

    EXPECT_TRUE (container->keyPressed (KeyPress (KeyPress::deleteKey), container));
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil (
        [&] { return alive.getComponent() == nullptr && activeSettingsWindows.size() == windowsBefore; }));
}
}   // namespace controls_container_test
