#include "BenchHelpers.h"
#include "effects/dynamics/ChanceSequenceUI.h"
#include "effects/dynamics/EnvFollowerProcessor.h"
#include "effects/dynamics/EnvGraph.h"
#include "effects/dynamics/GaterProcessor.h"
#include "ui/style/StyleSheet.h"

// The chance gate and the envelope follower beside Debian's plain gate, ZamGateX2 (LV2), each
// processing stereo blocks of 256 samples at 48 kHz while the transport plays. Our aim: at most
// the peer's cost.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

juce::AudioBuffer<float> noise()
{
    juce::AudioBuffer<float> input (2, blockSize);
    juce::Random rng (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, rng.nextFloat() * 0.5f - 0.25f);
    return input;
}

/** Runs a prepared processor block by block while the shared transport plays on. */
void runBlocks (benchmark::State& state, juce::AudioProcessor& processor, CustomPlayHead* transport)
{
    // A peer with a side-chain bus reads more channels than the stereo pair: those stay silent.
    const int channels = juce::jmax (2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> input (channels, blockSize);
    input.clear();
    const auto stereo = noise();
    for (int c = 0; c < 2; ++c)
        input.copyFrom (c, 0, stereo, c, 0, blockSize);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < 200; ++i)
    {
        buffer.makeCopyOf (input, true);
        if (transport != nullptr)
            transport->moveMarkers (blockSize, (float) sampleRate);
        processor.processBlock (buffer, midi);
    }
    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        if (transport != nullptr)
            transport->moveMarkers (blockSize, (float) sampleRate);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFraction (state, blockSize, sampleRate);
}

void runInternal (benchmark::State& state, int type, float chance)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    std::unique_ptr<InternalPlugin> effect (InternalPlugin::CreatePluginInstance (type));
    effect->isInEffectSlot = true;
    effect->enabledParam.updateValue (1.0f, false, 0.0);
    if (auto* gate = dynamic_cast<GaterProcessor*> (effect.get()))
        for (int i = 0; i < ProbabilitySequencer::numSteps; ++i)
            gate->sequencer.setProbability (i, chance);
    effect->prepareToPlay (sampleRate, blockSize);
    effect->setPlayHead (&effect->sharedData->playHead);
    runBlocks (state, *effect, &effect->sharedData->playHead);
}
}   // namespace

static void BM_Dynamics_ChanceGate (benchmark::State& state) { runInternal (state, GaterProcessor::gaterType, 0.5f); }
BENCHMARK (BM_Dynamics_ChanceGate);

static void BM_Dynamics_EnvelopeFollower (benchmark::State& state) { runInternal (state, EnvFollowerProcessor::envFollowerType, 0.0f); }
BENCHMARK (BM_Dynamics_EnvelopeFollower);

static void BM_Dynamics_ZamGateX2 (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, "urn:zamaudio:ZamGateX2");
    juce::String error;
    auto gate = found.isEmpty() ? nullptr : format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (gate == nullptr)
    {
        state.SkipWithError ("ZamGateX2 (zam-plugins) is not installed");
        return;
    }
    gate->enableAllBuses();
    gate->prepareToPlay (sampleRate, blockSize);
    RunningHost host;
    gate->setPlayHead (&host);
    runBlocks (state, *gate, nullptr);
    gate->releaseResources();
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
