#include "framework/AudioNode.h"
#include "platform/WindowMapWatcher.h"
#include "ui/frame/CPU_Monitor.h"
#include "ui/frame/MetronomeDisplay.h"
#include "ui/style/AudioLevelIndicator.h"
#include "ui/style/DisplayTimer.h"
#include "ui/style/ShowingWatcher.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/SyncRepaintComponent.h"
#include "ui/style/SyncRepaintProxy.h"
#include "DisplayPointer.h"
#include "HandWindow.h"
#include "TestHelpers.h"
#include <gtest/gtest.h>

namespace sync_repaint_test
{
/** A SyncRepaintComponent or a proxy around a plain component, seen the same way: how many of
    a run of display refreshes repainted. */
struct Repainter
{
    virtual ~Repainter() = default;
    virtual juce::Component& component() = 0;
    virtual void setLimit (float perSecond) = 0;
    /** Sends one refresh; true when it repainted. */
    virtual bool refresh (double now) = 0;
    /** The time of the last display-driven repaint; 0 before the first. */
    virtual double& lastRepaint() = 0;
};

struct OwnRepaint : Repainter
{
    SyncRepaintComponent c;
    juce::Component& component() override { return c; }
    void setLimit (float perSecond) override { c.maxRepaintsPerSecond = perSecond; }
    bool refresh (double now) override
    {
        c.frameDue = false;
        c.onDisplayRefresh (now);
        return c.frameDue;
    }
    double& lastRepaint() override { return c.lastRepaintTime; }
};

struct ProxyRepaint : Repainter
{
    juce::Component c;
    SyncRepaintProxy proxy { &c };
    juce::Component& component() override { return c; }
    void setLimit (float perSecond) override { proxy.maxRepaintsPerSecond = perSecond; }
    bool refresh (double now) override
    {
        const auto before = proxy.lastRepaintTime;
        proxy.onDisplayRefresh (now);
        return proxy.lastRepaintTime != before;
    }
    double& lastRepaint() override { return proxy.lastRepaintTime; }
};

std::unique_ptr<Repainter> makeRepainter (bool proxy)
{
    if (proxy)
        return std::make_unique<ProxyRepaint>();
    return std::make_unique<OwnRepaint>();
}

class SyncRepaint : public ::testing::TestWithParam<bool>
{
protected:
    StyleSheet& sheet = StyleSheet::installIfMissing();
    juce::SharedResourcePointer<MySharedData> shared;
    juce::Component window;
};

TEST_P (SyncRepaint, RepaintsAtMostAtTheLimitInStepWithTheDisplay)
{
    struct Case
    {
        float limit;
        double displayHz;
        int repaintEvery;   // refreshes
    };
    const Case cases[] = {
        { 40.0f, 60.0, 2 },   // 16.7 ms is too soon, 33.3 ms passes
        { 30.0f, 60.0, 2 },   // one per 33.3 ms
        { 40.0f, 100.0, 3 },
        { 30.0f, 100.0, 4 },
        { 60.0f, 60.0, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.limit) + " at " + std::to_string (c.displayHz) + " Hz");
        auto repainter = makeRepainter (GetParam());
        window.addAndMakeVisible (repainter->component());
        repainter->setLimit (c.limit);
        for (int tick = 0; tick < 120; ++tick)
            EXPECT_EQ (repainter->refresh (1000.0 + tick / c.displayHz), tick % c.repaintEvery == 0) << tick;
    }
}

TEST_P (SyncRepaint, ADisabledAncestorOrTheGraphSwitchStopsRepaints)
{
    auto repainter = makeRepainter (GetParam());
    window.addAndMakeVisible (repainter->component());

    struct Case
    {
        bool windowEnabled, noGraphPainting, repaints;
    };
    const Case cases[] = { { false, false, false }, { true, true, false }, { true, false, true } };
    double now = 1000.0;
    for (const auto& c : cases)
    {
        window.setEnabled (c.windowEnabled);
        shared->noGraphPainting = c.noGraphPainting;
        now += 1.0;
        EXPECT_EQ (repainter->refresh (now), c.repaints) << c.windowEnabled << c.noGraphPainting;
    }
}

