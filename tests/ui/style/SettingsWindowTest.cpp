/*
 * Follows a settings window from its place inside an editor, out to the desktop, to its deletion.
 * It floats after a press in its title strip, after the focus is lost or through placeOnDesktop(),
 * and from then on activeSettingsWindows lists it. Closing the window, hiding its page or
 * destroying the product deletes it together with the page it owns. The tests therefore hold
 * windows and pages through SafePointers, which turn null, and run the message loop where the
 * deletion comes later.
 */
#include "framework/InternalPlugin.h"
#include "ui/style/SettingsWindow.h"
#include "ui/style/StyleSheet.h"
#include "ControlTestHelpers.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

namespace settings_window_test
{
/** An editor-like parent that holds a window of a 400 x 300 page at zoom 1.25. */
struct EditorWithWindow : ::testing::Test
{
    void SetUp() override
    {
        StyleSheet::installIfMissing();
        editor.setBounds (0, 0, 900, 700);
        page = new juce::Component ("page");
        page->setSize (400, 300);
        window = new SettingsWindow ("Parameter", page, 1.25f);
        editor.addAndMakeVisible (*window);
    }
    // Deleting null does nothing, so this also suits tests in which the window is already gone.
    void TearDown() override { delete window.getComponent(); }

    juce::Component editor;
    juce::Component::SafePointer<juce::Component> page;
    juce::Component::SafePointer<SettingsWindow> window;
};

TEST_F (EditorWithWindow, ZoomedPageInAFrameWithTitleStripAndButtons)
{
    // The pixel numbers below hold for an unscaled desktop.
    ASSERT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);
    EXPECT_EQ (window->getName(), "Settings Window");
    // The zoomed page plus the frame: 400 x 1.25 + 8 = 508 wide and 300 x 1.25 + 32 = 407 high.
    EXPECT_EQ (window->getWidth(), 508);
    EXPECT_EQ (window->getHeight(), 407);
    // This is the position before the transform. JUCE scales it along with the page, which
    // therefore appears at about (3.75, 27.5) in the window.
    EXPECT_EQ (page->getPosition(), juce::Point<int> (3, 22));
    EXPECT_EQ (page->getTransform(), juce::AffineTransform::scale (1.25f));
    EXPECT_EQ (window->closeButton.getButtonText(), "X");
    EXPECT_EQ (window->closeButton.getBounds(), juce::Rectangle<int> (486, 2, 20, 20));
    // The close button starts 22 pixels from the right edge and the desktop button another 22
    // further left.
    EXPECT_EQ (window->getWidth() - window->desktopButton.getX(), 44);
    EXPECT_TRUE (window->desktopButton.isVisible());
    EXPECT_FALSE (activeSettingsWindows.contains (window.getComponent()));

    // A page that grows re-centres the window in the editor; the frame keeps its margins.
    page->setSize (200, 100);
    EXPECT_EQ (window->getWidth(), 258);
    EXPECT_EQ (window->getHeight(), 32 + 125);
    EXPECT_EQ (window->getX(), (900 - 258) / 2);

    // Both sampled pixels are in the middle column: y 4 lies in the title strip, y 60 well below
    // it.
    const auto snapshot = window->createComponentSnapshot (window->getLocalBounds());
    EXPECT_NE (snapshot.getPixelAt (window->getWidth() / 2, 4), snapshot.getPixelAt (window->getWidth() / 2, 60)) << "title strip";
}

