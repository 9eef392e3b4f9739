#include "BenchHelpers.h"
#include "effects/dynamics/ChanceSequenceUI.h"
#include "effects/dynamics/CompHistGraph.h"
#include "effects/dynamics/CompressorProcessor.h"
#include "effects/dynamics/DynamicsCurveGraph.h"
#include "effects/dynamics/EnvFollowerProcessor.h"
#include "effects/dynamics/EnvGraph.h"
#include "effects/dynamics/GaterProcessor.h"
#include "effects/dynamics/LimiterProcessor.h"
#include "effects/dynamics/MBandCompressorProcessor.h"
#include "ui/style/StyleSheet.h"
#include <functional>

// The chance gate and the envelope follower beside Debian's plain gate, ZamGateX2 (LV2), each
// processing stereo blocks of 256 samples at 48 kHz while the transport plays. Our aim: at most
// the peer's cost.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

void runInternal (benchmark::State& state, int type, float chance)
{
    runInternalEffect (state, type, [chance] (InternalPlugin& effect) {
        effect.enabledParam.updateValue (1.0f, false, 0.0);
        if (auto* gate = dynamic_cast<GaterProcessor*> (&effect))
            for (int i = 0; i < ProbabilitySequencer::numSteps; ++i)
                gate->sequencer.setProbability (i, chance);
    }, sampleRate, blockSize);
}

/** Runs Debian's LV2 peer of that URI, set up by the caller before it is prepared, like ours. */
void runLv2Peer (benchmark::State& state, const char* uri, const char* package, const std::function<void (juce::AudioPluginInstance&)>& setUp)
{
    runLv2Peers (state, { uri }, package, sampleRate, blockSize, setUp);
}
}   // namespace

static void BM_Dynamics_ChanceGate (benchmark::State& state) { runInternal (state, GaterProcessor::gaterType, 0.5f); }
BENCHMARK (BM_Dynamics_ChanceGate);

static void BM_Dynamics_EnvelopeFollower (benchmark::State& state) { runInternal (state, EnvFollowerProcessor::envFollowerType, 0.0f); }
BENCHMARK (BM_Dynamics_EnvelopeFollower);

static void BM_Dynamics_ZamGateX2 (benchmark::State& state)
{
    runLv2Peer (state, "urn:zamaudio:ZamGateX2", "zam-plugins", [] (juce::AudioPluginInstance&) {});
}
BENCHMARK (BM_Dynamics_ZamGateX2);

namespace
{
template <typename Make>
void paintView (benchmark::State& state, Make&& make)
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    StyleSheet::installIfMissing();
    auto view = make();
    view->setSize (450, 100);
    juce::Image image (juce::Image::ARGB, 450, 100, true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        view->paintEntireComponent (g, false);
    }
}
}   // namespace

// One repaint of the step view with every bar drawn and a step highlighted.
static void BM_Dynamics_ChanceSequenceUIPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    ProbabilitySequencer sequence (1);
    for (int i = 0; i < ProbabilitySequencer::numSteps; ++i)
        sequence.setProbability (i, (float) (i % 5) / 4.0f);
    sequence.currentStep = 3;
    paintView (state, [&] { return std::make_unique<ChanceSequenceUI> (&sequence); });
}
BENCHMARK (BM_Dynamics_ChanceSequenceUIPaint)->Unit (benchmark::kMicrosecond);

// One repaint of the follower's history with both rings full.
static void BM_Dynamics_EnvGraphPaint (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<InternalPlugin> made;
    paintView (state, [&] {
        made.reset (InternalPlugin::CreatePluginInstance (EnvFollowerProcessor::envFollowerType));
        auto& follower = dynamic_cast<EnvFollowerProcessor&> (*made);
        auto graph = std::make_unique<EnvGraph> (follower);
        for (int i = 0; i < EnvGraph::historyLength; ++i)
        {
            const float dB = -50.0f + 30.0f * std::sin (0.1f * (float) i), e = 0.5f + 0.5f * std::sin (0.05f * (float) i);
            graph->levelHistory.set (i, dB);
            graph->envelopeHistory.set (i, e);
        }
        return graph;
    });
}
BENCHMARK (BM_Dynamics_EnvGraphPaint)->Unit (benchmark::kMicrosecond);

//==============================================================================
// The compressor beside Debian's ZamCompX2 at like settings: threshold -20 dB, 4:1 (our Ratio
// 0.75), attack 10 ms, release 80 ms, hard knee, RMS detection. Ours runs with its detector
// equaliser off and on.
namespace
{
void runCompressor (benchmark::State& state, bool withEq)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (CompressorProcessor::compressorType));
    auto& comp = dynamic_cast<CompressorProcessor&> (*made);
    comp.isInEffectSlot = true;
    const auto set = [&comp] (CompressorProcessor::ParamIndex index, float value) {
        auto& p = comp.param (index);
        p.updateValue (p.toNormalised (value), false, 0.0);
    };
    set (CompressorProcessor::thresholdIndex, -20.0f);
    set (CompressorProcessor::ratioIndex, 0.75f);
    set (CompressorProcessor::attackIndex, 10.0f);
    set (CompressorProcessor::releaseIndex, 80.0f);
    set (CompressorProcessor::kneeIndex, 0.0f);
    set (CompressorProcessor::usePeakIndex, 0.0f);
    comp.param (CompressorProcessor::enableEqIndex).updateValue (withEq ? 1.0f : 0.0f, false, 0.0);
    comp.prepareToPlay (sampleRate, blockSize);
    comp.setPlayHead (&comp.sharedData->playHead);
    runEffectBlocks (state, { &comp }, &comp.sharedData->playHead, sampleRate, blockSize);
}

}   // namespace

