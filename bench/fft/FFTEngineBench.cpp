// The real transform alone, in the engine this executable was built to use: JUCE's own
// fallback, or FFTW opened at run time. Built twice, once per engine, so the two compare
// on the same code.
#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>
#include "FFTWProbe.h"

namespace
{

void BM_RealForwardTransform (benchmark::State& state)
{
    const int order = (int) state.range (0);
    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t) (2 << order));
    juce::Random random (1);
    for (auto& v : data)
        v = random.nextFloat() - 0.5f;
    std::vector<float> work (data.size());

    for (auto _ : state)
    {
        std::copy (data.begin(), data.begin() + (1 << order), work.begin());
        fft.performRealOnlyForwardTransform (work.data(), true);
        benchmark::DoNotOptimize (work.data());
    }
    state.SetLabel (fftwIsMapped() ? "FFTW" : "JUCE fallback");
}
}   // namespace

BENCHMARK (BM_RealForwardTransform)->Arg (11)->Arg (12)->Arg (14)->Arg (16)->Unit (benchmark::kMicrosecond);
