#pragma once

#include "effects/dynamics/CompressorProcessor.h"
#include "effects/eq/MultiBandEQProcessor.h"
#include "framework/InternalPlugin.h"
#include "framework/KnobGlide.h"
#include "parameters/DeferredNotifier.h"

#include <array>
#include <atomic>

/** "Multiband Compressor" (type 3, made only for stored states): fourth-order Linkwitz-Riley
    crossovers split the block into a low, a middle and a high band, each runs through its own
    embedded compressor, and the sum is blended by "Lo Mix" with the input, which passes the same
    all-passes. Every band is delayed up to the largest band lookahead, the reported latency, so
    the bands and the dry path stay aligned.

    The 24 parameters share the value objects of the embedded effects' own: the three mixes are
    the embedded equaliser's "Mix", the rest the compressors' settings.

    The band output levels are written by the audio thread once per block and read by the
    editor: atomics. */
class MBandCompressorProcessor : public InternalPlugin
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE multibandType = 3;
    /** The parameter groups, in the order of the parameter array. */
    enum Band
    {
        lowBand,
        midBand,
        highBand,
        numBands
    };
    /** Parameters per band, after the three mixes: threshold, ratio, attack, release, lookahead,
        gain, knee. */
    static constexpr int paramsPerBand = 7;
    /** The crossovers: the embedded equaliser's initial "Freq Lo" and "Freq Hi". */
    static constexpr float lowCrossoverHz = 200.0f, highCrossoverHz = 8000.0f;

    /** Any thread but the audio one. */
    MBandCompressorProcessor();
    ~MBandCompressorProcessor() override;

    /** "Multiband Compressor". */
    const juce::String getName() const override;
    void releaseResources() override {}
    bool hasEditor() const override { return true; }
    /** Keeps the play head, null included, and hands it to every embedded effect. Any thread. */
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    /** Prepares the embedded effects, designs the crossovers, sizes the band buffers and delay
        lines and reports the latency. Preparing thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** Split, compress, align, sum and blend, as the steps below. Audio thread; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A new MBandCompressorUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** The effect keeps nothing of its own: the parameters carry its state. */
    void loadScene (juce::ValueTree) override {}
    void saveScene (juce::ValueTree) override {}

    /** The compressor of a parameter group. */
    CompressorProcessor& compressorFor (Band band) noexcept;
    /** The largest band lookahead in samples at this effect's rate: the latency. Any thread. */
    int currentLatency() noexcept;
    /** The output level of a band's compressor over the last block, in dB (-100 for silence). Any thread. */
    float getBandLevel (Band band) const noexcept { return bandLevels[(size_t) band].load (std::memory_order_relaxed); }

    CompressorProcessor hiCompressor, midCompressor, loCompressor;
    MultiBandEQProcessor bandEQ;

private:
    /** One state-variable stage of a fourth-order Linkwitz-Riley crossover, computed as
        juce::dsp::LinkwitzRileyFilter computes it, with its state kept where the block loop can
        hold it in registers: a crossover is two stages, an all-pass one. */
    struct CrossoverStage
    {
        /** The stage's coefficients for a frequency at a rate, as the JUCE filter sets them;
            clears the state. Preparing thread. */
        void design (float hz, double rate) noexcept;

        float g = 0.0f, R2 = 0.0f, h = 1.0f;
        /** Per channel. */
        std::array<float, 2> s1 {}, s2 {};
    };
    /** A whole-sample delay kept as a ring of the recent input, copied a block at a time. */
    struct Delay
    {
        /** Room for delays up to maxDelay behind blocks of up to maxBlock; cleared. */
        void prepare (int channels, int maxDelay, int maxBlock);
        /** Delays the block in place by delay samples (0 .. maxDelay). Never allocates. */
        void process (juce::AudioBuffer<float>& block, int delay) noexcept;

        juce::AudioBuffer<float> ring;
        int writePos = 0;
    };

    // The steps of one block, in order.
    void requestLatencyIfChanged (int latency) noexcept;
    void splitBands (const juce::AudioBuffer<float>& buffer, int channels, int n) noexcept;
    void compressBands (int channels, int n, juce::MidiBuffer& midi) noexcept;
    void alignBands (int channels, int n, int latency) noexcept;
    void sumAndBlend (juce::AudioBuffer<float>& buffer, int channels, int n) noexcept;

    void makeParameters();
    void reportLatency (int samples);

    /** lowSplit (two stages) at the lower crossover; highSplit at the upper one splits its high
        output; lowAllpass gives the low band the upper crossover's phase; dryAllpass gives the
        dry path the upper all-pass after the lower one, which lowSplit[0] computes. */
    std::array<CrossoverStage, 2> lowSplit, highSplit;
    CrossoverStage lowAllpass, dryAllpass;
    /** Per group, its band; then the dry path. */
    std::array<juce::AudioBuffer<float>, numBands> bandBuffers;
    juce::AudioBuffer<float> dryPath;
    std::array<Delay, numBands> bandDelays;
    Delay dryDelay;
    KnobGlide::Ramp wetShare { 1.0f };
    std::array<std::atomic<float>, numBands> bandLevels {};
    std::atomic<int> reportedLatency { 0 };
    bool prepared = false;

    /** The latency leaves the audio thread for the message thread. Declared last: it stops
        before anything else goes. */
    class MessageThreadWork : public DeferredNotifier::Client
    {
    public:
        explicit MessageThreadWork (MBandCompressorProcessor& m) : owner (m) {}
        ~MessageThreadWork() override { stopDeferredWork(); }
        void handleDeferredWork() override { owner.reportLatency (owner.currentLatency()); }

    private:
        MBandCompressorProcessor& owner;
    };
    MessageThreadWork messageThreadWork { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MBandCompressorProcessor)
};
