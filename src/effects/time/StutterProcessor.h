#pragma once

#include "effects/time/BarBufferExchange.h"
#include "engine/Resampler.h"
#include "engine/skipFader.h"
#include "framework/InternalPlugin.h"
#include "parameters/ValueCache.h"

#include <array>
#include <atomic>
#include <climits>

/** "Stutter" (type 52): keeps the last bar of its input, indexed by the shared transport's bar
    position, cuts a grain out of it on a grid of windows and repeats the grain at a pitch ratio
    while engaged. Each repetition may move the grain along the bar; new grains fade in and out
    and the grain they replace fades out through a SkipFader. The dry input runs through the
    "thru" strip, the grains through the "stutter" strip, and the two are summed; "Dynamics"
    matches the grains' level to the input's.

    The bar, its half-bar copy and the grain buffers live in one reference-counted set sized for
    the bar length, made off the audio thread (BarBufferExchange), so a tempo change never
    allocates while a block runs; the grain is used by length inside its set. Parameter changes
    and the editor's toggles are posted through atomics and applied at the start of a block. */
class StutterProcessor : public InternalPlugin
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE typeCode = 52;
    /** Parameter indices. */
    enum Index
    {
        enabledIndex = 0,
        mixIndex,
        lengthIndex,
        windowIndex,
        freqIndex,
        moveIndex,
        positionIndex,
        fadeIndex,
        thruIndex,
        stuttersIndex
    };
    /** Buffers of a set, by index. */
    enum SetBuffer
    {
        barHistoryBuffer = 0,
        lastHalvesBuffer,
        grainBufferIndex
    };

    /** Any thread. */
    StutterProcessor();
    ~StutterProcessor() override;

    /** "Stutter". */
    const juce::String getName() const override;
    void releaseResources() override {}
    bool hasEditor() const override { return true; }
    /** Sizes every buffer for the current bar and the block. Not while a block runs. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Splits the block into pieces of at most half a bar and runs each. Audio thread; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** Posts grain starts, rebuilds and the gate to the next block. Any thread but the audio one. */
    void parameterValueChanged (int index, float value) override;
    /** A new StutterUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** Sets "Grain Move" back to the full range of its kind. */
    void loadScene (juce::ValueTree scene) override;
    void saveScene (juce::ValueTree) override {}

    //==============================================================================
    /** Grain length in samples of the bar: "meas" x bar length, "ms" x rate / 1000. Any thread. */
    float getRelGrainLength() const noexcept;
    /** Window length in samples, the same way from "Grain Window". Any thread. */
    float getWinLength() const noexcept;
    /** The playback ratio of a "Grain Freq" value: semitones 2^(v/12), percent v/100. */
    static float ratioForFreq (const MidiParam& freq) noexcept;
    /** 2^(semitones / 12). */
    static float semitonesToRatio (float semitones) noexcept;
    /** Beats in the bar and the bar's samples as the effect counts them. */
    static int barLengthFor (const juce::AudioPlayHead::PositionInfo& info, double sampleRate) noexcept;
    /** Where the position lies in its bar, 0 <= x < 1. */
    static double barPositionOf (const juce::AudioPlayHead::PositionInfo& info) noexcept;

    /** Message thread: posts a grain start at a bar index (-1: the write head) to the next block. */
    void requestGrainAt (int position) noexcept { requestedGrainStart.store (position); }
    /** Message thread (the "Gate" toggle): sets the gate and opens it when switched on. */
    void setGate (bool on) noexcept;
    /** Message thread (the "Dynamics" toggle). */
    void setDynamics (bool on) noexcept { dynamicsOn.store (on); }
    /** Message thread: the newest bar set, for drawing. */
    BarBufferSet::Ptr getBarsForView() const { return exchange.getLatest(); }

    // Read by views on the message thread; written by the audio thread.
    std::atomic<int> writePosition { 0 }, grainStart { 0 }, barLength { 44100 };
    std::atomic<float> readPosition { 0.0f }, pitchTarget { 1.0f }, levelTarget { 1.0f };
    std::atomic<bool> gateOn { false }, dynamicsOn { false };

    AudioNode thruNode { "thru" };
    AudioNode stutterNode { "stutter" };
    LiveResampler resampler;
    SkipFader fader;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> pitchRatio { 1.0f }, gateGain { 1.0f }, levelGain { 1.0f };

