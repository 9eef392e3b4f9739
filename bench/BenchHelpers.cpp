/*
 * Runs audio processors and windows under Google Benchmark and turns the timings into loads. For
 * audio, the internal and LV2 runners build their processors, then hand plain pointers to one
 * shared block loop, which moves the message-thread role away before it times anything. For
 * windows, the message loop runs for a set time while CPU seconds are read before and after, and
 * the share of an empty window is subtracted. The callers' thread has to hold the message-thread
 * role while effects or windows are built.
 */
#include "BenchHelpers.h"
#include "BlockTiming.h"

// Kept out of the header: Xlib's macros (KeyPress, None, Bool...) would clash with JUCE names.
#if JUCE_LINUX
#include <X11/Xlib.h>
#endif

juce::AudioBuffer<float> benchNoise (int channels, int blockSize, float level)
{
    juce::AudioBuffer<float> input (channels, blockSize);
    input.clear();
    juce::Random rng (7);
    // The limit of two also keeps a mono buffer from being written past its only channel. A draw
    // of 0.75 at level 0.25 becomes (1.5 - 1) * 0.25 = 0.125.
    for (int c = 0; c < juce::jmin (2, channels); ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, (rng.nextFloat() * 2.0f - 1.0f) * level);
    return input;
}

MessageThreadElsewhere::MessageThreadElsewhere()
    : holder ([this] {
          juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
          taken.signal();
          released.wait();
      })
{
    // Waiting here means the role has already moved when the constructor returns, so no block can
    // be timed before that.
    taken.wait();
}

MessageThreadElsewhere::~MessageThreadElsewhere()
{
    // The role is taken back while the holder still sleeps, so it passes straight to this thread.
    // The join has to come before the events are destroyed, because the holder waits on one of
    // them.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    released.signal();
    holder.join();
}

void runEffectBlocks (benchmark::State& state, const std::vector<juce::AudioProcessor*>& processors,
                      CustomPlayHead* transport, double sampleRate, int blockSize, float level)
{
    // A peer with a side-chain bus reads more channels than the stereo pair: those stay silent.
    std::vector<juce::AudioBuffer<float>> inputs, buffers;
    for (auto* p : processors)
    {
        // JUCE processes in place, so a buffer needs the larger of the two counts: 4 inputs and 2
        // outputs need 4 channels.
        const int channels = juce::jmax (2, p->getTotalNumInputChannels(), p->getTotalNumOutputChannels());
        inputs.push_back (benchNoise (channels, blockSize, level));
        buffers.emplace_back (channels, blockSize);
    }
    juce::MidiBuffer midi;
    const auto once = [&] {
        // The transport moves once per pass, before the first processor, so all processors in a
        // pass see the same position.
        if (transport != nullptr)
            transport->moveMarkers (blockSize, (float) sampleRate);
        for (size_t k = 0; k < processors.size(); ++k)
        {
            // Each pass overwrites its buffer with output, so the noise is copied in afresh;
            // otherwise a processor would be fed its own result. The copy is part of the measured
            // time.
            buffers[k].makeCopyOf (inputs[k], true);
            processors[k]->processBlock (buffers[k], midi);
        }
    };
    const MessageThreadElsewhere asOnAHostsAudioThread;
    // Reads the first buffer, so the list of processors must not be empty.
    timeEachBlock (state, once, [&] { benchmark::DoNotOptimize (buffers[0].getReadPointer (0)); });
    // One iteration is a pass through all processors, so "rt" is their sum. For 256 samples at 48
    // kHz, which last 5.33 ms, a pass of 53.3 µs gives 0.01.
    reportRealTimeFraction (state, blockSize, sampleRate);
}

void runInternalEffect (benchmark::State& state, int type, const std::function<void (InternalPlugin&)>& setUp,
                        double sampleRate, int blockSize, float level)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    std::unique_ptr<InternalPlugin> effect (InternalPlugin::CreatePluginInstance (type));
    effect->isInEffectSlot = true;
    if (setUp)
        setUp (*effect);
    effect->prepareToPlay (sampleRate, blockSize);
    effect->setPlayHead (&effect->sharedData->playHead);
    runEffectBlocks (state, { effect.get() }, &effect->sharedData->playHead, sampleRate, blockSize, level);
}

std::unique_ptr<juce::AudioPluginInstance> makeLv2Peer (const juce::String& uri, double sampleRate, int blockSize,
                                                        const std::function<void (juce::AudioPluginInstance&)>& setUp)
{
    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, uri);
    juce::String error;
    // A URI that finds nothing and a plug-in that fails to load both end as null; the error text
    // is not passed on.
    auto peer = found.isEmpty() ? nullptr : format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    if (peer != nullptr)
    {
        // Buses are settled before preparing, and the block loop sizes its buffers from the
        // resulting channel counts.
        peer->enableAllBuses();
        if (setUp)
            setUp (*peer);
        peer->prepareToPlay (sampleRate, blockSize);
    }
    return peer;
}

