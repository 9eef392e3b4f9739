#pragma once

#include "effects/dynamics/QueueReaders.h"
#include "effects/dynamics/SlidingRMS.h"
#include "effects/eq/LockFreeQueue.h"
#include "effects/eq/LumethEQAP.h"
#include "framework/InternalPlugin.h"
#include "framework/KnobGlide.h"
#include "parameters/DeferredNotifier.h"

#include <array>
#include <atomic>
#include <vector>

/** "Compressor": compresses or expands, downward or upward, around "Threshold" with "Ratio" and a
    soft "Knee"; detects the peak or the RMS of the stereo-linked or mid/side detector signal,
    optionally through its own equaliser; delays the main pair by "Lookahead", the latency it
    reports; offers automatic release and makeup gain. Other effects embed it.

    The main pair and the dry copy that "Mix" blends both pass the lookahead ring, also while
    "Enabled" is 0, so the reported latency always holds and a parallel blend never combs.

    The editor writes the six mode fields from the message thread and the audio thread reads each
    once per block: they are atomics. The queues are made here and never replaced; the audio
    thread is their one writer and one view their one reader. */
class CompressorProcessor : public InternalPlugin
{
public:
    /** Builds the effect with stereo "In", "Out" and "Sidechain" and its twenty parameters. Any thread. */
    CompressorProcessor();
    ~CompressorProcessor() override;