TEST_P (SyncRepaint, TheDisplayDrivesRepaintsOnceOnScreen)
{
    auto repainter = makeRepainter (GetParam());
    auto& target = repainter->component();
    target.setBounds (0, 0, 100, 60);
    target.setVisible (true);
    target.addToDesktop (0);

    // The first refresh always passes, so once any has arrived the time is no longer 0.
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return repainter->lastRepaint() > 0.0; }, 3000));
    target.removeFromDesktop();
}

// A view must come back with its window however the window went. On Linux juce hears of a
// restore from the minimised state only when the window also moves or resizes, so a restore
// may come with no message at all.
TEST_P (SyncRepaint, RepaintsAgainOnceItsWindowComesBack)
{
    auto repainter = makeRepainter (GetParam());
    repainter->setLimit (1.0e4f);   // every refresh is due
    auto& view = repainter->component();
    HandWindow hand;
    hand.show (view);
    ASSERT_NE (hand.peer, nullptr);

    const auto repaintsNow = [&] {
        repainter->lastRepaint() = 0.0;
        hand.peer->refreshDisplay();
        return repainter->lastRepaint() > 0.0;
    };
    const auto minimise = [&] (bool m) {
        hand.peer->minimised = m;
        hand.peer->handleMovedOrResized();
        WindowMapWatcher::pollNow();
    };

    struct Case
    {
        const char* how;
        std::function<void()> leave, comeBack;
        bool repaintsWhileAway;
    };
    const Case cases[] = {
        { "minimised, restored unannounced", [&] { minimise (true); }, [&] { hand.peer->minimised = false; WindowMapWatcher::pollNow(); }, false },
        { "minimised and restored", [&] { minimise (true); }, [&] { minimise (false); }, false },
        { "window hidden and shown", [&] { hand.setVisible (false); }, [&] { hand.setVisible (true); }, false },
        { "view hidden and shown", [&] { view.setVisible (false); }, [&] { view.setVisible (true); }, false },
        { "window taken off the desktop and put back", [&] { hand.removeFromDesktop(); }, [&] { hand.addToDesktop (0); }, false },
    };
    ASSERT_TRUE (repaintsNow());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        c.leave();
        if (hand.peer != nullptr)   // without a window no refresh arrives at all
        {
            EXPECT_EQ (repaintsNow(), c.repaintsWhileAway);
        }
        c.comeBack();
        ASSERT_NE (hand.peer, nullptr);
        EXPECT_TRUE (repaintsNow());
    }
}

/** A view that says, when asked, whether its drawing changed. */
struct StillView : SyncRepaintComponent
{
    bool frameChanged() override
    {
        ++asked;
        return changes;
    }
    bool changes = true;
    int asked = 0;
};

/** Lays a view at (10, 10) in a 200 x 100 window, as the tests below show their views. */
void placeInWindow (juce::Component& window, juce::Component& view, int viewHeight = 50)
{
    window.setBounds (0, 0, 200, 100);
    window.addAndMakeVisible (view);
    view.setBounds (10, 10, 50, viewHeight);
}

/** The same on the desktop, shown, with the window system's answer for it read. */
void showInWindow (juce::Component& window, juce::Component& view, int viewHeight = 50)
{
    placeInWindow (window, view, viewHeight);
    window.addToDesktop (0);
    window.setVisible (true);
    WindowMapWatcher::pollNow();
}

TEST (SyncRepaintFrames, RepaintsOnlyWhenTheDrawingChangedOrTheViewMovedOnScreen)
{
    StyleSheet::installIfMissing();
    juce::Component window;
    StillView view;
    placeInWindow (window, view);

    struct Case
    {
        bool changes;
        int windowX;
        bool repaints;
    };
    // The palette follows the place on screen, so a move alone repaints.
    const Case cases[] = { { true, 0, true }, { false, 0, false }, { false, 0, false }, { false, 40, true },
                           { false, 40, false }, { true, 40, true }, { true, 40, true } };
    double now = 1000.0;
    int step = 0;
    for (const auto& c : cases)
    {
        view.changes = c.changes;
        window.setTopLeftPosition (c.windowX, 0);
        view.frameDue = false;
        const int askedBefore = view.asked;
        now += 1.0;
        view.onDisplayRefresh (now);
        EXPECT_EQ (view.frameDue, c.repaints) << "step " << step;
        EXPECT_EQ (view.asked, askedBefore + 1) << "step " << step;
        ++step;
    }

    // Within the rate limit nothing is asked at all.
    const int askedBefore = view.asked;
    view.onDisplayRefresh (now + 0.001);
    EXPECT_EQ (view.asked, askedBefore);
}

