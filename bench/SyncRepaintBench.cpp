#include "ui/style/StyleSheet.h"
#include "ui/style/SyncRepaintComponent.h"
#include "BenchHelpers.h"
#include <benchmark/benchmark.h>

namespace
{
/** A meter stand-in: a display-synchronised component that fills itself. */
class FilledMeter : public SyncRepaintComponent
{
public:
    void paint (juce::Graphics& g) override
    {
        refreshColors();
        g.fillAll (findColour (StyleSheet::outlineColourId));
        ++paints;
    }

    int paints = 0;
};

enum IdleMode
{
    painting,
    graphPaintingOff,
    windowDisabled
};
}   // namespace

// Meters in one window on the display for 5 s, as a fraction of one core: "load" counts the
// message thread, where display callbacks and paints run; "process_load" adds the shared state's
// background threads. The run without meters is the floor the window and the shared state cost.
static void BM_SyncRepaint_IdleLoad (benchmark::State& state)
{
    DisplaySession session;
    auto* messageManager = session.messageManager;

    const auto numMeters = (int) state.range (0);
    juce::Component window;
    juce::OwnedArray<FilledMeter> meters;
    for (int i = 0; i < numMeters; ++i)
    {
        auto* meter = meters.add (new FilledMeter());
        window.addAndMakeVisible (meter);
        meter->setBounds ((i % 8) * 80, (i / 8) * 60, 76, 56);
    }
    window.setSize (640, 480);
    window.setVisible (true);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);

    const auto mode = (IdleMode) state.range (1);
    session.shared->noGraphPainting = mode == graphPaintingOff;
    window.setEnabled (mode != windowDisabled);

    // The shared state's start-up work settles first.
    messageManager->runDispatchLoopUntil (1000);

    for (auto _ : state)
    {
        int paintsBefore = 0;
        for (auto* m : meters)
            paintsBefore += m->paints;
        const auto threadBefore = cpuSeconds (RUSAGE_THREAD), processBefore = cpuSeconds (RUSAGE_SELF);
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();

        runMessageLoopAsAnApplication (5000);

        const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
        int paints = -paintsBefore;
        for (auto* m : meters)
            paints += m->paints;
        state.counters["load"] = (cpuSeconds (RUSAGE_THREAD) - threadBefore) / wallSeconds;
        state.counters["process_load"] = (cpuSeconds (RUSAGE_SELF) - processBefore) / wallSeconds;
        state.counters["paints_per_meter_per_s"] = numMeters > 0 ? (double) paints / (double) numMeters / wallSeconds : 0.0;
    }

    window.removeFromDesktop();
    session.shared->noGraphPainting = false;
}
BENCHMARK (BM_SyncRepaint_IdleLoad)
    ->ArgNames ({ "meters", "mode" })
    ->Args ({ 0, painting })
    ->Args ({ 64, painting })
    ->Args ({ 64, graphPaintingOff })
    ->Args ({ 64, windowDisabled })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond)
    ->UseRealTime();
