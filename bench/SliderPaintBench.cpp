#include "parameters/ParameterReferencer.h"
#include "ui/style/StyleSheet.h"
#include "ui/style/TW_Slider.h"
#include "BenchHelpers.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <thread>

// One paint of a 60 x 60 knob. Arg 0: nothing changed (cached layers only); arg 1: a new value
// (two layers re-rendered); arg 2: a new accent colour (all four drawings recoloured and parsed).
static void BM_Slider_PaintKnob (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    StyleSheet::installIfMissing();
    MidiParam param ("Drive", juce::NormalisableRange<float> (0.0f, 1.0f));
    param.updateValue (0.3f, false, 0.0);
    TW_Slider slider (&param);
    slider.setSize (60, 60);
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    const juce::Colour accents[] = { juce::Colours::orange, juce::Colours::teal };
    size_t i = 0;
    for (auto _ : state)
    {
        ++i;
        if (state.range (0) == 1)
            param.updateValue ((i % 2) != 0 ? 0.3f : 0.6f, false, 0.0);
        else if (state.range (0) == 2)
            param.getValueObject()->colour = accents[i % 2];
        juce::Graphics g (image);
        slider.paint (g);
    }
}
BENCHMARK (BM_Slider_PaintKnob)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// An editor of 32 knobs in a window on the display for 5 s with nobody touching it, as a
// fraction of one core: "load" counts the message thread, where the knobs' timers and paints
// run; "process_load" adds every other thread. With arg 1 each knob's parameter is modulated:
// a stand-in audio thread moves its modulation offset every 5 ms, as a modulator's block would.
static void BM_Slider_IdleEditor (benchmark::State& state)
{
    ignoreDisplayErrors();
    const juce::ScopedJuceInitialiser_GUI juce;
    auto* messageManager = juce::MessageManager::getInstance();
    messageManager->setCurrentThreadAsMessageThread();
    StyleSheet::installIfMissing();

    constexpr int numKnobs = 32;
    const bool modulated = state.range (0) != 0;
    juce::OwnedArray<MidiParam> params;
    juce::OwnedArray<TW_Slider> knobs;
    juce::Component window;
    for (int i = 0; i < numKnobs; ++i)
    {
        auto* p = params.add (new MidiParam ("Knob " + juce::String (i), juce::NormalisableRange<float> (0.0f, 1.0f)));
        p->updateValue (0.5f, false, 0.0);
        if (modulated)
            p->getValueObject()->mod_scalars.add (0.5f);
        auto* knob = knobs.add (new TW_Slider (p));
        window.addAndMakeVisible (knob);
        knob->setBounds ((i % 8) * 80, (i / 8) * 100, 70, 90);
    }
    window.setSize (640, 400);
    window.setVisible (true);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    messageManager->runDispatchLoopUntil (1000);

    std::atomic<bool> running { true };
    std::thread modulator ([&] {
        for (int block = 0; running.load(); ++block)
        {
            const auto offset = modulated ? 0.3f * std::sin ((float) block * 0.05f) : 0.0f;
            for (auto* p : params)
                p->getValueObject()->modOffset.store (offset);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    for (auto _ : state)
    {
        const auto threadBefore = cpuSeconds (RUSAGE_THREAD), processBefore = cpuSeconds (RUSAGE_SELF);
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
        runMessageLoopAsAnApplication (5000);
        const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
        state.counters["load"] = (cpuSeconds (RUSAGE_THREAD) - threadBefore) / wallSeconds;
        state.counters["process_load"] = (cpuSeconds (RUSAGE_SELF) - processBefore) / wallSeconds;
    }

    running = false;
    modulator.join();
    window.removeFromDesktop();
}
BENCHMARK (BM_Slider_IdleEditor)->ArgName ("modulated")->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