    /** "Compressor". */
    const juce::String getName() const override;
    bool hasEditor() const override;
    /** Keeps the play head, null included, and hands it to the detector equaliser. Any thread. */
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    /** Sizes the ring, work buffers, gain arrays and level windows for the rate and block and
        reports the latency. Thread that prepares. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** The block, as the list of steps in CompressorAudio.cpp. Audio thread; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** processBlock for an owner that runs this compressor inside its own block and lets
        nothing reach the compressor's strips, "Mix", learned MIDI or modulators, nor any view
        read its meters: in place on the owner's buffer, the compressor's audio and the base's
        fade from the delayed input at the start of playback, the rest of processBlock being
        unity or unread there. The owner has flushed denormals. Audio thread; allocates nothing. */
    void processEmbedded (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;
    /** Asks the message thread for the latency and a change message. Any thread, lock-free. */
    void parameterValueChanged (int index, float newValue) override;
    /** A new CompressorUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** "compressorMode", "midCompBy", "sideCompBy", "useMidSideMode", then the equaliser's keys. */
    void saveScene (juce::ValueTree scene) override;
    /** Reads what saveScene wrote, each value limited to its range. */
    void loadScene (juce::ValueTree scene) override;

    //==============================================================================
    // Gain computer (CompressorGainComputer.cpp)

    /** What the static curve depends on, read together. */
    struct GainCurve
    {
        int mode = 0;
        float threshold = 0.0f, ratio = 0.0f, knee = 0.0f;
    };

    /** The gain change in dB at a linear level for the current mode and parameters: positive
        lowers, negative raises. Any thread; reads the parameters, keeps nothing. */
    float getGainTargetFor (float level);
    /** The current mode, "Threshold", "Ratio" and "Knee". Any thread. */
    GainCurve readGainCurve() noexcept;
    /** The gain change of the curve at a linear level. Pure. */
    static float gainChangeFor (const GainCurve& curve, float level) noexcept;
    /** The gain change of the curve at a level in dB (-100 and up). Pure. */
    static float gainChangeForDecibels (const GainCurve& curve, float dB) noexcept;
    /** The hard-knee gain change at a level in dB. Pure. */
    static float hardKneeChange (const GainCurve& curve, float dB) noexcept;

    /** The gains of a block of smoothed detector levels, one pass without a loop-carried
        dependency, `width` levels to a register (0: the widest canRunGainWidth allows; one it
        can't run leaves the gains untouched). Every width gives the same bits. Pure; allocates
        nothing. */
    static void gainsForLevels (const GainCurve& curve, const float* levels, float* gains, int n, int width = 0) noexcept;
    /** Whether gainsForLevels can run `width` levels to a register here: 4 everywhere, 8 and 16
        where the processor has the registers. */
    static bool canRunGainWidth (int width) noexcept;

    /** The reported latency for a lookahead in ms at a rate. Pure. */
    static int latencyFor (float lookaheadMs, double sampleRate) noexcept;

    //==============================================================================
    /** The effect's type number. */
    static constexpr INTERNAL_PLUGIN_TYPE compressorType = 40;
    /** Parameter indices. */
    enum ParamIndex
    {
        enabledIndex,
        mixIndex,
        preGainIndex,
        thresholdIndex,
        ratioIndex,
        attackIndex,
        releaseIndex,
        kneeIndex,
        lookaheadIndex,
        postGainIndex,
        autoMakeupIndex,
        sidechainIndex,
        midSideModeIndex,
        stereoLinkIndex,
        autoReleaseIndex,
        usePeakIndex,
        softClipIndex,
        saturationIndex,
        tanhSaturationIndex,
        enableEqIndex,
        numParams
    };

    /** The parameter at an index of ParamIndex. */
    MidiParam& param (ParamIndex index) { return *params[(int) index]; }

    //==============================================================================
    /** The main pair as it came in, read back behind the lookahead. */
    juce::AudioBuffer<float> lookaheadBuffer { 2, 441 };
    /** Beside the ring, the pre-gain each of its samples came in under: the delayed pair takes
        the gain of its own time, so a change reaches the output with the audio it applied to. */
    juce::AudioBuffer<float> lookaheadGains { 1, 441 };
    int lookaheadWritePos = 0;
    LumethEQAP detectorEQ;
    int meterCounter = 0;
    /** Input and output levels in dB and the held gain change in dB, one per history step while
        the transport plays; the detector level and the level after the gain, every 20 samples.
        Fed only while a QueueReader exists: an effect nobody looks at (most are, and an embedded
        one always) spends nothing on them. */
    LockFreeQueue::Ptr meterInQueue, meterOutQueue, gainHistoryQueue, curveInQueue, curveOutQueue;

    /** Held by each view of the queues for as long as it reads them. Message thread. */
    using QueueReader = QueueReaders::ReaderOf<CompressorProcessor>;
    /** The views reading the queues now; the audio thread reads it once per block. */
    QueueReaders queueReaders;
    SlidingRMS inMeterRMS, outMeterRMS;
    int historyCounter = 0;
    /** historyCounter modulo 20, kept alongside it. */
    int curveCounter = 0;
    std::array<SlidingRMS, 2> detectorRMS;
    float gainTrack = 0.0f;
    std::array<std::vector<float>, 2> detectorGains;
    /** Each channel's smoothed detector level at each sample of the block, for the gain pass and
        the queues. */
    std::array<std::vector<float>, 2> envelopeTrace;
    std::array<float, 2> envelope { 0.0f, 0.0f };
    /** "PreGain" glides to its knob, so that the detector can follow a jump instead of letting
        it through before the attack catches it. */
    KnobGlide::Ramp preGain { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outGainA { 1.0f }, outGainB { 1.0f };
    juce::AudioBuffer<float> delayedBuffer, detectorBuffer, midSideBuffer;
    /** Written by the editor (message thread), read once per block by the audio thread. */
    std::atomic<bool> audition { false };
    std::atomic<float> historyRate { 100.0f };
    std::atomic<int> compressorMode { 0 };
    std::atomic<bool> useMidSideMode { false };
    std::atomic<int> midCompBy { 0 };
    std::atomic<int> sideCompBy { 2 };
    /** Each side's input RMS over the block, measured while "AutoMakeup" is on. */
    std::array<float, 2> blockInLevel { 0.0f, 0.0f };
    /** Set while "Sidechain" is on and channels 2 and 3 carry signal, or did so less than
        sidechainReleaseSeconds ago: then they are the detector's input. Otherwise a slot's
        cleared side-chain channels would leave the detector silent. Audio thread. */
    bool sidechainFed = false;
    /** How long channels 2 and 3 have held nothing but zeros while fed, in samples. Audio thread. */
    juce::int64 sidechainSilentSamples = 0;
    /** How long a fed side-chain stays the detector's input once it falls silent. */
    static constexpr double sidechainReleaseSeconds = 1.0;

    /** The history rate's limits, steps per second. */
    static constexpr float minHistoryRate = 20.0f, maxHistoryRate = 2000.0f;
    /** The longest lookahead, ms. */
    static constexpr float maxLookaheadMs = 10.0f;

private:
    /** The per-block values the detector loop reads. */
    struct BlockSettings
    {
        GainCurve curve;
        double sampleRate = 44100.0;
        double attackCoeff = 0.0, releaseCoeff = 0.0;
        bool usePeak = false, autoRelease = false, autoMakeup = false, midSide = false, playing = false, watched = false;
        /** The first detector input channel: 2 for a fed side-chain, else 0. */
        int detectorChannel = 0;
        float historyStep = 441.0f;
    };

    /** Reports the latency to the host and keeps the copy the audio thread compares with (the
        host's own field is no atomic). Preparing or message thread. */
    void reportLatency (int samples);
    std::atomic<int> reportedLatency { 0 };

    // The steps of one block, in order.
    void requestLatencyIfChanged() noexcept;
    BlockSettings readBlockSettings (const juce::AudioBuffer<float>& buffer) noexcept;
    /** 2 while "Sidechain" is on and channels 2 and 3 of a block of four carry (or lately carried) signal, else 0. */
    int detectorChannelFor (const juce::AudioBuffer<float>& buffer) noexcept;
    void measureBlockInput (const juce::AudioBuffer<float>& buffer, int detectorChannel) noexcept;
    /** The main pair into the ring, with the pre-gain it is to take once read back: across the
        block it moves linearly from fromGain at the first sample towards toGain. */
    void writeLookahead (const juce::AudioBuffer<float>& buffer, float fromGain, float toGain) noexcept;
    void buildDetectorSignal (const juce::AudioBuffer<float>& buffer, int detectorChannel, float fromGain, float toGain, bool midSide) noexcept;
    void runDetectorEQ (juce::MidiBuffer& midi) noexcept;
    /** Both channels' envelopes and gains for the block. */
    void runDetectors (int n, BlockSettings& settings) noexcept;
    /** One channel's envelope and gains, sample by sample, for the auto-release, whose release
        follows the signal and carries from channel 0 into channel 1. */
    void runDetector (int channel, int n, BlockSettings& settings) noexcept;
    /** One channel's detector level at each sample, into its trace. */
    void measureDetectorLevels (int channel, int n, const BlockSettings& settings) noexcept;
    /** Both traces' levels smoothed in place into envelopes, one loop for the two chains. */
    void followEnvelopes (int n, const BlockSettings& settings) noexcept;
    /** Channel 0's held gain and the history and curve queues, from the block's gains. */
    void followHistory (int n, const BlockSettings& settings) noexcept;
    /** The delayed main pair, under the pre-gain it came in with, into the block and the delayed
        input into the dry copy; for the meters also the delayed pair into delayedBuffer. The
        side-chain channels take the block's own pre-gain, undelayed. */
    void readLookahead (juce::AudioBuffer<float>& buffer, float fromGain, float toGain, bool metered) noexcept;
    /** Multiplies n delayed samples by the pre-gains they came in with, read from pos on. */
    void applyDelayedPreGain (float* samples, int pos, int n) noexcept;
    void applyGains (juce::AudioBuffer<float>& buffer, bool midSide) noexcept;
    void feedMeters (const juce::AudioBuffer<float>& buffer, const BlockSettings& settings) noexcept;
    void applyOutputGain (juce::AudioBuffer<float>& buffer, int detectorChannel, bool autoMakeup) noexcept;
    void applyAudition (juce::AudioBuffer<float>& buffer) noexcept;
    void advanceLookahead (int n) noexcept;
    /** "Enabled" 0: only the delay, for main pair and dry copy alike. */
    void passDelayed (juce::AudioBuffer<float>& buffer) noexcept;

    /** The ring position the delayed block starts at. */
    int lookaheadReadPos (double sampleRate) noexcept;
    /** Channel 0 and 1 of a block, or channel 0 twice for a mono one. */
    static int rightOf (const juce::AudioBuffer<float>& buffer) noexcept { return buffer.getNumChannels() > 1 ? 1 : 0; }
    /** The partner of a detector input channel: channel + 1 where the block has it. */
    static int partnerOf (const juce::AudioBuffer<float>& buffer, int channel) noexcept
    {
        return channel + 1 < buffer.getNumChannels() ? channel + 1 : channel;
    }
    /** Samples written into the ring since the pre-gain last changed, up to the ring's length:
        a read span within them takes one gain throughout. */
    int samplesAtLastPreGain = 0;
    float lastPreGain = 1.0f;
    std::vector<float> delayedPreGains;
    static float channelRMS (const juce::AudioBuffer<float>& buffer, int channel) noexcept;
    void makeParameters();
    void startOutputGainsAtTarget() noexcept;

    /** The latency and the change message leave parameterValueChanged, which may run on the audio
        thread, for the message thread. Declared last: it stops before anything else goes. */
    class MessageThreadWork : public DeferredNotifier::Client
    {
    public:
        explicit MessageThreadWork (CompressorProcessor& c) : owner (c) {}
        ~MessageThreadWork() override { stopDeferredWork(); }
        void handleDeferredWork() override;

    private:
        CompressorProcessor& owner;
    };
    MessageThreadWork messageThreadWork { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorProcessor)
};
