#include "BenchHelpers.h"
#include "effects/time/DelayProcessor.h"
#include "effects/time/HallmothProcessor.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <time.h>

// The Delay beside two mono ZamDelay instances and Calf's Vintage Delay, and Hallmoth with a
// 3 s room beside x42 zeroconvolv given the same room and ZamVerb (LV2, hosted through juce),
// each on stereo blocks of 256 samples at 48 kHz. Each reports its cost as a fraction of real
// time and its slowest block. The convolution stage alone, with JUCE's FFT and with FFTW, is in
// fft/ConvolutionEngineBench.cpp.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** A 3 s mono room of decaying noise, written once: Hallmoth uses it on both sides, and so
    does zeroconvolv's stereo variant given a mono file. */
juce::File benchRoom()
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varnock-bench-room-mono.wav");
    if (file.existsAsFile())
        return file;
    juce::AudioBuffer<float> room (1, (int) (3.0 * sampleRate));
    juce::Random rng (3);
    for (int i = 0; i < room.getNumSamples(); ++i)
        room.setSample (0, i, (rng.nextFloat() - 0.5f) * std::exp (-3.0f * (float) i / (float) room.getNumSamples()));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), sampleRate, 1, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (room, 0, room.getNumSamples());
    return file;
}

const juce::String zeroconvolvStereo { "http://gareus.org/oss/lv2/zeroconvolv#Stereo" };

/** zeroconvolv's preset variant reads its response from its state: a saved state naming the file. */
juce::String zeroconvolvState (const juce::File& room)
{
    return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "<urn:varnock:bench-room> a pset:Preset ;\n"
           "    lv2:appliesTo <"
           + zeroconvolvStereo + "> ;\n    state:state [ <http://gareus.org/oss/lv2/zeroconvolv#ir> <"
           + juce::URL (room).toString (false) + "> ] .\n";
}

/** Real-time pacing: zeroconvolv computes its later partitions on threads of its own and stops
    convolving when they fall behind a host that runs faster than real time, so every
    convolution here runs its blocks at the pace of the audio. */
struct Pacer
{
    const double blockSeconds = blockSize / sampleRate;
    double next = juce::Time::getMillisecondCounterHiRes() * 0.001;
    void wait()
    {
        next += blockSeconds;
        const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
        if (next > now)
            juce::Thread::sleep ((int) ((next - now) * 1000.0));
        else
            next = now;
    }
};

/** Whether an impulse through the processor still sounds half a second later: the room is in
    use. Peers may load on a worker of their own, so this waits a while for it. */