static void BM_Dynamics_Compressor_EqOff (benchmark::State& state) { runCompressor (state, false); }
BENCHMARK (BM_Dynamics_Compressor_EqOff);

static void BM_Dynamics_Compressor_EqOn (benchmark::State& state) { runCompressor (state, true); }
BENCHMARK (BM_Dynamics_Compressor_EqOn);

static void BM_Dynamics_ZamCompX2 (benchmark::State& state)
{
    runLv2Peer (state, "urn:zamaudio:ZamCompX2", "zam-plugins", [] (juce::AudioPluginInstance& comp) {
        setPeerParameterInUnits (comp, "Threshold", -20.0f);
        setPeerParameterInUnits (comp, "Ratio", 4.0f);
        setPeerParameterInUnits (comp, "Attack", 10.0f);
        setPeerParameterInUnits (comp, "Release", 80.0f);
        setPeerParameterInUnits (comp, "Knee", 0.0f);
    });
}
BENCHMARK (BM_Dynamics_ZamCompX2);

namespace
{
/** One repaint at 400 x 300 of a compressor graph with fresh points waiting in its queues. */
template <typename Graph>
void paintCompressorGraph (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    StyleSheet::installIfMissing();
    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (CompressorProcessor::compressorType));
    auto& comp = dynamic_cast<CompressorProcessor&> (*made);
    Graph graph (&comp);
    graph.setSize (400, 300);
    juce::AudioPlayHead::PositionInfo playing;
    playing.setIsPlaying (true);
    comp.sharedData->playHead.setPositionInfo (playing);
    juce::Image image (juce::Image::ARGB, 400, 300, true);
    float k = 0.0f;
    for (auto _ : state)
    {
        // A frame's worth at 40 frames a second: 60 curve pairs, 3 history steps.
        for (int i = 0; i < 60; ++i, k += 0.01f)
        {
            const float in = 0.5f + 0.4f * std::sin (k), out = 0.6f * in;
            comp.curveInQueue->writeTo (&in, 1);
            comp.curveOutQueue->writeTo (&out, 1);
        }
        for (int i = 0; i < 3; ++i, k += 0.1f)
        {
            const float level = -20.0f + 10.0f * std::sin (k), gain = -3.0f + 2.0f * std::sin (k);
            comp.meterInQueue->writeTo (&level, 1);
            comp.meterOutQueue->writeTo (&level, 1);
            comp.gainHistoryQueue->writeTo (&gain, 1);
        }
        if (auto* history = dynamic_cast<CompHistGraph*> (&graph))
            history->needsFullRedraw = false;
        juce::Graphics g (image);
        graph.paintEntireComponent (g, false);
    }
}
}   // namespace

static void BM_Dynamics_DynamicsCurveGraphPaint (benchmark::State& state) { paintCompressorGraph<DynamicsCurveGraph> (state); }
BENCHMARK (BM_Dynamics_DynamicsCurveGraphPaint)->Unit (benchmark::kMicrosecond);

static void BM_Dynamics_CompHistGraphPaint (benchmark::State& state) { paintCompressorGraph<CompHistGraph> (state); }
BENCHMARK (BM_Dynamics_CompHistGraphPaint)->Unit (benchmark::kMicrosecond);

//==============================================================================
// The Limiter beside x42's digital peak limiter and the multi-band compressor beside ZaMultiCompX2
// with its three bands switched on, each at its defaults, stereo noise in 256-sample blocks at 48 kHz.
static void BM_Dynamics_Limiter (benchmark::State& state) { runInternal (state, LimiterProcessor::limiterType, 0.0f); }
BENCHMARK (BM_Dynamics_Limiter);

static void BM_Dynamics_X42Dpl (benchmark::State& state)
{
    runLv2Peer (state, "http://gareus.org/oss/lv2/dpl#stereo", "x42-plugins", [] (juce::AudioPluginInstance&) {});
}
BENCHMARK (BM_Dynamics_X42Dpl);

static void BM_Dynamics_MultibandCompressor (benchmark::State& state) { runInternal (state, MBandCompressorProcessor::multibandType, 0.0f); }
BENCHMARK (BM_Dynamics_MultibandCompressor);

static void BM_Dynamics_ZaMultiCompX2 (benchmark::State& state)
{
    runLv2Peer (state, "urn:zamaudio:ZaMultiCompX2", "zam-plugins", [] (juce::AudioPluginInstance& comp) {
        for (auto* name : { "ZamComp 1 ON", "ZamComp 2 ON", "ZamComp 3 ON" })
            setPeerParameterInUnits (comp, name, 1.0f);
    });
}
BENCHMARK (BM_Dynamics_ZaMultiCompX2);

// Building one multi-band compressor: three compressors, each with its detector equaliser and
// that equaliser's analysers, and the band equaliser.
static void BM_Dynamics_MultibandConstruction (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    for (auto _ : state)
    {
        std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (MBandCompressorProcessor::multibandType));
        benchmark::DoNotOptimize (made.get());
    }
}
BENCHMARK (BM_Dynamics_MultibandConstruction)->Unit (benchmark::kMillisecond);
