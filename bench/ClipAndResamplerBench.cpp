#include "BenchHelpers.h"
#include "engine/AudioClip.h"
#include "engine/Resampler.h"
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr int blockSize = 512;

/** A 60-second stereo 24-bit WAV of noise at `rate`, written once per rate. */
juce::File sixtySecondWav (double rate)
{
    const auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("varnock-bench-60s-" + juce::String ((int) rate) + ".wav");
    if (f.existsAsFile())
        return f;

    const int length = (int) (60.0 * rate);
    juce::AudioBuffer<float> audio (2, length);
    juce::Random rng (5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            audio.setSample (ch, i, (rng.nextFloat() - 0.5f) * 0.5f);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (f), rate, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    return f;
}

juce::AudioBuffer<float> noise (int length)
{
    juce::AudioBuffer<float> b (2, length);
    juce::Random rng (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, rng.nextFloat() - 0.5f);
    return b;
}
}   // namespace

// Loading a 60 s stereo WAV on the clip's loader thread, into a 48 kHz clip: arg 48000 needs no
// conversion, 44100 is converted. "xRealTime" is seconds of audio loaded per second of work.
static void BM_AudioClip_Load60sStereoWav (benchmark::State& state)
{
    const double fileRate = (double) state.range (0);
    const auto file = sixtySecondWav (fileRate);
    for (auto _ : state)
    {
        AudioClip clip;
        clip.sampleRate = 48000.0f;
        clip.loadFileToClip (file);
        while (clip.isThreadRunning())
            clip.waitForThreadToExit (1);
        benchmark::DoNotOptimize (clip.buffer.getReadPointer (0));
    }
    state.counters["xRealTime"] = benchmark::Counter (60.0 * (double) state.iterations(), benchmark::Counter::kIsRate);
    reportRealTimeFraction (state, 60.0 * 48000.0);
}
BENCHMARK (BM_AudioClip_Load60sStereoWav)->Arg (48000)->Arg (44100)->Unit (benchmark::kMillisecond)->UseRealTime();

// The delay-line read of one stereo channel pair: a 512-sample block read from a one-second
// circular buffer at a slowly wobbling speed, as the chorus and vibrato do.
static void BM_LiveResampler_CircularReadStereo (benchmark::State& state)
{
    auto circular = noise (48000);
    juce::AudioBuffer<float> out (2, blockSize);
    std::vector<float> increments (blockSize);
    for (int i = 0; i < blockSize; ++i)
        increments[(size_t) i] = 1.0f + 0.01f * std::sin (i * 0.01f);

    LiveResampler resampler;
    resampler.prepareToPlay (48000);
    float position = 0.0f;
    for (auto _ : state)
    {
        resampler.resampleFromCircularBuffer (circular, out, increments.data(), position, blockSize);
        position = std::fmod (position + 512.37f, 48000.0f);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    reportRealTimeFraction (state, blockSize);
}
BENCHMARK (BM_LiveResampler_CircularReadStereo);

// The same work with juce::LagrangeInterpolator, one per channel, at a fixed speed near the
// wobble's (it cannot change speed per sample; exactly 1.0 would take its copying shortcut).
static void BM_Lagrange_ReadStereo (benchmark::State& state)
{
    auto source = noise (48000);
    juce::AudioBuffer<float> out (2, blockSize);
    juce::LagrangeInterpolator interpolators[2];
    int position = 0;
    for (auto _ : state)
    {
        int used = 0;
        for (int ch = 0; ch < 2; ++ch)
            used = interpolators[ch].process (1.005, source.getReadPointer (ch, position), out.getWritePointer (ch), blockSize);
        position = position + used + 2 * blockSize > 48000 ? 0 : position + used;
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }
    reportRealTimeFraction (state, blockSize);
}
BENCHMARK (BM_Lagrange_ReadStereo);

// Stretching a stereo block to twice its length and back, as the distortion's oversampling does.
static void BM_LiveResampler_StretchStereoUpAndDown (benchmark::State& state)
{
    auto source = noise (blockSize);
    juce::AudioBuffer<float> up (2, blockSize * 2), down (2, blockSize);
    LiveResampler resampler;
    resampler.prepareToPlay (48000);
    for (auto _ : state)
    {
        resampler.resampleBufferNewPlaySpeed (source, up);
        resampler.resampleBufferNewPlaySpeed (up, down);
        benchmark::DoNotOptimize (down.getReadPointer (0));
    }
    reportRealTimeFraction (state, blockSize);
}
BENCHMARK (BM_LiveResampler_StretchStereoUpAndDown);

static void BM_Lagrange_StretchStereoUpAndDown (benchmark::State& state)
{
    auto source = noise (blockSize + 8);
    juce::AudioBuffer<float> up (2, blockSize * 2 + 8), down (2, blockSize);
    juce::LagrangeInterpolator interpolators[2];
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            interpolators[ch].reset();
            interpolators[ch].process (0.5, source.getReadPointer (ch), up.getWritePointer (ch), blockSize * 2);
            interpolators[ch].reset();
            interpolators[ch].process (2.0, up.getReadPointer (ch), down.getWritePointer (ch), blockSize);
        }
        benchmark::DoNotOptimize (down.getReadPointer (0));
    }
    reportRealTimeFraction (state, blockSize);
}
BENCHMARK (BM_Lagrange_StretchStereoUpAndDown);

// A sample player's per-sample read of one channel at a speed of 1.5.
static void BM_SimpleResampler_ReadOneChannel (benchmark::State& state)
{
    auto source = noise (48000);
    std::vector<float> out (blockSize);
    juce::Array<float> speeds;
    speeds.insertMultiple (0, 1.5f, blockSize);
    SimpleResampler resampler;
    double position = 0.0;
    for (auto _ : state)
    {
        resampler.readPosition = (int) position;
        resampler.resample (out.data(), source.getReadPointer (0), 48000, (float) position, speeds);
        position += 1.5 * blockSize;
        if (position > 46000.0)
            position = 0.0;
        benchmark::DoNotOptimize (out.data());
    }
    reportRealTimeFraction (state, blockSize);
}
BENCHMARK (BM_SimpleResampler_ReadOneChannel);
