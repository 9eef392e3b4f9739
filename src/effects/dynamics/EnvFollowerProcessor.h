#pragma once

#include "effects/eq/LockFreeQueue.h"
#include "framework/InternalPlugin.h"
#include "parameters/ADSR_Generator.h"

#include <array>

/** "Envelope Follower": once per block it measures the input's level and drives its envelope
    from it, started when the level rises above "Threshold" and released when it falls below.
    The audio passes unchanged; each block's level (dB) and envelope value (0..1) go to two
    display queues for the editor. A new one starts switched off. */
class EnvFollowerProcessor : public InternalPlugin
{
public:
    /** Builds the effect with stereo "In" and "Out" and its eight parameters. Any thread. */
    EnvFollowerProcessor();
    ~EnvFollowerProcessor() override;

    /** "Envelope Follower". */
    const juce::String getName() const override;
    bool hasEditor() const override;
    void releaseResources() override;
    /** Gives the envelope the rate. Message thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Measures the block, runs the envelope rule, advances it by the block and feeds the
        display queues; a block of no samples changes nothing. The buffers are left as they
        are. Audio thread; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** Tells views that something changed, once the process has a sample rate. Message thread. */
    void parameterValueChanged (int index, float newValue) override;
    /** A new EnvFollowerUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;

    /** dB of a linear level: 20 log10, never below -100; -100 for 0 and below. */
    static float levelToDecibels (float level) noexcept;

    /** The effect's type number. */
    static constexpr INTERNAL_PLUGIN_TYPE envFollowerType = 1;

    /** The envelope value of the last block (0..1), twice. Written by the audio thread. */
    std::array<std::atomic<float>, 2> envelopeValue {};
    /** Block levels in dB and envelope values, one of each per block. The audio thread is their
        only writer and the editor's graph their only reader; both are made here and never
        replaced, so neither side can see one freed. */
    LockFreeQueue::Ptr levelQueue;
    LockFreeQueue::Ptr envelopeQueue;
    ADSR_Generator adsr;
    /** RMS of channel 0 and 1 of the last measured block; channel 1 keeps its value through mono blocks. */
    std::array<float, 2> channelLevels {};

private:
    /** "Threshold", in dB; owned by the processor's parameter tree. */
    MidiParam* threshold = nullptr;

    /** The mean RMS of the block's two channels, kept in channelLevels. */
    float measureLevel (const juce::AudioBuffer<float>& buffer) noexcept;
    /** Starts, releases or ends the envelope by the level against the threshold. */
    void followLevel (float levelDb, float thresholdDb) noexcept;
    /** Root mean square of one channel, summed in double. */
    static float channelRms (const juce::AudioBuffer<float>& buffer, int channel) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvFollowerProcessor)
};
