/*
 * Times the Curvette effect's block processing against two LV2 peers, then times repaints of its
 * two graphs. The processing benchmarks pass a plugin type or URI, and a set-up callback where one
 * is needed, to shared runners with the same rate and block size, so their results compare. The
 * paint benchmarks process no audio: one thread fills the effect's queues with synthetic points,
 * then paints the graph.
 */
#include "BenchHelpers.h"
#include "effects/dynamics/CurveGraph.h"
#include "effects/dynamics/CurvetteAP.h"
#include "effects/dynamics/HistoryGraph.h"
#include "ui/style/StyleSheet.h"

// Curvette beside Debian's ZaMultiCompX2 (its three bands on) and ZamCompX2, stereo noise in
// 256-sample blocks at 48 kHz, crossovers at 200 Hz and 2 kHz. Our aim: at most the multi-band
// peer's cost.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Each frequency goes through its parameter's own toNormalised, because updateValue is given the
// normalised value, not hertz.
void setCrossovers (CurvetteAP& c)
{
    for (auto [index, hz] : { std::pair { CurvetteAP::loCrossoverIndex, 200.0f }, std::pair { CurvetteAP::hiCrossoverIndex, 2000.0f } })
    {
        auto& p = c.param (index);
        p.updateValue (p.toNormalised (hz), false, 0.0);
    }
}
}   // namespace

static void BM_Curvette_Process (benchmark::State& state)
{
    runInternalEffect (
        state, CurvetteAP::curvetteType, [] (InternalPlugin& effect) { setCrossovers (dynamic_cast<CurvetteAP&> (effect)); },
        sampleRate, blockSize);
}
BENCHMARK (BM_Curvette_Process);

static void BM_Curvette_ZaMultiCompX2 (benchmark::State& state)
{
    // The peer's parameters are found by these exact names. The frequencies must stay equal to
    // those in setCrossovers, or the two effects would split the noise differently.
    runLv2Peers (state, { "urn:zamaudio:ZaMultiCompX2" }, "zam-plugins", sampleRate, blockSize, [] (juce::AudioPluginInstance& comp) {
        for (auto* name : { "ZamComp 1 ON", "ZamComp 2 ON", "ZamComp 3 ON" })
            setPeerParameterInUnits (comp, name, 1.0f);
        setPeerParameterInUnits (comp, "Crossover freq 1", 200.0f);
        setPeerParameterInUnits (comp, "Crossover freq 2", 2000.0f);
    });
}
BENCHMARK (BM_Curvette_ZaMultiCompX2);

static void BM_Curvette_ZamCompX2 (benchmark::State& state)
{
    runLv2Peers (state, { "urn:zamaudio:ZamCompX2" }, "zam-plugins", sampleRate, blockSize);
}
BENCHMARK (BM_Curvette_ZamCompX2);

namespace
{
/** One repaint at 424 x 333 of a Curvette graph with a frame's worth of new points waiting. */
template <typename Graph>
void paintCurvetteGraph (benchmark::State& state)
{
    // Declared first so that it is destroyed last, after the image, graph and effect that rely on
    // JUCE. The graph is likewise declared after the effect it points to, so it goes first.
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    StyleSheet::installIfMissing();
    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (CurvetteAP::curvetteType));
    auto& fx = dynamic_cast<CurvetteAP&> (*made);
    fx.param (CurvetteAP::morphIndex).updateValue (0.5f, false, 0.0);
    fx.setMorphEnabled (true);
    Graph graph (&fx);
    graph.setSize (424, 333);
    juce::AudioPlayHead::PositionInfo playing;
    playing.setIsPlaying (true);
    fx.sharedData->playHead.setPositionInfo (playing);
    juce::Image image (juce::Image::ARGB, 424, 333, true);
    // The phase carries over between iterations, advancing 60 x 0.01 + 15 x 0.1 = 2.1 radians per
    // frame, so successive paints get different points.
    float k = 0.0f;
    for (auto _ : state)
    {
        // At 40 frames a second: 60 operating points and 15 history steps.
        for (int i = 0; i < 60; ++i, k += 0.01f)
        {
            // Linear levels: the input swings between 0.1 and 0.9 and the output is 0.6 of it, so
            // an input of 0.5 gives 0.3.
            const float in = 0.5f + 0.4f * std::sin (k), out = 0.6f * in;
            fx.envelopeQueue->writeTo (&in, 1);
            fx.outEnvelopeQueue->writeTo (&out, 1);
        }
        for (int i = 0; i < 15; ++i, k += 0.1f)
        {
            // Decibel-like ranges: level runs from -30 to -10 and gain from -5 to -1.
            const float level = -20.0f + 10.0f * std::sin (k), gain = -3.0f + 2.0f * std::sin (k);
            fx.rmsInQueue->writeTo (&level, 1);
            fx.rmsOutQueue->writeTo (&level, 1);
            fx.gainQueue->writeTo (&gain, 1);
        }
        // The queue writes above and this context are inside the timed loop, so their cost counts
        // towards the result.
        juce::Graphics g (image);
        graph.paintEntireComponent (g, false);
    }
}
}   // namespace

static void BM_Curvette_CurveGraphPaint (benchmark::State& state) { paintCurvetteGraph<CurveGraph> (state); }
BENCHMARK (BM_Curvette_CurveGraphPaint)->Unit (benchmark::kMicrosecond);

static void BM_Curvette_HistoryGraphPaint (benchmark::State& state) { paintCurvetteGraph<HistoryGraph> (state); }
BENCHMARK (BM_Curvette_HistoryGraphPaint)->Unit (benchmark::kMicrosecond);