/** A proxy whose target's drawing changes when the test says. */
struct StillProxy : SyncRepaintProxy
{
    explicit StillProxy (juce::Component& c) : SyncRepaintProxy (&c) {}
    bool frameChanged() override { return changes; }
    bool changes = true;
};

// A component repainted through a proxy, a knob say, costs nothing while its drawing stands.
TEST (SyncRepaintFrames, AProxyRepaintsItsTargetOnlyWhenTheDrawingChanged)
{
    StyleSheet::installIfMissing();
    juce::Component window, target;
    placeInWindow (window, target);
    StillProxy proxy (target);
    auto& recorder = testing_helpers::RepaintRecorder::on (target);

    double now = 1000.0;
    for (const bool changes : { true, false, false, true, false })
    {
        proxy.changes = changes;
        recorder.marked.clear();
        now += 1.0;
        proxy.onDisplayRefresh (now);
        EXPECT_EQ (! recorder.marked.isEmpty(), changes);
    }
}

TEST (SyncRepaintFrames, TheDisplayAsksNothingOfAViewThatIsNotShowing)
{
    StyleSheet::installIfMissing();
    juce::Component window;
    StillView view;
    view.changes = false;
    window.setBounds (0, 0, 200, 100);
    window.addAndMakeVisible (view);
    view.setBounds (10, 10, 50, 50);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    EXPECT_TRUE (view.isShownOnScreen());
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return view.asked > 0; }, 3000));

    // Hiding the window, not the view, must stop the questions: the view hears of it through
    // its ancestors.
    window.setVisible (false);
    EXPECT_FALSE (view.isShownOnScreen());
    const int asked = view.asked;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (view.asked, asked);

    window.setVisible (true);
    EXPECT_TRUE (view.isShownOnScreen());
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return view.asked > asked; }, 3000));
    window.removeFromDesktop();
    EXPECT_FALSE (view.isShownOnScreen());
}

/** A view that counts what the display asks of it and how often it is painted. */
struct CountingView : SyncRepaintComponent
{
    bool frameChanged() override
    {
        ++asked;
        return true;
    }
    void paint (juce::Graphics& g) override
    {
        ++painted;
        g.fillAll (juce::Colours::red);
    }
    int asked = 0, painted = 0;
};

// The display calls every view of its window at each refresh, seen or not: a view that cannot be
// seen lets its refresh go at the windows' next poll, and takes it again once it may show, at the
// poll after its window comes back, or at once when it is itself shown again.
TEST (SyncRepaintFrames, AViewThatCannotBeSeenLetsTheDisplayRefreshGo)
{
    StyleSheet::installIfMissing();
    HandWindow hand;
    CountingView view;
    hand.show (view);
    ASSERT_NE (hand.peer, nullptr);
    // The window's other listeners (the parameters' hub takes a refresh that comes) settle at a poll.
    WindowMapWatcher::pollNow();
    const int listening = hand.peer->refreshListeners();
    const auto refresh = [&] {
        juce::Thread::sleep (30);   // past the view's rate limit
        hand.peer->refreshDisplay();
    };
    refresh();
    ASSERT_TRUE (view.isShownOnScreen());
    ASSERT_GT (view.asked, 0);

    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool listens, asked;
    };
    const Step steps[] = {
        { "the window minimised, before the poll", [&] { hand.peer->minimised = true; WindowMapWatcher::askAgain (hand.peer); }, true, false },
        { "at the poll", [] { WindowMapWatcher::pollNow(); }, false, false },
        { "the window back, before the poll", [&] { hand.peer->minimised = false; }, false, false },
        { "at the poll", [] { WindowMapWatcher::pollNow(); }, true, true },
        { "the view hidden, at the poll", [&] { view.setVisible (false); hand.peer->refreshDisplay(); WindowMapWatcher::pollNow(); }, false, false },
        { "the view shown again", [&] { view.setVisible (true); }, true, true },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        const int asked = view.asked;
        refresh();
        refresh();
        EXPECT_EQ (hand.peer->refreshListeners(), step.listens ? listening : listening - 1);
        EXPECT_EQ (view.asked > asked, step.asked);
    }
    hand.removeFromDesktop();
}

