#pragma once

#include <benchmark/benchmark.h>
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "framework/InternalPlugin.h"
#include "ui/style/StyleSheet.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

/** Adds the counter "rt": processing time divided by the duration of the audio processed.
    0.01 means the work takes 1% of the audio's own duration. */
inline void reportRealTimeFraction (benchmark::State& state, double samplesPerIteration, double sampleRate = 48000.0)
{
    const double audioSeconds = (double) state.iterations() * samplesPerIteration / sampleRate;
    state.counters["rt"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** A host that plays on at 120 bpm in 4/4 from the quarter note `ppq`. */
struct RunningHost : juce::AudioPlayHead
{
    double ppq = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }
};

/** Puts a prepared gain effect into a slot of a chain, adding slots up to it. */
inline void installGain (EffectsHost& chain, int slot, juce::AudioPlayHead& host, double sampleRate, int blockSize)
{
    while (chain.getNumSlots() <= slot)
        chain.addEffect();
    std::unique_ptr<InternalPlugin> gain (InternalPlugin::CreatePluginInstance (43));
    gain->isInEffectSlot = true;
    gain->prepareToPlay (sampleRate, blockSize);
    gain->setPlayHead (&host);
    chain.getPluginRef (slot)->getEffect()->installPlugin (std::move (gain));
}

/** Stereo noise in [-level, level) from a fixed seed; channels past the pair stay silent. */
juce::AudioBuffer<float> benchNoise (int channels, int blockSize, float level = 0.25f);

/** While it lives, an idle thread of its own is juce's message thread. A benchmark builds its
    effects on its own thread, which it makes the message thread for that; left so, the blocks it
    then times would take the paths meant for the message thread (publishing parameter state,
    posting change messages) instead of a host audio thread's. Ends by giving the role back. */
class MessageThreadElsewhere
{
public:
    MessageThreadElsewhere();
    ~MessageThreadElsewhere();

private:
    juce::WaitableEvent taken, released;
    std::thread holder;
};

/** Processes blocks of the same noise through every processor in turn, after a warm-up, while
    the shared transport (if any) moves on. Reports "rt" and the slowest pass in µs. */
void runEffectBlocks (benchmark::State& state, const std::vector<juce::AudioProcessor*>& processors,
                      CustomPlayHead* transport, double sampleRate, int blockSize, float level = 0.25f);

/** Runs a new internal effect of that type as a chain slot runs it, set up by the caller before
    it is prepared, under the shared transport (see runEffectBlocks). */
void runInternalEffect (benchmark::State& state, int type, const std::function<void (InternalPlugin&)>& setUp,
                        double sampleRate, int blockSize, float level = 0.25f);

/** An installed LV2 plug-in by its URI, all buses on, set up by the caller and then prepared;
    null when it is not installed. */
std::unique_ptr<juce::AudioPluginInstance> makeLv2Peer (const juce::String& uri, double sampleRate, int blockSize,
                                                        const std::function<void (juce::AudioPluginInstance&)>& setUp = {});

/** Runs the LV2 plug-ins of those URIs side by side under a playing host, as runEffectBlocks
    runs ours; skips with the package's name when one is missing. */
void runLv2Peers (benchmark::State& state, const std::vector<juce::String>& uris, const juce::String& package,
                  double sampleRate, int blockSize, const std::function<void (juce::AudioPluginInstance&)>& setUp = {},
                  float level = 0.25f);

/** Sets the first parameter of the peer whose name contains the text to a normalised value. */
void setPeerParameter (juce::AudioPluginInstance& peer, const juce::String& name, float normalised);

/** Sets the peer's parameters of exactly that name from a value in their own units. */
void setPeerParameterInUnits (juce::AudioPluginInstance& peer, const juce::String& name, float value);

/** CPU time of the whole process (RUSAGE_SELF), or of the calling thread alone (RUSAGE_THREAD). */
double cpuSeconds (int who);

/** Runs the message loop for the given time once per iteration and reports, as shares of one
    core, the calling (message) thread's CPU time as "load" and the whole process's as
    "process_load": what windows on the display cost while they are left alone. */
void measureMessageLoopLoad (benchmark::State& state, int milliseconds);
/** Shows the component as a window with a title bar, lets it settle for settleMs, measures it
    with measureMessageLoopLoad for 10 s and takes it off the display again. Adds this run's
    empty-window floor as "floor" and the window's cost above it as "over_floor". */
void measureWindowOnDisplay (benchmark::State& state, juce::Component& window, int settleMs);
/** The whole process's share of one core while an empty juce window is on the display, measured
    for 10 s at the first call of the run and kept: the floor under every window's figures, taken
    side by side with them. A window benchmark asks for it before it builds anything of ours. */
double emptyWindowFloor();
/** Runs the message loop as an application does: asleep until the next event. */
void runMessageLoopAsAnApplication (int milliseconds);

/** Lets a benchmark put a window on a bare virtual display: such a window asks for atoms no
    window manager has made, and Xlib's own handler would end the process over the harmless failure. */
void ignoreDisplayErrors();

/** JUCE with the calling thread as its message thread, the style sheet and the shared state,
    for a benchmark that puts windows on the display. */
struct DisplaySession
{
    // Before anything of ours is built.
    double floor = emptyWindowFloor();
    // Before juce opens the display.
    bool xErrorsIgnored = (ignoreDisplayErrors(), true);
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager* messageManager = [] {
        auto* mm = juce::MessageManager::getInstance();
        mm->setCurrentThreadAsMessageThread();
        return mm;
    }();
    StyleSheet& styleSheet = StyleSheet::installIfMissing();
    juce::SharedResourcePointer<MySharedData> shared;
};
