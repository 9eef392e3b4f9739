#include "BenchHelpers.h"
#include "effects/eq/LumethEQAP.h"
#include "effects/eq/LumethEditor.h"

// The parametric equaliser with 4 and 10 peak bands at 48 kHz in 256-sample blocks beside x42
// fil4 (stereo, its four parametric sections on); the open editor's message-thread load with
// the In/Out and the Diff spectra at the long analysis, at 48 and 192 kHz; and one curve
// refresh of ten gliding order-8 bands at 1000 points.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** The first `count` bands in use as peaks of alternating +-6 dB spread over the spectrum. */
void peakBands (LumethEQAP& eq, int count)
{
    for (int i = 0; i < LumethEQAP::numBands; ++i)
    {
        auto& band = eq.bands[(size_t) i];
        band.set = i < count;
        band.enabled = i < count;
        eq.getControlParameter (LumethEQAP::freqIndex (i))->setValue (0.05f + 0.9f * (float) i / (float) LumethEQAP::numBands);
        eq.getControlParameter (LumethEQAP::gainIndex (i))->setParamValue (i % 2 == 0 ? 6.0f : -6.0f);
    }
}
}   // namespace

static void BM_Eq_Lumeth_PeakBands (benchmark::State& state)
{
    const int count = (int) state.range (0);
    runInternalEffect (
        state, LumethEQAP::lumethType, [count] (InternalPlugin& effect) { peakBands (dynamic_cast<LumethEQAP&> (effect), count); },
        sampleRate, blockSize);
}
BENCHMARK (BM_Eq_Lumeth_PeakBands)->Arg (4)->Arg (10);

static void BM_Eq_Fil4_FourSections (benchmark::State& state)
{
    runLv2Peers (state, { "http://gareus.org/oss/lv2/fil4#stereo" }, "x42-plugins", sampleRate, blockSize, [] (juce::AudioPluginInstance& fil4) {
        if (std::getenv ("VARNOCK_BENCH_LIST") != nullptr)
            for (auto* p : fil4.getParameters())
                std::printf ("fil4: %s\n", p->getName (100).toRawUTF8());
        for (int i = 1; i <= 4; ++i)
        {
            setPeerParameterInUnits (fil4, "Section " + juce::String (i), 1.0f);
            setPeerParameterInUnits (fil4, "Gain " + juce::String (i), i % 2 == 1 ? 6.0f : -6.0f);
        }
    });
}
BENCHMARK (BM_Eq_Fil4_FourSections);

// One display frame of the open editor (1/40 s of audio fed to the equaliser, then one paint of
// the editor on the display); "core" is the message thread's share of one core at 40 frames a
// second. Arguments: sample rate in kHz, spectra (1 In/Out, 2 Diff).
static void BM_Eq_LumethEditor_Frame (benchmark::State& state)
{
    DisplaySession session;
    const double rate = 1000.0 * (double) state.range (0);
    LumethEQAP eq;
    eq.settingsTree.setProperty (ParaFreqGraph::FFT_Graph_Options::displayKey, (int) state.range (1), nullptr);
    eq.settingsTree.setProperty (ParaFreqGraph::FFT_Graph_Options::lengthKey, 2, nullptr);
    peakBands (eq, 6);
    eq.prepareToPlay (rate, blockSize);
    RunningHost host;
    eq.setPlayHead (&host);

    std::unique_ptr<LumethEditor> editor (dynamic_cast<LumethEditor*> (eq.createNativeUI()));
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    eq.focusBand (2);
    editor->graph.setFocusedFilter (2);

    auto block = benchNoise (2, blockSize);
    juce::MidiBuffer midi;
    juce::Image image (juce::Image::ARGB, 800, 400, true);
    const int blocksPerFrame = juce::jmax (1, (int) (rate / 40.0 / blockSize));
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int b = 0; b < blocksPerFrame; ++b)
            eq.processBlock (block, midi);
        for (auto* v : { &editor->graph.inputView, &editor->graph.outputView, &editor->graph.diffView })
            v->frameDue = true;
        state.ResumeTiming();

        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }
    state.counters["core"] = benchmark::Counter ((double) state.iterations() / 40.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    editor->removeFromDesktop();
}
BENCHMARK (BM_Eq_LumethEditor_Frame)->Args ({ 48, 1 })->Args ({ 48, 2 })->Args ({ 192, 1 })->Args ({ 192, 2 })->Unit (benchmark::kMillisecond);

// refreshResponseCurves (1000) with ten order-8 bands that glide between calls.
static void BM_Eq_Lumeth_RefreshCurves (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    LumethEQAP eq;
    peakBands (eq, LumethEQAP::numBands);
    for (auto& band : eq.bands)
        band.order = 8;
    eq.prepareToPlay (sampleRate, blockSize);
    auto block = benchNoise (2, blockSize);
    juce::MidiBuffer midi;
    int step = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < LumethEQAP::numBands; ++i)
            eq.getControlParameter (LumethEQAP::freqIndex (i))->setValue (0.05f + 0.9f * (float) ((i + step) % LumethEQAP::numBands) / 10.0f);
        ++step;
        eq.processBlock (block, midi);
        state.ResumeTiming();
        eq.refreshResponseCurves (1000);
    }
}
BENCHMARK (BM_Eq_Lumeth_RefreshCurves)->Unit (benchmark::kMicrosecond);
