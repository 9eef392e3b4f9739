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
    if (hallmoth.impulseTester.getCurrentImpulseLength() < 100000)
    {
        state.SkipWithError ("the room did not load");
        return;
    }
    runEffectBlocks (state, { &hallmoth }, nullptr, sampleRate, blockSize);
}
BENCHMARK (BM_Time_Hallmoth3s);

static void BM_Time_ZamVerb (benchmark::State& state) { runLv2Peers (state, { "urn:zamaudio:ZamVerb" }, "zam-plugins", sampleRate, blockSize); }
BENCHMARK (BM_Time_ZamVerb);