bool roomSounds (juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> b (juce::jmax (2, processor.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        Pacer pacer;
        float tail = 0.0f;
        for (int block = 0; block < 200; ++block)
        {
            b.clear();
            if (block == 0)
                b.setSample (0, 0, 1.0f);
            processor.processBlock (b, midi);
            if (block > 100)
                tail = juce::jmax (tail, b.getMagnitude (0, 0, blockSize));
            pacer.wait();
        }
        if (tail > 1.0e-5f)
            return true;
    }
    return false;
}

/** The calling thread's CPU time, finer than getrusage's, which counts in scheduler ticks. */
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** Runs noise blocks through the processor at the pace of the audio. Reports "rt" (the calling
    thread's CPU time over the audio's duration), "process_rt" (the whole process's, which
    counts a peer's own convolution threads) and the slowest block in µs. */
void runPacedBlocks (benchmark::State& state, juce::AudioProcessor& processor)
{
    const int channels = juce::jmax (2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    const auto input = benchNoise (channels, blockSize);
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    Pacer pacer;
    for (int i = 0; i < 200; ++i)
    {
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        pacer.wait();
    }

    double worst = 0.0, thread = 0.0;
    const double processStart = cpuSeconds (RUSAGE_SELF);
    for (auto _ : state)
    {
        const double cpuStart = threadCpuSeconds();
        const auto start = juce::Time::getHighResolutionTicks();
        buffer.makeCopyOf (input, true);
        processor.processBlock (buffer, midi);
        worst = juce::jmax (worst, juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start));
        thread += threadCpuSeconds() - cpuStart;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        state.PauseTiming();
        pacer.wait();
        state.ResumeTiming();
    }
    const double audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["rt"] = thread / audioSeconds;
    state.counters["process_rt"] = (cpuSeconds (RUSAGE_SELF) - processStart) / audioSeconds;
    state.counters["worst_block_us"] = worst * 1.0e6;
}
}   // namespace

static void BM_Time_Delay (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    std::unique_ptr<InternalPlugin> delay (InternalPlugin::CreatePluginInstance (DelayProcessor::delayType));
    delay->isInEffectSlot = true;
    delay->prepareToPlay (sampleRate, blockSize);
    delay->setPlayHead (&delay->sharedData->playHead);
    runEffectBlocks (state, { delay.get() }, &delay->sharedData->playHead, sampleRate, blockSize);
}
BENCHMARK (BM_Time_Delay);

static void BM_Time_TwoZamDelays (benchmark::State& state) { runLv2Peers (state, { "urn:zamaudio:ZamDelay", "urn:zamaudio:ZamDelay" }, "zam-plugins", sampleRate, blockSize); }
BENCHMARK (BM_Time_TwoZamDelays);

static void BM_Time_CalfVintageDelay (benchmark::State& state) { runLv2Peers (state, { "http://calf.sourceforge.net/plugins/VintageDelay" }, "calf-plugins", sampleRate, blockSize); }
BENCHMARK (BM_Time_CalfVintageDelay);

static void BM_Time_Hallmoth3s (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    std::unique_ptr<InternalPlugin> made (InternalPlugin::CreatePluginInstance (HallmothProcessor::hallmothType));
    auto& hallmoth = dynamic_cast<HallmothProcessor&> (*made);
    hallmoth.isInEffectSlot = true;
    hallmoth.prepareToPlay (sampleRate, blockSize);
    hallmoth.impulseTester.loadImpulseFromFile (benchRoom());
    // The room is built on the loader thread; blocks pick it up once it is ready.
    juce::AudioBuffer<float> b (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < 2000 && hallmoth.impulseTester.getCurrentImpulseLength() < 100000; ++i)
    {
        b.clear();
        hallmoth.processBlock (b, midi);
        juce::Thread::sleep (2);
    }
    if (hallmoth.impulseTester.getCurrentImpulseLength() < 100000 || ! roomSounds (hallmoth))
    {
        state.SkipWithError ("the room did not load");
        return;
    }
    if (state.range (0) == 0)
        runEffectBlocks (state, { &hallmoth }, nullptr, sampleRate, blockSize);
    else
        runPacedBlocks (state, hallmoth);
}
// 0: as fast as it goes; 1: at the pace of the audio, as zeroconvolv must run.
BENCHMARK (BM_Time_Hallmoth3s)->Arg (0)->Arg (1)->Iterations (1500);

static void BM_Time_ZeroConvolv3s (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    const auto text = zeroconvolvState (benchRoom());
    auto peer = makeLv2Peer (zeroconvolvStereo, sampleRate, blockSize, [&] (juce::AudioPluginInstance& p) {
        p.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    });
    if (peer == nullptr)
    {
        state.SkipWithError ("x42 zeroconvolv (x42-plugins) is not installed");
        return;
    }
    RunningHost host;
    peer->setPlayHead (&host);
    if (! roomSounds (*peer))
    {
        // Seen on Debian 12's x42-plugins under juce's LV2 host: it reads and partitions the room
        // but its output stays silent, even with its own no-op preset.
        state.SkipWithError ("zeroconvolv gave no output: its convolver did not start under this host");
        return;
    }
    runPacedBlocks (state, *peer);
    peer->releaseResources();
}
BENCHMARK (BM_Time_ZeroConvolv3s)->Iterations (1500);

static void BM_Time_ZamVerb (benchmark::State& state) { runLv2Peers (state, { "urn:zamaudio:ZamVerb" }, "zam-plugins", sampleRate, blockSize); }
BENCHMARK (BM_Time_ZamVerb);