// A window nobody can see draws nothing and measures nothing, however it went out of sight:
// where no window manager runs, juce hears of none of these.
TEST (SyncRepaintFrames, AWindowNobodyCanSeeDrawsAndMeasuresNothing)
{
    StyleSheet::installIfMissing();
    struct Case
    {
        const char* how;
        bool insideHostFrame;   // a host hides a plug-in's editor by unmapping its own frame
    };
    for (const auto& c : { Case { "its window unmapped", false }, Case { "its host's frame unmapped", true } })
    {
        SCOPED_TRACE (c.how);
        juce::Component hostFrame, window;
        hostFrame.setBounds (0, 0, 300, 200);
        window.setBounds (0, 0, 300, 200);
        if (c.insideHostFrame)
        {
            hostFrame.addToDesktop (0);
            hostFrame.setVisible (true);
        }
        CountingView view;
        AudioNode strip { "out" };
        AudioLevelIndicator meter (&strip, "");
        window.addAndMakeVisible (view);
        window.addAndMakeVisible (meter);
        view.setBounds (10, 10, 50, 50);
        meter.setBounds (100, 10, 20, 100);
        window.addToDesktop (0, c.insideHostFrame ? hostFrame.getPeer()->getNativeHandle() : nullptr);
        window.setVisible (true);
        auto& hidden = c.insideHostFrame ? hostFrame : window;

        const auto feedMeter = [&] {
            std::vector<float> block (512, 0.5f);
            strip.rmsLeft.push (block.data(), (int) block.size());
        };
        feedMeter();
        // The meter's caption shows the strip's new value for a second, then its name again: a
        // change its own timer makes, which would otherwise repaint the window after it went.
        const auto captionAtRest = [&] { return meter.slider == nullptr || ! meter.slider->label.isTimerRunning(); };
        ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return view.painted > 0 && strip.rmsLeft.getNumPending() == 0 && captionAtRest(); }, 3000));

        testing_helpers::mapWindowOnDisplay (hidden, false);
        WindowMapWatcher::pollNow();
        EXPECT_FALSE (view.isShownOnScreen());
        EXPECT_FALSE (meter.isShownOnScreen());
        // A paint asked for before the window went may still be on its way, later on a busy
        // machine or under a sanitizer: what counts is what comes once those have landed.
        for (int quiet = 0, waited = 0, seen = view.painted; quiet < 2 && waited < 10; ++waited)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
            quiet = view.painted == seen ? quiet + 1 : 0;
            seen = view.painted;
        }
        const int asked = view.asked, painted = view.painted;
        feedMeter();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        EXPECT_EQ (view.asked, asked);
        EXPECT_EQ (view.painted, painted);
        EXPECT_EQ (strip.rmsLeft.getNumPending(), 512) << "the meter read levels nobody sees";

        testing_helpers::mapWindowOnDisplay (hidden, true);
        EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return view.painted > painted && strip.rmsLeft.getNumPending() == 0; }, 3000));
        window.removeFromDesktop();
        hostFrame.removeFromDesktop();
    }
}

