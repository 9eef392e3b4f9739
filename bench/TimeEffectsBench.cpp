#include "BenchHelpers.h"
#include "effects/time/DelayProcessor.h"
#include "effects/time/HallmothProcessor.h"
#include <juce_audio_formats/juce_audio_formats.h>

// The Delay beside two mono ZamDelay instances and Calf's Vintage Delay, and Hallmoth with a
// 3 s room beside ZamVerb (LV2, hosted through juce), each on stereo blocks of 256 samples at
// 48 kHz. Each reports its cost as a fraction of real time and its slowest block.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

juce::AudioBuffer<float> noise (int channels)
{
    juce::AudioBuffer<float> input (channels, blockSize);
    input.clear();
    juce::Random rng (7);
    for (int c = 0; c < juce::jmin (2, channels); ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, rng.nextFloat() * 0.5f - 0.25f);
    return input;
}

/** Processes blocks of noise through every processor in turn; reports the worst block in µs. */
void runBlocks (benchmark::State& state, const std::vector<juce::AudioProcessor*>& processors, CustomPlayHead* transport)
{
    std::vector<juce::AudioBuffer<float>> inputs, buffers;
    for (auto* p : processors)
    {
        const int channels = juce::jmax (2, p->getTotalNumInputChannels(), p->getTotalNumOutputChannels());
        inputs.push_back (noise (channels));
        buffers.emplace_back (channels, blockSize);
    }
    juce::MidiBuffer midi;
    auto once = [&] {
        if (transport != nullptr)
            transport->moveMarkers (blockSize, (float) sampleRate);
        for (size_t k = 0; k < processors.size(); ++k)
        {
            buffers[k].makeCopyOf (inputs[k], true);
            processors[k]->processBlock (buffers[k], midi);
        }
    };
    for (int i = 0; i < 400; ++i)
        once();

    double worst = 0.0;
    for (auto _ : state)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        once();
        worst = juce::jmax (worst, juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start));
        benchmark::DoNotOptimize (buffers[0].getReadPointer (0));
    }
    state.counters["worst_block_us"] = worst * 1.0e6;
    reportRealTimeFraction (state, blockSize, sampleRate);
}

std::unique_ptr<juce::AudioPluginInstance> makePeer (const juce::String& uri)
{
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, uri);
    juce::String error;
    auto peer = found.isEmpty() ? nullptr : format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (peer != nullptr)
    {
        peer->enableAllBuses();
        peer->prepareToPlay (sampleRate, blockSize);
    }
    return peer;
}

void runPeers (benchmark::State& state, std::initializer_list<const char*> uris)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> peers;
    std::vector<juce::AudioProcessor*> raw;
    RunningHost host;
    for (auto* uri : uris)
    {
        peers.push_back (makePeer (uri));
        if (peers.back() == nullptr)
        {
            state.SkipWithError ((juce::String (uri) + " is not installed").toRawUTF8());
            return;
        }
        peers.back()->setPlayHead (&host);
        raw.push_back (peers.back().get());
    }
    runBlocks (state, raw, nullptr);
}

/** A 3 s stereo room of decaying noise, written once. */
juce::File benchRoom()
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("varnock-bench-room.wav");
    if (file.existsAsFile())
        return file;
    juce::AudioBuffer<float> room (2, (int) (3.0 * sampleRate));
    juce::Random rng (3);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < room.getNumSamples(); ++i)
            room.setSample (c, i, (rng.nextFloat() - 0.5f) * std::exp (-3.0f * (float) i / (float) room.getNumSamples()));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), sampleRate, 2, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (room, 0, room.getNumSamples());
    return file;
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
    runBlocks (state, { delay.get() }, &delay->sharedData->playHead);
}
BENCHMARK (BM_Time_Delay);

static void BM_Time_TwoZamDelays (benchmark::State& state) { runPeers (state, { "urn:zamaudio:ZamDelay", "urn:zamaudio:ZamDelay" }); }
BENCHMARK (BM_Time_TwoZamDelays);

static void BM_Time_CalfVintageDelay (benchmark::State& state) { runPeers (state, { "http://calf.sourceforge.net/plugins/VintageDelay" }); }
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
    if (hallmoth.impulseTester.getCurrentImpulseLength() < 100000)
    {
        state.SkipWithError ("the room did not load");
        return;
    }
    runBlocks (state, { &hallmoth }, nullptr);
}
BENCHMARK (BM_Time_Hallmoth3s);

static void BM_Time_ZamVerb (benchmark::State& state) { runPeers (state, { "urn:zamaudio:ZamVerb" }); }
BENCHMARK (BM_Time_ZamVerb);
