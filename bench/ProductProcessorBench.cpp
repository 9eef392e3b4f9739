#include "BenchHelpers.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** The product as a host makes it, with `numGains` gain effects in its master chain. */
void runProduct (benchmark::State& state, int numGains)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // A host builds the product on its message thread; another benchmark may have moved it.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    std::unique_ptr<InternalPlugin> product (dynamic_cast<InternalPlugin*> (createPluginFilter()));
    RunningHost host;
    product->setPlayHead (&host);
    product->prepareToPlay (sampleRate, blockSize);

    for (int i = 0; i < numGains; ++i)
        installGain (*product->getEffectsHost(), i, host, sampleRate, blockSize);

    // Let the background settings read finish and every fade settle.
    for (int i = 0; i < 200 && product->isLoading(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random rng (7);
    auto fill = [&] {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, rng.nextFloat() * 0.5f - 0.25f);
    };
    for (int i = 0; i < 100; ++i)
    {
        fill();
        product->processBlock (buffer, midi);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    fill();
    const juce::AudioBuffer<float> input (buffer);
    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        product->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFraction (state, blockSize, sampleRate);
}
}   // namespace

// The product with an empty master chain: strips, fades, soft clip, play head.
static void BM_ProductProcessor_Empty (benchmark::State& state) { runProduct (state, 0); }
BENCHMARK (BM_ProductProcessor_Empty);

// The same with four gain effects in the master chain.
static void BM_ProductProcessor_FourGains (benchmark::State& state) { runProduct (state, 4); }
BENCHMARK (BM_ProductProcessor_FourGains);
