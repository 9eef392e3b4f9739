// The reverb's convolution stage alone: a 3 s response on stereo blocks of 256 samples at
// 48 kHz, in the engine this executable was built to use (JUCE's own FFT, or FFTW opened at run
// time), uniformly partitioned and with non-uniform heads, all without latency. Built twice,
// once per engine, beside FFTEngineBench.
#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>
#include "../BlockTiming.h"
#include "FFTWProbe.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;


/** 3 s of decaying noise, as the product's benchmark room. */
juce::AudioBuffer<float> room()
{
    juce::AudioBuffer<float> r (1, (int) (3.0 * sampleRate));
    juce::Random rng (3);
    for (int i = 0; i < r.getNumSamples(); ++i)
        r.setSample (0, i, (rng.nextFloat() - 0.5f) * std::exp (-3.0f * (float) i / (float) r.getNumSamples()));
    return r;
}

void BM_ConvolutionStage (benchmark::State& state)
{
    const int head = (int) state.range (0);
    auto convolution = head == 0 ? std::make_unique<juce::dsp::Convolution>()
                                 : std::make_unique<juce::dsp::Convolution> (juce::dsp::Convolution::NonUniform { head });
    convolution->loadImpulseResponse (room(), sampleRate, juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::yes,
                                      juce::dsp::Convolution::Normalise::yes);
    // Runs the queued load before the engine is built: the engine holds the room.
    convolution->prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
    if (convolution->getCurrentIRSize() < 100000 || convolution->getLatency() != 0)
    {
        state.SkipWithError ("the room did not load");
        return;
    }

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    juce::Random rng (7);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, (rng.nextFloat() * 2.0f - 1.0f) * 0.25f);
    const auto once = [&] {
        buffer.makeCopyOf (input, true);
        juce::dsp::AudioBlock<float> block (buffer);
        convolution->process (juce::dsp::ProcessContextReplacing<float> (block));
    };
    timeEachBlock (state, once, [&] { benchmark::DoNotOptimize (buffer.getReadPointer (0)); });
    state.counters["rt"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel (fftwIsMapped() ? "FFTW" : "JUCE fallback");
}
}   // namespace

// 0: uniform partitions of one block; otherwise the head size of a non-uniform partitioning.
BENCHMARK (BM_ConvolutionStage)->Arg (0)->Arg (1024)->Arg (2048)->Arg (4096)->Arg (8192)->Unit (benchmark::kMicrosecond);