// juce refreshes a window's display at full rate whether it can be seen or not, and each refresh
// wakes two threads: while no window of the process can be seen the refresh slows, and it is back
// at full rate once one can be seen again. Full rate is the rate the display names, or that of
// the common display where it names none (as this test's virtual display does), not juce's 100.
TEST (SyncRepaintFrames, TheDisplayRefreshSlowsWhileNoWindowCanBeSeen)
{
    struct Counter : juce::ComponentPeer::VBlankListener
    {
        void onVBlank() override { ++refreshes; }
        int refreshes = 0;
    };
    // At most this many refreshes in half a second at the slow rate, with some slack; a display
    // of 60 Hz or more gives at least 30 at full rate.
    const int slowMost = (int) (0.5 * DisplayRefreshThrottle::unseenRefreshHz) + 3;
    for (const bool insideHostFrame : { false, true })
    {
        SCOPED_TRACE (insideHostFrame ? "its host's frame unmapped" : "its window unmapped");
        juce::Component hostFrame, window;
        hostFrame.setBounds (0, 0, 300, 200);
        window.setBounds (0, 0, 300, 200);
        if (insideHostFrame)
        {
            hostFrame.addToDesktop (0);
            hostFrame.setVisible (true);
        }
        window.addToDesktop (0, insideHostFrame ? hostFrame.getPeer()->getNativeHandle() : nullptr);
        window.setVisible (true);
        auto& hidden = insideHostFrame ? hostFrame : window;
        Counter counter;
        window.getPeer()->addVBlankListener (&counter);
        // juce hears of the new rate through an X11 event, which may wait in Xlib's queue: the
        // polls tell a window again until its rate is the one asked for.
        const auto rateBecomes = [&] (const std::function<bool (int)>& wanted) {
            for (int attempt = 0; attempt < 6; ++attempt)
            {
                counter.refreshes = 0;
                juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
                if (wanted (counter.refreshes))
                    return true;
            }
            ADD_FAILURE() << counter.refreshes << " refreshes in 500 ms";
            return false;
        };
        // The window's display names its rate in juce's list while the window is seen, and the
        // window refreshes at it.
        const auto fast = [&] (int refreshes) {
            const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds());
            const double rate = display != nullptr ? display->verticalFrequencyHz.value_or (0.0) : 0.0;
            EXPECT_GT (rate, 0.0);
            return refreshes > slowMost + 3 && refreshes <= (int) (0.55 * rate) + 4;
        };
        const auto slow = [slowMost] (int refreshes) { return refreshes <= slowMost; };

        WindowMapWatcher::isOnScreen (window.getPeer());   // as the views in it ask
        WindowMapWatcher::pollNow();
        EXPECT_TRUE (rateBecomes (fast)) << "seen";
        testing_helpers::mapWindowOnDisplay (hidden, false);
        WindowMapWatcher::pollNow();
        EXPECT_TRUE (rateBecomes (slow)) << "unseen";
        testing_helpers::mapWindowOnDisplay (hidden, true);
        WindowMapWatcher::pollNow();
        EXPECT_TRUE (rateBecomes (fast)) << "seen again";

        window.getPeer()->removeVBlankListener (&counter);
        window.removeFromDesktop();
        hostFrame.removeFromDesktop();
    }
}

/** A view repainted by its own timer's ticks, which the test calls. */
struct TickedView : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        ++painted;
        g.fillAll (juce::Colours::blue);
    }
    int painted = 0;
    ShowingWatcher showing { *this };
};

// A timer's repaint is skipped while its window cannot be seen, and a change made then is drawn
// by the first tick that finds it seen again, though that tick brings no change of its own: a
// window that comes back between two polls of the window system gets juce's paint on its return
// before the poll lets the view's ticks repaint again.
TEST (SyncRepaintFrames, ATimerRepaintSkippedOutOfSightIsMadeUpOnceSeen)
{
    StyleSheet::installIfMissing();
    juce::Component window;
    TickedView view;
    showInWindow (window, view);
    const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (150); };
    settle();

    struct Step
    {
        const char* what;
        bool mapped, changed, paints;
    };
    const Step steps[] = {
        { "seen, changed", true, true, true },
        { "seen, unchanged", true, false, false },
        { "unseen, changed", false, true, false },
        { "unseen, unchanged", false, false, false },
        { "seen again: the change made unseen", true, false, true },
        { "nothing left over", true, false, false },
    };
    bool mapped = true;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        if (step.mapped != mapped)
        {
            testing_helpers::mapWindowOnDisplay (window, step.mapped);
            mapped = step.mapped;
            settle();
        }
        WindowMapWatcher::pollNow();
        settle();
        const int before = view.painted;
        view.showing.repaintIfShowing (step.changed);
        settle();
        EXPECT_EQ (view.painted > before, step.paints);
    }
    window.removeFromDesktop();
}

