#include "ui/style/StyleSheet.h"
#include "ui/style/SyncRepaintComponent.h"
#include "ui/style/SyncRepaintProxy.h"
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
    const auto lastRepaint = [&] {
        if (auto* own = dynamic_cast<OwnRepaint*> (repainter.get()))
            return own->c.lastRepaintTime;
        return static_cast<ProxyRepaint*> (repainter.get())->proxy.lastRepaintTime;
    };
    EXPECT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return lastRepaint() > 0.0; }, 3000));
    target.removeFromDesktop();
}

INSTANTIATE_TEST_SUITE_P (OwnAndProxy, SyncRepaint, ::testing::Bool(),
                          [] (const auto& param) { return param.param ? "Proxy" : "Component"; });
}   // namespace sync_repaint_test
