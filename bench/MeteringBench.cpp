#include "BenchHelpers.h"
#include "effects/eq/LockFreeQueue.h"
#include "engine/RunningRMS.h"
#include "engine/skipFader.h"
#include "framework/AudioNode.h"
#include "framework/MySharedData.h"
#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
constexpr int blockSize = 256;

std::vector<float> noiseBlock()
{
    juce::Random rng (1);
    std::vector<float> block (blockSize);
    for (auto& s : block)
        s = rng.nextFloat() * 2.0f - 1.0f;
    return block;
}
}   // namespace

// One channel's meter feed: the audio thread writes, a reader drains.
static void BM_LockFreeQueue_WriteRead (benchmark::State& state)
{
    LockFreeQueue queue;
    const auto block = noiseBlock();
    std::vector<float> out (blockSize);
    for (auto _ : state)
    {
        queue.writeTo (block.data(), blockSize);
        queue.readFrom (out.data(), blockSize);
        benchmark::DoNotOptimize (out.data());
    }
    reportRealTimeFraction (state, blockSize);
}
BENCHMARK (BM_LockFreeQueue_WriteRead);

// One channel of a strip meter: the audio thread pushes a block, a meter reads the 100 ms level.
static void BM_RunningRMS_PushAndUpdate (benchmark::State& state)
{
    RunningRMS meter;
    meter.setWinSize (4800);
    const auto block = noiseBlock();
    for (auto _ : state)
    {
        meter.push (block.data(), blockSize);
        meter.update();
        benchmark::DoNotOptimize (meter.getRMS());
    }
    reportRealTimeFraction (state, blockSize);
}
BENCHMARK (BM_RunningRMS_PushAndUpdate);

// A stereo jump every block: capture a 10 ms tail and fade the new material in.
static void BM_SkipFader_JumpEveryBlock (benchmark::State& state)
{
    SkipFader fader;
    fader.setFadeLength (480);
    juce::AudioBuffer<float> source (2, 48000);
    juce::Random rng (2);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < source.getNumSamples(); ++i)
            source.setSample (c, i, rng.nextFloat() - 0.5f);

    juce::AudioBuffer<float> out (2, blockSize);
    double position = 1000.0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, 0, source, c, 0, blockSize);
        fader.addFade (position, source, 1.0f, 0.0f, 0);
        fader.processFades (juce::dsp::AudioBlock<float> (out).getSubBlock (0, blockSize));
        position = position > 40000.0 ? 1000.0 : position + 777.0;
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    reportRealTimeFraction (state, blockSize);
}
BENCHMARK (BM_SkipFader_JumpEveryBlock);

// 640 channel strips, as many as 64 loops with four effects each run, each processing its block
// in turn, so that each strip's memory has left the cache by its next block. Argument 0: no view
// reads their meters and scopes. Argument 1: every strip's meters and scope are read as views
// on screen read them, about 30 times a second (every sixth block).
static void BM_Strips_640InTurn (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::SharedResourcePointer<MySharedData> shared;
    shared->currentSampleRate = 48000.0;
    shared->currentBlockSize = blockSize;
    std::vector<std::unique_ptr<AudioNode>> strips;
    for (int i = 0; i < 640; ++i)
        strips.push_back (std::make_unique<AudioNode> ("strip"));

    const bool viewed = state.range (0) != 0;
    const auto noise = noiseBlock();
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::vector<float> scope (AudioNode::levelQueueSize);
    const auto runAll = [&] {
        for (auto& strip : strips)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, noise.data(), blockSize);
            strip->processAudio (buffer);
        }
    };
    // The views' side, which is not the audio thread's cost.
    const auto readAll = [&] {
        for (auto& strip : strips)
        {
            strip->getOutputLevel (2);
            strip->scopeReads.markRead();
            strip->levelQueueLeft->readFrom (scope.data(), (int) scope.size());
            strip->levelQueueRight->readFrom (scope.data(), (int) scope.size());
        }
    };
    // Past the fade-in.
    for (int i = 0; i < 200; ++i)
        runAll();
    int block = 0;
    for (auto _ : state)
    {
        if (viewed && ++block % 6 == 0)
        {
            state.PauseTiming();
            readAll();
            state.ResumeTiming();
        }
        runAll();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    reportRealTimeFraction (state, blockSize);
}
BENCHMARK (BM_Strips_640InTurn)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
