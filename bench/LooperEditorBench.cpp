#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"
#include "online/API_Adaptor.h"
#include "parameters/DeferredNotifier.h"
#include "ui/looper/Varnock_Editor.h"
#include "BenchHelpers.h"
#include <benchmark/benchmark.h>
#include <atomic>
#include <functional>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
/** The looper with eight players looping ten-second clips, its editor built off screen unless
    the caller opens the product's own window instead. */
struct EightLoops
{
    explicit EightLoops (bool buildLooperEditor = true)
    {
        auto* mm = juce::MessageManager::getInstance();
        mm->setCurrentThreadAsMessageThread();
        API_Adaptor::setRootAddress ({});
        StyleSheet::installIfMissing();
        looper.reset (dynamic_cast<VarnockProcessor*> (createPluginFilter()));
        looper->setPlayHead (&host);
        looper->prepareToPlay (48000.0, blockSize);

        auto* add = looper->getParameters()[VarnockProcessor::addNewLoopParam];
        while (looper->players.size() < 8)
        {
            add->setValueNotifyingHost (1.0f);
            add->setValueNotifyingHost (0.0f);
            DeferredNotifier::flushPending();
            mm->runDispatchLoopUntil (20);
        }

        writeClip();
        for (int i = 0; i < looper->players.size(); ++i)
            looper->players[i]->loadAudio (clipFile.getFile());
        for (int tries = 0; tries < 400 && ! allLoaded(); ++tries)
            mm->runDispatchLoopUntil (50);
        for (int i = 0; i < looper->players.size(); ++i)
            looper->players[i]->play (0);

        if (buildLooperEditor)
            editor = std::make_unique<Varnock_Editor> (looper.get());
        processFrame();
    }

    ~EightLoops()
    {
        editor = nullptr;
        looper = nullptr;
    }

    void writeClip()
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (clipFile.getFile().createOutputStream().release(), 48000.0, 2, 16, {}, 0));
        juce::AudioBuffer<float> tone (2, 480000);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                tone.setSample (c, i, 0.4f * (float) std::sin (0.03 * i) * (float) (1 + (i / 12000) % 3) / 3.0f);
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    bool allLoaded()
    {
        for (int i = 0; i < looper->players.size(); ++i)
            if (looper->players[i]->isLoading() || looper->players[i]->getClipLength() == 0)
                return false;
        return true;
    }

    /** One frame's worth of audio (1200 samples at 40 frames a second). */
    void processFrame()
    {
        for (int done = 0; done < 1200; done += blockSize)
        {
            buffer.clear();
            looper->setPlayHead (&host);
            looper->processBlock (buffer, midi);
            host.ppq += blockSize / 48000.0 * 2.0;
        }
    }

    /** Runs the benchmark's iterations, each after one untimed frame of audio, and returns the
        share of one core the paint takes at 40 frames a second; afterEach runs untimed too. */
    double paintAt40fps (benchmark::State& state, const std::function<void()>& paint, const std::function<void()>& afterEach = {})
    {
        double paintSeconds = 0.0;
        for (auto _ : state)
        {
            state.PauseTiming();
            processFrame();
            state.ResumeTiming();
            const auto before = cpuSeconds (RUSAGE_THREAD);
            paint();
            paintSeconds += cpuSeconds (RUSAGE_THREAD) - before;
            if (afterEach)
            {
                state.PauseTiming();
                afterEach();
                state.ResumeTiming();
            }
        }
        return paintSeconds / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations()) * 40.0;
    }

    /** The editor's carousel with its pads glided to their places. */
    LoopSpaceDisplay& settledCarousel()
    {
        auto& display = editor->getLoopSpaceDisplay();
        for (int i = 0; i < 200; ++i)
            display.timerCallback();
        return display;
    }

    int cacheBuilds()
    {
        int changed = 0;
        for (int i = 0; i < looper->players.size(); ++i)
            if (auto* clip = looper->players[i]->clip.get())
            {
                const auto key = std::pair { clip->cacheResolution, (const void*) clip->cachedLevelsLeft.getRawDataPointer() };
                if (i < (int) seen.size() && seen[(size_t) i] != key)
                    ++changed;
                if (i >= (int) seen.size())
                    seen.push_back (key);
                else
                    seen[(size_t) i] = key;
            }
        return changed;
    }

    static constexpr int blockSize = 240;
    RunningHost host;
    juce::TemporaryFile clipFile { ".wav" };
    std::unique_ptr<VarnockProcessor> looper;
    std::unique_ptr<Varnock_Editor> editor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    std::vector<std::pair<float, const void*>> seen;
};
}   // namespace

// One full paint of the looper editor while eight loops play: "core_at_40fps" is the share of
// one core that painting 40 frames a second takes; "cache_rebuilds" counts level caches built
// again between frames (expected 0).
static void BM_LooperEditor_PaintEightPlayingLoops (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    EightLoops loops;
    juce::Image image (juce::Image::ARGB, loops.editor->getWidth(), loops.editor->getHeight(), true);
    const auto paintFrame = [&] {
        juce::Graphics g (image);
        loops.editor->paintEntireComponent (g, true);
    };
    paintFrame();
    loops.cacheBuilds();

    int rebuilds = 0;
    state.counters["core_at_40fps"] = loops.paintAt40fps (state, [&] {
        paintFrame();
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }, [&] { rebuilds += loops.cacheBuilds(); });
    state.counters["cache_rebuilds"] = rebuilds;
    state.counters["playing"] = [&] {
        int n = 0;
        for (int i = 0; i < loops.looper->players.size(); ++i)
            n += loops.looper->players[i]->isPlaying() ? 1 : 0;
        return n;
    }();
}
BENCHMARK (BM_LooperEditor_PaintEightPlayingLoops)->Unit (benchmark::kMillisecond);