private:
    static constexpr int noRequest = INT_MIN;

    BarBufferSet::Ptr makeSet (int bars) const;
    /** One piece of the block, starting `offset` samples into it; bar: the bar's length in
        samples at this block's tempo. */
    void processPiece (juce::AudioBuffer<float>& block, const juce::AudioPlayHead::PositionInfo& info, int bar, int offset) noexcept;
    void takeRequests() noexcept;
    bool followBarSet (int wantedLength) noexcept;
    /** Writes the piece into the bar at the block's bar position moved on by offset samples. */
    void writeInput (const juce::AudioBuffer<float>& block, double barPos, int offset) noexcept;
    void startGrain (int position) noexcept;
    void rebuildGrain() noexcept;
    /** Points grainSource at the grain samples the block reads, copying them into blockSource where they
        wrap or the grain moves; true when the grain was captured again meanwhile. */
    bool fillBlockSource (int need) noexcept;
    /** Reads n outputs from blockSource at rates[], which hold one rate throughout when steady. */
    void readGrain (int n, float frac, bool steady) noexcept;
    /** readGrain at one rate above 1 for the whole block. */
    void readDecimating (int n, float frac) noexcept;
    /** readDecimating at the rate of 2 through the octave's low-pass, which has no feedback. */
    void readOctave (int n, float frac) noexcept;
    /** Low-passes blockSource samples first..last into stereoSource, after the last pair read. */
    void filterIntoPairs (int first, int last) noexcept;
    /** readGrain at the rate of 1 when the low-pass passes everything: interpolation alone. */
    void readAtUnity (int n, float frac) noexcept;
    /** True when the low-pass is off or would leave every sample as it is. */
    bool passesEverything() const noexcept;
    /** Redesigns the resampler's low-pass when the rate has moved far enough. */
    void refreshResampler (float r) noexcept;
    /** Clears the read pairs and the low-pass states. */
    void resetResampler() noexcept;
    void matchLevel (float inputLevel, int n) noexcept;
    static float blockLevel (const juce::AudioBuffer<float>& b, int n) noexcept;
    float lengthInSamples (const MidiParam& p) const noexcept;
    /** ratioForFreq for the audio thread. */
    float blockRatio() noexcept;

    /** The resampler's low-pass run here, inline, on its coefficients: one state per channel. */
    struct GrainFilter
    {
        std::array<float, 3> coefficients { 1.0f, 0.0f, 0.0f };
        std::array<float, 2> state {};
        float process (int channel, float x) noexcept;
        static float step (const std::array<float, 3>& c, float& s, float x) noexcept;
        /** Filters samples from..to of both channels in place, channels interleaved (sample k
            2k on from its channel's pointer). */
        void runPair (float* left, float* right, int from, int to) noexcept;
    };

    GrainFilter grainFilter;
    BarBufferExchange exchange;
    BarBufferSet* bars = nullptr;
    juce::AudioBuffer<float> grainView, blockSource, stutterBuffer, stutterView;
    // What the block reads: the grain itself, or blockSource where the read wraps or moves.
    const float* grainSource[2] {};
    // rates: one per output; stereoSource: the filtered block source, channels interleaved.
    juce::HeapBlock<float> rates, stereoSource;
    int ratesCapacity = 0, grainLength = 0, preparedBlock = 0;
    // Samples until the fader's ring holds no tail of the last grain change.
    int tailSamplesLeft = 0;
    double rate = 44100.0;
    float lastRate = 1.0f;
    ValueCache<float> semitoneRatio;

    std::atomic<int> requestedGrainStart { noRequest };
    std::atomic<bool> rebuildRequested { false }, readResetRequested { false }, gateOpenRequested { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StutterProcessor)
};
