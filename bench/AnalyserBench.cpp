#include "BenchHelpers.h"
#include "effects/eq/AudioVisualAP.h"
#include "effects/eq/FFTGraphView.h"
#include "effects/eq/Goniometer.h"
#include "effects/eq/OscScope.h"
#include "effects/eq/Spectrogram.h"
#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
/** The shared transport playing at 120 bpm in 4/4, 48 kHz, at a sample and its quarter note. */
void setTransport (MySharedData& shared, juce::int64 time, bool playing = true)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (120.0);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    info.setTimeInSamples (time);
    info.setPpqPosition ((double) time / 24000.0);
    info.setIsPlaying (playing);
    shared.playHead.setPositionInfo (info);
    shared.currentSampleRate = 48000.0;
}

void fillChord (juce::AudioBuffer<float>& block, juce::int64 start)
{
    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        const double t = (double) (start + i) / 48000.0;
        const float v = 0.2f * (float) (std::sin (2 * M_PI * 261.6 * t) + std::sin (2 * M_PI * 329.6 * t) + std::sin (2 * M_PI * 392.0 * t));
        block.setSample (0, i, v);
        block.setSample (1, i, 0.9f * v);
    }
}
}   // namespace

// The log mel spectrum of 1024 bands at 4096 points, as a spectrum view asks for it each
// frame: the queue is refilled with 4096 samples per iteration (about 1 µs of it).
static void BM_Analyser_MelSpectrum1024At4096 (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    FFTProcessor analyser;
    analyser.setResolution (4096);
    setTransport (*analyser.sharedData, 0);
    std::vector<float> samples (4096);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::sin (0.1f * (float) i);
    for (auto _ : state)
    {
        analyser.inputPipe.queue->writeTo (samples.data(), 4095);
        const juce::ScopedLock sl (analyser.readersLock);
        benchmark::DoNotOptimize (analyser.getMelSpectrum (1024));
    }
}
BENCHMARK (BM_Analyser_MelSpectrum1024At4096)->Unit (benchmark::kMicrosecond);

// The audio-visual effect's audio-thread cost at 48 kHz and 256 samples, as a fraction of real
// time: arg 0 its own hook alone (the analyser's copy), arg 1 the whole block with the strips.
// Its history's thread runs meanwhile, as it does in use.
static void BM_AudioVisual_AudioThread (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    AudioVisualAP effect;
    setTransport (*effect.sharedData, 0);
    effect.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    juce::int64 time = 0;
    for (auto _ : state)
    {
        setTransport (*effect.sharedData, time);
        fillChord (block, time);
        if (state.range (0) == 0)
            effect.processBlock_internal (block, midi);
        else
            effect.processBlock (block, midi);
        time += 256;
    }
    reportRealTimeFraction (state, 256.0);
}
BENCHMARK (BM_AudioVisual_AudioThread)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

// The history's analysis of a bar at 4096 points (the 122 of its 128 frames whose windows lie
// behind the write position, per iteration),
// as a fraction of the bar's own duration: the load of the "Frame Allocator" thread.
static void BM_FFT_History_BarAt4096 (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    FFTProcessor analyser;
    analyser.setResolution (4096);
    setTransport (*analyser.sharedData, 0);
    analyser.prepareToPlay (48000.0, 512);
    analyser.setBarCapture (true);
    FFT_History history (analyser);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (juce::int64 t = 0; t < 96000; t += 512)
    {
        setTransport (*analyser.sharedData, t);
        fillChord (block, t);
        analyser.processBlock_internal (block, midi);
    }
    analyser.barWritePosition = 95999;
    for (auto _ : state)
    {
        setTransport (*analyser.sharedData, 91875);
        history.process_frames();
        setTransport (*analyser.sharedData, 0, false);
        history.process_frames();
    }
    reportRealTimeFraction (state, 96000.0 * 122.0 / 128.0);
}
BENCHMARK (BM_FFT_History_BarAt4096)->Unit (benchmark::kMillisecond);

// One paint of each view at 600 x 300 in a window on the display, with new data for every
// frame: 0 the spectrum (4096 points), 1 the scope, 2 the spectrogram (one new column),
// 3 the goniometer (1000 new pairs).
static void BM_AnalyserViews_Paint600x300 (benchmark::State& state)
{
    DisplaySession session;
    AudioVisualAP effect;
    setTransport (*effect.sharedData, 0);
    effect.prepareToPlay (48000.0, 512);
    LockFreeQueue::Ptr left = new LockFreeQueue(), right = new LockFreeQueue();

    std::unique_ptr<SyncRepaintComponent> synced;
    std::unique_ptr<juce::Component> view;
    switch (state.range (0))
    {
        case 0: synced = std::make_unique<FFTGraphView> (&effect.analyser); break;
        case 1: synced = std::make_unique<OscScope> (&effect); break;
        case 2: synced = std::make_unique<Spectrogram> (&effect.history); break;
        default: view = std::make_unique<Goniometer> (left, right); break;
    }
    juce::Component& shown = synced != nullptr ? *synced : *view;
    juce::Component window;
    window.setBounds (0, 0, 600, 300);
    shown.setBounds (0, 0, 600, 300);
    window.addAndMakeVisible (shown);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);   // the spectrum view draws only while showing

    juce::Image image (juce::Image::ARGB, 600, 300, true);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    std::vector<float> pairs (1000);
    juce::int64 time = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int b = 0; b < 4; ++b, time += 512)
        {
            fillChord (block, time);
            effect.analyser.processBlock_internal (block, midi);
            effect.outNode.levelQueueLeft->writeTo (block.getReadPointer (0), 512);
        }
        for (size_t i = 0; i < pairs.size(); ++i)
            pairs[i] = std::sin (0.05f * (float) (time + (juce::int64) i));
        left->writeTo (pairs.data(), 1000);
        right->writeTo (pairs.data(), 1000);
        if (synced != nullptr)
            synced->frameDue = true;
        if (auto* s = dynamic_cast<Spectrogram*> (synced.get()))
            s->drawnColumn = (effect.history.getCurrentFrame() + FFT_History::numFrames - 1) % FFT_History::numFrames;
        state.ResumeTiming();

        juce::Graphics g (image);
        shown.paint (g);
    }
    window.removeChildComponent (&shown);
}
BENCHMARK (BM_AnalyserViews_Paint600x300)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);

// x42's goniometer (arg 0) and 30-band spectrum (arg 1) meters, hosted as LV2 through JUCE, at
// 48 kHz and 256 samples with the same chord: the peers of BM_AudioVisual_AudioThread.
static void BM_AnalyserPeer_X42Meter (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    auto meter = makeLv2Peer (state.range (0) == 0 ? "http://gareus.org/oss/lv2/meters#goniometer"
                                                   : "http://gareus.org/oss/lv2/meters#spectr30stereo",
                              48000.0, 256);
    if (meter == nullptr)
    {
        state.SkipWithError ("the x42 meter (x42-plugins) does not load");
        return;
    }
    juce::AudioBuffer<float> block (juce::jmax (2, meter->getTotalNumInputChannels(), meter->getTotalNumOutputChannels()), 256);
    juce::MidiBuffer midi;
    juce::int64 time = 0;
    for (auto _ : state)
    {
        fillChord (block, time);
        meter->processBlock (block, midi);
        time += 256;
    }
    reportRealTimeFraction (state, 256.0);
    meter->releaseResources();
}
BENCHMARK (BM_AnalyserPeer_X42Meter)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