// The eight carousel rings of playing loops painted off screen at their laid-out sizes, their
// shades filled from images made once (shade:1) or from their gradients each frame (shade:0):
// "core_at_40fps" is the share of one core that 40 frames a second take.
static void BM_LooperEditor_PaintRings (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    EightLoops loops;
    auto& display = loops.settledCarousel();
    const bool fromImages = state.range (0) != 0;
    std::vector<juce::Image> images;
    for (int i = 0; i < display.getNumPads(); ++i)
        images.emplace_back (juce::Image::ARGB, juce::jmax (1, display.getPad (i)->getWidth()), juce::jmax (1, display.getPad (i)->getHeight()), true);

    state.counters["core_at_40fps"] = loops.paintAt40fps (state, [&] {
        for (int i = 0; i < display.getNumPads(); ++i)
        {
            juce::Graphics g (images[(size_t) i]);
            display.getPad (i)->paintRing (g, fromImages);
        }
        benchmark::DoNotOptimize (images[0].getPixelAt (10, 10));
    }, [&] {
        // The next frame is shaped, as the display shapes it before the paint.
        for (int i = 0; i < display.getNumPads(); ++i)
            display.getPad (i)->frameChanged();
    });
    int pixels = 0;
    for (auto& image : images)
        pixels += image.getWidth() * image.getHeight();
    state.counters["pixels"] = pixels;
}
BENCHMARK (BM_LooperEditor_PaintRings)->ArgName ("shade")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// One frame of the carousel as the window paints it while eight loops play: every pad shapes its
// frame, and the display with its pads is painted under the areas they changed, merged into one
// rectangle per pad. "core_at_40fps" is the share of one core 40 such frames a second take,
// "repainted" the pixels a frame repaints on average.
static void BM_LooperEditor_CarouselFrames (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    EightLoops loops;
    auto& display = loops.settledCarousel();
    juce::Image screen (juce::Image::RGB, display.getWidth(), display.getHeight(), true);
    {
        juce::Graphics g (screen);
        display.paintEntireComponent (g, true);
    }
    juce::int64 repainted = 0;
    state.counters["core_at_40fps"] = loops.paintAt40fps (state, [&] {
        juce::RectangleList<int> area;
        for (int i = 0; i < display.getNumPads(); ++i)
            if (auto* pad = display.getPad (i); pad->frameChanged())
                area.add (pad->getChangedArea().getBounds() + pad->getPosition());
        for (const auto& r : area)
            repainted += (juce::int64) r.getWidth() * r.getHeight();
        juce::Graphics g (screen);
        g.reduceClipRegion (area);
        display.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (screen.getPixelAt (10, 10));
    });
    state.counters["repainted"] = (double) repainted / (double) juce::jmax ((benchmark::IterationCount) 1, state.iterations());
}
BENCHMARK (BM_LooperEditor_CarouselFrames)->Unit (benchmark::kMillisecond);

// The product's window on the display for 10 s while eight loops play and the first loop's
// details row is open, the audio running in real time on a thread of its own: "load" is the
// message thread's share of one core (timers, display callbacks, paints), "process_load" the
// whole process's, audio included, and "audio_load" the audio thread's alone.
static void BM_LooperEditor_WindowEightPlayingLoops (benchmark::State& state)
{
    emptyWindowFloor();
    ignoreDisplayErrors();
    const juce::ScopedJuceInitialiser_GUI juce;
    EightLoops loops (false);
    loops.looper->players[0]->focus();
    std::unique_ptr<juce::AudioProcessorEditor> window (loops.looper->createEditor());

    std::atomic<bool> running { true };
    double audioLoad = 0.0;
    std::thread audio ([&] {
        const auto cpuBefore = cpuSeconds (RUSAGE_THREAD);
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        // Paced as a sound card would call: one block every 5 ms of wall time.
        const double blockMs = 1000.0 * EightLoops::blockSize / 48000.0;
        auto next = juce::Time::getMillisecondCounterHiRes();
        while (running)
        {
            loops.buffer.clear();
            loops.looper->setPlayHead (&loops.host);
            loops.looper->processBlock (loops.buffer, loops.midi);
            loops.host.ppq += EightLoops::blockSize / 48000.0 * 2.0;
            next += blockMs;
            const auto wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 0.0)
                juce::Thread::sleep ((int) wait);
        }
        const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
        audioLoad = (cpuSeconds (RUSAGE_THREAD) - cpuBefore) / wallSeconds;
    });
    measureWindowOnDisplay (state, *window, 1000);
    state.counters["playing"] = [&] {
        int n = 0;
        for (int i = 0; i < loops.looper->players.size(); ++i)
            n += loops.looper->players[i]->isPlaying() ? 1 : 0;
        return n;
    }();

    running = false;
    audio.join();
    state.counters["audio_load"] = audioLoad;
    window = nullptr;
}
BENCHMARK (BM_LooperEditor_WindowEightPlayingLoops)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