TEST_F (EditorWithWindow, APressInTheTitleStripPopsItOutAndTheDragMovesIt)
{
    using control_testing::mouseEvent;
    // Below the strip, or on the page, nothing happens.
    window->mouseDown (mouseEvent (*window, { 100, 40 }, { 100, 40 }));
    // A drag is judged by where it was pressed, so one that began below the strip must neither
    // detach nor move the window.
    window->mouseDrag (mouseEvent (*window, { 150, 60 }, { 100, 40 }, juce::ModifierKeys::leftButtonModifier, true));
    EXPECT_FALSE (window->isOnDesktop());
    EXPECT_EQ (window->getParentComponent(), &editor);

    // Taken while the window is still docked, because popping out must not make it jump on the
    // screen.
    const auto before = window->getScreenPosition();
    window->mouseDown (mouseEvent (*window, { 100, 10 }, { 100, 10 }));
    ASSERT_TRUE (window->isOnDesktop());
    EXPECT_EQ (window->getScreenPosition(), before);
    EXPECT_TRUE (activeSettingsWindows.contains (window.getComponent()));
    EXPECT_FALSE (window->desktopButton.isVisible());
    EXPECT_TRUE (window->closeButton.isVisible());

    window->mouseDrag (mouseEvent (*window, { 130, 30 }, { 100, 10 }, juce::ModifierKeys::leftButtonModifier, true));
    // The window follows the pointer's distance from the press: (130 - 100, 30 - 10) = (30, 20).
    EXPECT_EQ (window->getScreenPosition(), before + juce::Point<int> (30, 20));

    delete window.getComponent();
    EXPECT_TRUE (activeSettingsWindows.isEmpty());
}

TEST_F (EditorWithWindow, HidingThePageOrClosingDeletesWindowAndPage)
{
    page->setVisible (false);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return window == nullptr; }));
    EXPECT_EQ (page, nullptr);

    auto* second = new juce::Component();
    second->setSize (50, 50);
    // The pointer may be reused only now that the first window is gone, since TearDown() deletes
    // just the window it holds at the end.
    window = new SettingsWindow ("Mods", second, 1.0f);
    editor.addAndMakeVisible (*window);
    juce::Component::SafePointer<juce::Component> secondPage (second);
    // triggerClick() posts the click instead of running it at once, so the loop below has to
    // deliver it.
    window->closeButton.triggerClick();
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return window == nullptr; }));
    EXPECT_EQ (secondPage, nullptr);
}

TEST_F (EditorWithWindow, LosingTheFocusPopsItOutOnce)
{
    // Nothing in this process holds the keyboard focus: the plug-in counts as unfocused.
    ASSERT_FALSE (SettingsWindow::pluginHasFocus());
    // No mouse or button is involved: running the message loop is enough for the window to notice
    // the missing focus.
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return window->isOnDesktop(); }, 1000));
    EXPECT_TRUE (activeSettingsWindows.contains (window.getComponent()));

    // It is never put back, and the watch has stopped.
    testing_helpers::runMessageLoopFor (250);
    EXPECT_TRUE (window->isOnDesktop());
}

TEST (SettingsWindow, TheProductTakesItsFloatingWindowsWithIt)
{
    std::unique_ptr<juce::AudioProcessor> product (createPluginFilter());
    // Lets loading finish, so that the reset below destroys a product that is no longer busy with
    // it.
    testing_helpers::runMessageLoopUntil ([&] { return ! dynamic_cast<InternalPlugin&> (*product).isLoading(); });

    auto* page = new juce::Component();
    page->setSize (100, 80);
    juce::Component::SafePointer<juce::Component> pageAlive (page);
    juce::Component::SafePointer<SettingsWindow> floating (new SettingsWindow ("Mods", page, 1.0f));
    floating->placeOnDesktop();
    ASSERT_TRUE (activeSettingsWindows.contains (floating.getComponent()));

    // A window still in an editor belongs to that editor, not to the list.
    juce::Component editor;
    auto* docked = new SettingsWindow ("Control", new juce::Component(), 1.0f);
    editor.addAndMakeVisible (docked);
    juce::Component::SafePointer<SettingsWindow> dockedAlive (docked);

    // No message loop runs between this and the checks, so the floating window and its page must
    // be deleted within the product's destruction.
    product.reset();
    EXPECT_EQ (floating, nullptr);
    EXPECT_EQ (pageAlive, nullptr);
    EXPECT_TRUE (activeSettingsWindows.isEmpty());
    EXPECT_NE (dockedAlive, nullptr);
    // A JUCE component does not delete its children, so the docked window has to be deleted here.
    delete docked;
}
}   // namespace settings_window_test
