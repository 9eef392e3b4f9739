#pragma once

#include "effects/dynamics/ProbabilitySequencer.h"
#include "effects/eq/AutoFilterProcessor.h"
#include "effects/time/BarBufferExchange.h"
#include "framework/InternalPlugin.h"
#include "parameters/ADSR_Generator.h"

#include <atomic>

/** "Glitch Machine" (type 11): records its input into a two-bar ring while the host plays and
    cuts the bar into sixteen steps counted from the start of playback. On each new step a chance
    decides whether it glitches: a glitching step replays the same step of one bar earlier
    "Repeats" times, each repeat "Decay" dB quieter, maybe reversed or transposed (gliding back by
    "Pitch Ramp"). The glitches run through an embedded auto-filter (child "filter" of the scene),
    an envelope opened by glitching steps and released by the others, and the wet strip, and are
    added to the dry strip's output.

    The capture ring is made off the audio thread for each bar length (BarBufferExchange); the
    editor reads it through its own reference. */
class GlitchProcessor : public InternalPlugin
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE typeCode = 11;
    /** Parameter indices. */
    enum Index
    {
        enabledIndex = 0,
        dryIndex,
        wetIndex,
        lengthIndex,
        repeatsIndex,
        decayIndex,
        panIndex,
        reverseIndex,
        pitchChanceIndex,
        pitchShiftIndex,
        pitchRampIndex,
        firstFilterIndex,
        filterFreqIndex = firstFilterIndex + AutoFilterProcessor::freqIndex,
        filterResIndex = firstFilterIndex + AutoFilterProcessor::resIndex,
        filterLfoFreqIndex = firstFilterIndex + AutoFilterProcessor::lfoFreqIndex,
        filterLfoAmpIndex,
        filterLfoSkewIndex,
        filterLfoPhaseIndex,
        attackIndex,
        decayEnvIndex,
        sustainIndex,
        releaseIndex,
        numParams
    };

    /** Any thread. */
    GlitchProcessor();
    ~GlitchProcessor() override;

    /** "Glitch Machine". */
    const juce::String getName() const override;
    void releaseResources() override {}
    bool hasEditor() const override { return true; }
    /** "Repeats" slices of "Length": how long the last glitch can ring after the input stops. */
    double getTailLengthSeconds() const override;
    /** Hands the play head to the filter too. */
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    /** Sizes the capture ring for two bars and the wet buffer for the block; prepares the filter
        and the envelope. Not while a block runs. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** The glitch, see the class comment. Audio thread; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A new GlitchMachineUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** The filter's state in the child "filter" and the step chances "prob0".."prob15". */
    void saveScene (juce::ValueTree scene) override;
    /** Reads what saveScene wrote and imposes the fixed ranges again. */
    void loadScene (juce::ValueTree scene) override;

    /** Seeds both random sources, so that a test hears the same glitches every run. Not while a block runs. */
    void setSeed (juce::int64 seed);
    /** Samples in a bar at the shared transport and the prepared rate. Any thread. */
    int barLength() const noexcept;
    /** Message thread: the newest capture ring, for drawing. */
    BarBufferSet::Ptr getCaptureForView() const { return exchange.getLatest(); }
    /** The glitch's own LFO on the filter's "Freq"; fixed in place. */
    AutoMod::Ptr getFilterLfo();

    AutoFilterProcessor filter;
    ADSR_Generator envelope;
    juce::Random random;
    AudioNode dryNode { "" };
    ProbabilitySequencer sequence;
    AudioNode wetNode { "" };

    // Read by the editor on the message thread; written by the audio thread.
    std::atomic<int> sliceStart { 0 }, sliceEnd { 0 }, repeatCount { 0 }, writePosition { 0 }, lastStep { 0 };
    std::atomic<float> readPosition { 0.0f };
    float currentRate = 1.0f, targetRate = 1.0f, repeatGain = 1.0f;

private:
    void imposeFixedRanges();
    void capture (const juce::AudioBuffer<float>& buffer, int n, bool playing) noexcept;
    void startGlitch (int step, float bar, int size) noexcept;
    void renderGlitch (int n, float bar, int size) noexcept;
    void applyEnvelope (int n) noexcept;

    BarBufferExchange exchange;
    BarBufferSet* captureSet = nullptr;
    juce::AudioBuffer<float> wetBuffer, wetView;
    juce::MidiBuffer filterMidi;
    double rate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlitchProcessor)
};
