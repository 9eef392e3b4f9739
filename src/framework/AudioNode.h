#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "effects/eq/LockFreeQueue.h"
#include "engine/RunningRMS.h"
#include "parameters/ParameterReferencer.h"
#include "parameters/ValueCache.h"

class MySharedData;

/** A channel strip: volume, pan and mute applied in place to the first two channels of a
    block with 100 ms linear ramps, a level meter and a scope queue per side (fed while
    somebody reads them), and MIDI learning of its four parameters. "Solo" is kept for
    owners; the strip never reads it.
    Each strip holds the process-wide shared state, so the first strip made in a process
    is what brings it to life. */
class AudioNode
{
public:
    /** Makes a strip with the given name; both gains start at 0 and fade in on first use. */
    explicit AudioNode (const juce::String& name);
    virtual ~AudioNode();

    /** The strip's name, as its owner gave it. */
    const juce::String& getName() const noexcept { return name; }
    /** Renames the strip. */
    void setName (const juce::String& newName) { name = newName; }

    /** Applies the ramped gains to channels 0 and 1 in place and feeds meters and queues. Audio thread. */
    void processAudio (juce::AudioBuffer<float>& buffer) noexcept;
    /** MIDI learning of Volume, Pan, Mute and Solo over the block's events. Audio thread. */
    void processMidi (juce::MidiBuffer& midiIn, juce::MidiBuffer& midiOut);
    /** Recomputes both gain targets from Mute, Pan, Volume and trim. */
    void calculateCurrentVolume() noexcept;
    /** Puts both gains at their targets, with no fade in: a strip whose first block must be
        heard whole. Before the audio thread first runs the strip. */
    void startAtTargets() noexcept;
    /** Re-derives meter windows and ramp lengths when the process-wide rate or block size changed. */
    void refreshIfNeeded() noexcept;
    /** RMS level of channel 0, of channel 1, or the mean of both for any other number. Message thread. */
    float getOutputLevel (int channel);
    /** Writes the four parameters' scenes as children of the tree. */
    void saveScene (juce::ValueTree tree);
    /** Reads the four parameters' scenes from the tree's children. */
    void loadScene (juce::ValueTree tree);
    /** Every weak reference to the strip reads null from now on, though the strip lives on.
        An owner that deletes the strip off the message thread calls it under the
        message-manager lock: a view on the message thread then never reads a strip that is
        going, which a weak reference alone cannot promise across threads. */
    void detachViews() noexcept { masterReference.clear(); }

    /** Left and right gains of a pan position 0 (left) .. 1 (right), before volume. */
    static std::pair<float, float> panGains (float position) noexcept;
    /** 10^(dB/20), exactly 0 at or below -100 dB. */
    static float decibelsToGain (float dB) noexcept;

    juce::SharedResourcePointer<MySharedData> sharedData;
    RunningRMS rmsLeft { 1024 };
    RunningRMS rmsRight { 1024 };
    LockFreeQueue::Ptr levelQueueLeft;
    LockFreeQueue::Ptr levelQueueRight;
    /** A reader of the scope queues marks it on each read: they are fed only while read. */
    ReadGate scopeReads;
    /** Extra linear gain the owner sets (a loop player's envelope). */
    std::atomic<float> trim { 1.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainLeft { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainRight { 0.0f };
    float rampLengthMs = 100.0f;
    int lastBlockSize = 0;

private:
    juce::String name;

public:
    MidiParam volume { "Volume", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam pan { "Pan", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam mute { "Mute", juce::NormalisableRange<float> (0.0f, 1.0f) };
    MidiParam solo { "Solo", juce::NormalisableRange<float> (0.0f, 1.0f) };
    bool showSolo = false;

    /** Capacity of each scope queue, in samples. */
    static constexpr int levelQueueSize = 10000;

private:
    int rampSteps = 0;
    // The pan law and the volume's decibels are asked for every block and rarely move.
    ValueCache<std::pair<float, float>> panLaw;
    ValueCache<float> volumeGain;

    // Views of a strip (the mixing tile) may outlive the player that owns it.
    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioNode)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioNode)
};
