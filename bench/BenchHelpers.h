#pragma once

#include <benchmark/benchmark.h>
#include "effectshost/EffectsHost.h"
#include "effectshost/PluginEffect.h"
#include "effectshost/PluginReferencer.h"
#include "framework/InternalPlugin.h"
#include "ui/style/StyleSheet.h"
#include <juce_audio_processors/juce_audio_processors.h>
#include <sys/resource.h>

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

/** CPU time of the whole process (RUSAGE_SELF), or of the calling thread alone (RUSAGE_THREAD). */
double cpuSeconds (int who);

/** Lets a benchmark put a window on a bare virtual display: such a window asks for atoms no
    window manager has made, and Xlib's own handler would end the process over the harmless failure. */
void ignoreDisplayErrors();

/** JUCE with the calling thread as its message thread, the style sheet and the shared state,
    for a benchmark that puts windows on the display. */
struct DisplaySession
{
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

/** A new instance of Debian's LV2 plug-in of that URI with all its buses on, or null when it is
    not installed. Needs a running JUCE (ScopedJuceInitialiser_GUI). */
std::unique_ptr<juce::AudioPluginInstance> createLv2Instance (const juce::String& uri, double sampleRate, int blockSize);
