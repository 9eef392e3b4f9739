/*
 * Checks who deletes what when a Screen, the desktop overlay around a panel, closes. The test
 * Panel and the close callback write to one log, so its first entry tells whether the callback ran
 * before the deletion. Screens can delete themselves, so the tests hold them in SafePointers,
 * which turn null at that moment. The last test goes through showPanel, which puts a
 * SettingsWindow between the screen and the panel.
 */
#include "ui/frame/Screen.h"
#include "ui/style/SettingsWindow.h"
#include "../style/ControlTestHelpers.h"
#include <gtest/gtest.h>

using control_testing::mouseEvent;

namespace screen_test
{
/** A panel that counts its deletions and logs the order of events. */
struct Panel : juce::Component
{
    // The counter and log are references and must outlive the panel, because its destructor writes
    // to both.
    Panel (int& deletionCount, juce::StringArray& events) : deletions (deletionCount), log (events) { setSize (200, 100); }
    ~Panel() override
    {
        ++deletions;
        log.add ("deleted");
    }
    int& deletions;
    juce::StringArray& log;
};

TEST (Screen, EveryClosePathDeletesThePanelOnceOrNotAtAllAndRunsOnCloseOnceFirst)
{
    struct Case
    {
        const char* path;
        bool panelSurvives;
        const char* firstEvent;
        std::function<void (Screen&, Panel*&)> close;
    };
    // Clicking beside the panel or hiding it must run the callback while the panel still exists.
    // When the panel is deleted directly, its destructor logs first, and only then does the base
    // class leave the screen and set off the close. Taking the panel out hands it back alive.
    const Case cases[] = {
        { "click beside the panel", false, "close with panel", [] (Screen& s, Panel*&) { s.mouseDown (mouseEvent (s, { 1, 1 }, { 1, 1 })); } },
        { "panel hidden", false, "close with panel", [] (Screen&, Panel*& p) { p->setVisible (false); } },
        { "panel deleted by its own code", false, "deleted", [] (Screen&, Panel*& p) { delete p; } },
        { "panel taken out", true, "close without panel", [] (Screen& s, Panel*& p) { s.removeChildComponent (p); } },
    };

    for (const auto& c : cases)
    {
        int deletions = 0;
        juce::StringArray log;
        auto* panel = new Panel (deletions, log);
        int closes = 0;
        auto* screen = new Screen (panel, [&] (juce::Component* content) {
            ++closes;
            log.add (content != nullptr ? "close with panel" : "close without panel");
        });
        juce::Component::SafePointer<Screen> alive (screen);
        ASSERT_TRUE (screen->isOnDesktop()) << c.path;
        EXPECT_EQ (panel->getParentComponent(), screen) << c.path;
        EXPECT_EQ (panel->getBounds().getCentre(), screen->getLocalBounds().getCentre()) << c.path;

        c.close (*screen, panel);

        EXPECT_EQ (alive.getComponent(), nullptr) << c.path;
        EXPECT_EQ (closes, 1) << c.path;
        // A surviving panel gives 1 - 1 = 0 deletions, any other path exactly 1.
        EXPECT_EQ (deletions, 1 - (int) c.panelSurvives) << c.path;
        ASSERT_FALSE (log.isEmpty()) << c.path;
        EXPECT_EQ (log[0], c.firstEvent) << c.path;
        // A panel taken out no longer belongs to the screen, so the test has to free it.
        if (c.panelSurvives)
            delete panel;
    }
}

TEST (Screen, AClickInsideThePanelKeepsItOpenAndANullPanelIsInert)
{
    int deletions = 0;
    juce::StringArray log;
    auto* panel = new Panel (deletions, log);
    juce::Component::SafePointer<Screen> screen (new Screen (panel));
    // The event originates in the panel but is handed to the screen, which must recognise that the
    // click was not beside it.
    screen->mouseDown (mouseEvent (*panel, { 5, 5 }, { 5, 5 }));
    EXPECT_NE (screen.getComponent(), nullptr);
    EXPECT_EQ (deletions, 0);
    // Deleting the screen from outside also deletes its panel, exactly once.
    delete screen.getComponent();
    EXPECT_EQ (deletions, 1);

    auto* inert = new Screen (nullptr);
    EXPECT_FALSE (inert->isOnDesktop());
    EXPECT_FALSE (inert->isVisible());
    delete inert;

    // A panel that arrives without a size is given 300 by 450.
    auto* empty = new juce::Component();
    juce::Component::SafePointer<Screen> sized (new Screen (empty));
    EXPECT_EQ (empty->getWidth(), 300);
    EXPECT_EQ (empty->getHeight(), 450);
    delete sized.getComponent();
}

TEST (Screen, PanelsOpenInATitledZoomedWindowCentredOnTheOverlay)
{
    int deletions = 0;
    juce::StringArray log;
    auto* panel = new Panel (deletions, log);
    Screen::showPanel (panel, "Save Preset");

    auto* window = dynamic_cast<SettingsWindow*> (panel->getParentComponent());
    ASSERT_NE (window, nullptr);
    auto* screen = dynamic_cast<Screen*> (window->getParentComponent());
    ASSERT_NE (screen, nullptr);
    EXPECT_EQ (window->title, "Save Preset");
    // The zoom multiplies with the desktop scale: a scale of 2 would give 2.5.
    EXPECT_FLOAT_EQ (window->zoom, 1.25f * juce::Desktop::getInstance().getGlobalScaleFactor());
    // Halving odd sizes in whole pixels can shift the centre, hence the tolerance of 1.
    EXPECT_NEAR (window->getBounds().getCentreX(), screen->getWidth() / 2, 1);
    EXPECT_NEAR (window->getBounds().getCentreY(), screen->getHeight() / 2, 1);

    window->closeButton.onClick();   // the window deletes itself, and with it the panel, once
    EXPECT_EQ (deletions, 1);
}
}   // namespace screen_test