// Views whose timers do nothing but decide repaints stop them while their window cannot be
// seen, so nothing wakes for them, and run them again at their own intervals once it can.
TEST (SyncRepaintFrames, TimersThatOnlyRepaintRestWhileTheirWindowCannotBeSeen)
{
    StyleSheet::installIfMissing();
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<juce::Component>()> make;
        int intervalMs;
    };
    const Case cases[] = {
        { "CPU meter", [] { return std::make_unique<CPU_Monitor> (nullptr); }, 100 },
        { "metronome cells", [] {
             auto d = std::make_unique<MetronomeDisplay>();
             d->startTimer (50);
             return std::unique_ptr<juce::Component> (std::move (d));
         }, 50 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Component window;
        auto view = c.make();
        auto& timer = dynamic_cast<DisplayTimer&> (*view);
        showInWindow (window, *view, 20);
        const auto waitFor = [&] (bool running) {
            return testing_helpers::runMessageLoopUntil ([&] { return timer.isTimerRunning() == running; }, 3000);
        };
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * c.intervalMs);
        EXPECT_TRUE (timer.isTimerRunning());

        testing_helpers::mapWindowOnDisplay (window, false);
        WindowMapWatcher::pollNow();
        EXPECT_TRUE (waitFor (false)) << "the timer went on while nobody could see the view";

        testing_helpers::mapWindowOnDisplay (window, true);
        EXPECT_TRUE (waitFor (true));
        EXPECT_EQ (timer.getTimerInterval(), c.intervalMs);

        // Hidden inside its window, then shown: back at once, without waiting for a poll.
        view->setVisible (false);
        EXPECT_TRUE (waitFor (false));
        view->setVisible (true);
        EXPECT_TRUE (timer.isTimerRunning());
        window.removeFromDesktop();
    }
}

/** A view that counts its ticks. */
struct TickCounter : juce::Component, DisplayTimer
{
    TickCounter() : DisplayTimer (static_cast<juce::Component&> (*this)) {}
    void timerCallback() override { ++ticks; }
    int ticks = 0;
};

// On a window the ticks ride its display refresh, so a view's poll adds no wake of its own;
// off a window a timer keeps them coming.
TEST (DisplayTimer, TicksWithTheDisplayOnAWindowAndByATimerOffOne)
{
    TickCounter view;
    HandWindow hand;
    hand.setBounds (0, 0, 200, 100);
    view.setBounds (10, 10, 50, 50);
    const auto run = [] (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); };
    const auto refreshAfter = [&] (int ms) {
        juce::Thread::sleep (ms);
        hand.peer->refreshDisplay();
    };

    view.startTimer (30);
    run (200);
    EXPECT_GE (view.ticks, 3) << "off a window the timer ticks";

    hand.addAndMakeVisible (view);
    hand.addToDesktop (0);
    ASSERT_NE (hand.peer, nullptr);
    view.ticks = 0;
    run (200);
    EXPECT_EQ (view.ticks, 0) << "on a window nothing but its refresh ticks";
    view.startTimer (200);

    struct Step
    {
        const char* what;
        int waitMs;
        int ticks;
    };
    const Step steps[] = {
        { "a refresh after the interval", 220, 1 },
        { "a refresh within the interval", 20, 0 },
        { "the refresh that completes it", 190, 1 },
        { "a refresh a hair early counts", 199, 1 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        view.ticks = 0;
        refreshAfter (step.waitMs);
        EXPECT_EQ (view.ticks, step.ticks);
    }

    view.ticks = 0;
    view.startTimer (200);   // a restart counts from now
    refreshAfter (20);
    EXPECT_EQ (view.ticks, 0);
    view.stopTimer();
    refreshAfter (220);
    EXPECT_EQ (view.ticks, 0) << "stopped";
    EXPECT_FALSE (view.isTimerRunning());

    view.startTimer (30);
    hand.removeFromDesktop();   // juce tells the view nothing of this: the windows' poll does
    WindowMapWatcher::pollNow();
    view.ticks = 0;
    run (200);
    EXPECT_GE (view.ticks, 3) << "its window gone, the timer ticks again";
    view.stopTimer();
    view.ticks = 0;
    run (100);
    EXPECT_EQ (view.ticks, 0);
}

INSTANTIATE_TEST_SUITE_P (OwnAndProxy, SyncRepaint, ::testing::Bool(),
                          [] (const auto& param) { return param.param ? "Proxy" : "Component"; });
}   // namespace sync_repaint_test