void runLv2Peers (benchmark::State& state, const std::vector<juce::String>& uris, const juce::String& package,
                  double sampleRate, int blockSize, const std::function<void (juce::AudioPluginInstance&)>& setUp,
                  float level)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> peers;
    std::vector<juce::AudioProcessor*> raw;
    RunningHost host;
    for (const auto& uri : uris)
    {
        peers.push_back (makeLv2Peer (uri, sampleRate, blockSize, setUp));
        if (peers.back() == nullptr)
        {
            state.SkipWithError ((uri + " (" + package + ") is not installed").toRawUTF8());
            return;
        }
        peers.back()->setPlayHead (&host);
        raw.push_back (peers.back().get());
    }
    runEffectBlocks (state, raw, nullptr, sampleRate, blockSize, level);
    for (auto& peer : peers)
        peer->releaseResources();
}

double cpuSeconds (int who)
{
    rusage usage {};
    getrusage (who, &usage);
    const auto seconds = [] (timeval t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

void runMessageLoopAsAnApplication (int milliseconds)
{
    // runDispatchLoopUntil polls every millisecond when nothing is pending, which would be
    // counted as the window's cost; an application's loop sleeps until the next event.
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

namespace
{
struct Loads
{
    // 1.0 is one core fully busy; the process figure can exceed it when several threads work.
    double thread, process;
};

/** Runs the message loop as an application for the time and returns the shares of one core. */
Loads runAndMeasure (int milliseconds)
{
    const auto threadBefore = cpuSeconds (RUSAGE_THREAD), processBefore = cpuSeconds (RUSAGE_SELF);
    const auto wallBefore = juce::Time::getMillisecondCounterHiRes();
    runMessageLoopAsAnApplication (milliseconds);
    // Divides by the time that really passed, since the loop checks its deadline only between
    // messages and can overrun while asleep. 0.2 CPU seconds over 10 s give 0.02.
    const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
    return { (cpuSeconds (RUSAGE_THREAD) - threadBefore) / wallSeconds, (cpuSeconds (RUSAGE_SELF) - processBefore) / wallSeconds };
}

void showOnDisplay (juce::Component& window, int settleMs)
{
    window.setVisible (true);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMs);
}
}   // namespace

void measureMessageLoopLoad (benchmark::State& state, int milliseconds)
{
    for (auto _ : state)
    {
        const auto loads = runAndMeasure (milliseconds);
        state.counters["load"] = loads.thread;
        state.counters["process_load"] = loads.process;
    }
}

double emptyWindowFloor()
{
    // The static runs its measurement on the first call only; later calls return the stored figure
    // at once.
    static const double floor = [] {
        ignoreDisplayErrors();
        const juce::ScopedJuceInitialiser_GUI juce;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        juce::Component window;
        window.setSize (800, 600);
        showOnDisplay (window, 1000);
        const auto loads = runAndMeasure (10000);
        window.removeFromDesktop();
        return loads.process;
    }();
    return floor;
}

void measureWindowOnDisplay (benchmark::State& state, juce::Component& window, int settleMs)
{
    showOnDisplay (window, settleMs);
    measureMessageLoopLoad (state, 10000);
    // Comes off the display before the floor is asked for, since a first call would measure right
    // then and must not count this window.
    window.removeFromDesktop();
    const double floor = emptyWindowFloor();
    state.counters["floor"] = floor;
    state.counters["over_floor"] = state.counters["process_load"] - floor;
}

void ignoreDisplayErrors()
{
#if JUCE_LINUX
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
#endif
}

void setPeerParameter (juce::AudioPluginInstance& peer, const juce::String& name, float normalised)
{
    // The first match in the peer's own order wins, so a short text can hit an earlier, longer
    // name. Without a match nothing changes.
    for (auto* p : peer.getParameters())
        if (p->getName (100).containsIgnoreCase (name))
        {
            p->setValue (normalised);
            return;
        }
}

void setPeerParameterInUnits (juce::AudioPluginInstance& peer, const juce::String& name, float value)
{
    // Has no early return, so parameters sharing the name, such as one per channel, are all set.
    // The parameter itself converts the text to its normalised value.
    for (auto* p : peer.getParameters())
        if (p->getName (100) == name)
            p->setValue (p->getValueForText (juce::String (value)));
}
