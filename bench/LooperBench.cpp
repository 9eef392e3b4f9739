#include "BenchHelpers.h"
#include "engine/PluginProcessor.h"
#include "engine/SamplePlayer.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256, bar = 96000;

/** The product as a host makes it, playing `numLoops` synced one-bar loops, each with
    `gainsPerLoop` gain effects in its chain. */
void runLooper (benchmark::State& state, int numLoops, int gainsPerLoop)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    std::unique_ptr<InternalPlugin> product (dynamic_cast<InternalPlugin*> (createPluginFilter()));
    auto& looper = dynamic_cast<VarnockProcessor&> (*product);
    RunningHost host;
    product->setPlayHead (&host);
    product->prepareToPlay (sampleRate, blockSize);

    while (looper.players.size() < numLoops)
        looper.addNewLoop();

    for (int p = 0; p < numLoops; ++p)
    {
        auto& player = *looper.players[p];
        player.clip->resizeAudio (bar);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < bar; ++i)
                player.clip->buffer.setSample (c, i, 0.1f * (float) std::sin (0.01 * (p + 1) * i));
        player.setLooping (true);

        for (int g = 0; g < gainsPerLoop; ++g)
            installGain (*player.getEffectsHost(), g, host, sampleRate, blockSize);
    }

    for (int i = 0; i < 200 && product->isLoading(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto block = [&] {
        buffer.clear();
        product->processBlock (buffer, midi);
        host.ppq += blockSize / sampleRate * 2.0;
    };
    // A press, not a hold: a pad held for two seconds of wall-clock time clears its loop, and
    // the loops would fall silent part way through a long run. Installing four gains on each
    // of 64 loops takes longer than that, so the pads go down only once the chains are in.
    for (int p = 0; p < numLoops; ++p)
        looper.players[p]->param (SamplePlayer::launchParam).updateValue (1.0f, true, 0.0);
    block();
    for (int p = 0; p < numLoops; ++p)
        looper.players[p]->param (SamplePlayer::launchParam).updateValue (0.0f, true, 0.0);
    for (int i = 0; i < 200; ++i)
        block();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    for (auto _ : state)
    {
        block();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFraction (state, blockSize, sampleRate);

    for (int p = 0; p < numLoops; ++p)
        if (! looper.players[p]->isPlaying())
            state.SkipWithError ("a loop stopped during the run: the figure would not be of playing loops");
}
}   // namespace

// One loop with nothing in its chain: what a player's own path costs over the product's.
static void BM_Looper_OneLoopEmptyChain (benchmark::State& state) { runLooper (state, 1, 0); }
static void BM_Looper_64LoopsEmptyChain (benchmark::State& state) { runLooper (state, 64, 0); }
static void BM_Looper_8LoopsOneGainEach (benchmark::State& state) { runLooper (state, 8, 1); }
static void BM_Looper_64LoopsOneGainEach (benchmark::State& state) { runLooper (state, 64, 1); }
static void BM_Looper_64LoopsFourGainsEach (benchmark::State& state) { runLooper (state, 64, 4); }
BENCHMARK (BM_Looper_OneLoopEmptyChain)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Looper_64LoopsEmptyChain)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Looper_8LoopsOneGainEach)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Looper_64LoopsOneGainEach)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Looper_64LoopsFourGainsEach)->Unit (benchmark::kMicrosecond);
