#include "BenchHelpers.h"
#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "engine/SamplePlayerEffectsHost.h"
#include "ui/looper/SamplePlayerUI.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256, longClip = 61 * 48000;

/** The product as a host makes it, with a 61 s clip in its first player. */
struct PlayerScene
{
    DisplaySession session;
    RunningHost host;
    std::unique_ptr<InternalPlugin> product { dynamic_cast<InternalPlugin*> (createPluginFilter()) };
    SamplePlayer& player = *dynamic_cast<VarnockProcessor&> (*product).players[0];

    PlayerScene()
    {
        product->setPlayHead (&host);
        product->prepareToPlay (sampleRate, blockSize);
        player.clip->buffer.setSize (2, longClip);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < longClip; ++i)
                player.clip->buffer.setSample (c, i, 0.3f * (float) std::sin (0.001 * i) * (float) std::sin (0.01 * i));
        for (int i = 0; i < 200 && product->isLoading(); ++i)
            session.messageManager->runDispatchLoopUntil (10);
    }
};

/** A component on the display, so that it paints and builds paths as it would on screen. */
void show (juce::Component& c, int w, int h)
{
    c.setBounds (20, 20, w, h);
    c.addToDesktop (0);
    c.setVisible (true);
}
}   // namespace

// Rebuilding the waveform outline of a 61 s clip at 300 pixels from the clip's level cache.
static void BM_PlayerControls_PathRebuild61s (benchmark::State& state)
{
    PlayerScene scene;
    WaveformViewer viewer (&scene.player);
    show (viewer, 300, 100);
    viewer.RebuildPath();

    for (auto _ : state)
        viewer.RebuildPath();
    state.counters["path_points"] = (double) viewer.wavePath.getBounds().getWidth();
    viewer.removeFromDesktop();
}
BENCHMARK (BM_PlayerControls_PathRebuild61s)->Unit (benchmark::kMillisecond);

// One paint of the whole transport strip (waveform, buttons, selector) at 300 x 180.
static void BM_PlayerControls_StripPaint (benchmark::State& state)
{
    PlayerScene scene;
    SamplePlayerUI strip (&scene.player);
    show (strip, 300, 180);
    juce::Image image (juce::Image::ARGB, 300, 180, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        strip.paintEntireComponent (g, true);
    }
    strip.removeFromDesktop();
}
BENCHMARK (BM_PlayerControls_StripPaint)->Unit (benchmark::kMillisecond);

// The details row of the focused player (its default tiles) idling on the display for 5 s with
// the clip playing, as a fraction of one core: "load" is the message thread, where the timers,
// display callbacks and paints run. "path_rebuilds" counts outline builds meanwhile: a viewer
// that is not recording builds none between frames.
static void BM_PlayerControls_DetailsRowIdle (benchmark::State& state)
{
    PlayerScene scene;
    auto& chain = *scene.player.getEffectsHost();
    juce::Component row;
    juce::OwnedArray<juce::Component> tiles;
    int x = 0;
    for (auto* tile : chain.buildUIArray())
    {
        tiles.add (tile);
        row.addAndMakeVisible (tile);
        tile->setTopLeftPosition (x, 0);
        x += tile->getWidth();
    }
    show (row, x, 200);
    WaveformViewer* viewer = nullptr;
    for (auto* tile : tiles)
        if (auto* holder = dynamic_cast<juce::Component*> (tile); holder != nullptr)
            if (auto* strip = dynamic_cast<SamplePlayerUI*> (holder->getNumChildComponents() > 0 ? holder->getChildComponent (0) : nullptr))
                viewer = &strip->waveform;

    scene.player.play (0);
    auto* mm = scene.session.messageManager;
    std::atomic<bool> running { true };
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // The audio thread plays the clip meanwhile, so the position moves and the glow shows.
    std::thread audio ([&] {
        while (running)
        {
            scene.product->processBlock (buffer, midi);
            scene.host.ppq += blockSize / sampleRate * 2.0;
            std::this_thread::sleep_for (std::chrono::microseconds ((int) (1.0e6 * blockSize / sampleRate)));
        }
    });
    mm->runDispatchLoopUntil (1000);

    for (auto _ : state)
    {
        const int buildsBefore = viewer != nullptr ? viewer->pathBuilds : 0;
        const auto threadBefore = cpuSeconds (RUSAGE_THREAD);
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        runMessageLoopAsAnApplication (5000);
        const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
        state.counters["load"] = (cpuSeconds (RUSAGE_THREAD) - threadBefore) / wallSeconds;
        state.counters["path_rebuilds"] = viewer != nullptr ? viewer->pathBuilds - buildsBefore : -1;
    }
    running = false;
    audio.join();
    row.removeFromDesktop();
}
BENCHMARK (BM_PlayerControls_DetailsRowIdle)->Iterations (1)->Unit (benchmark::kMillisecond);
