#pragma once

#include "effects/dynamics/QueueReaders.h"
#include "effects/dynamics/SimpleLimiter.h"
#include "effects/dynamics/SlidingRMS.h"
#include "effects/eq/FFTProcessor.h"
#include "effects/eq/FilterBand.h"
#include "effects/eq/LockFreeQueue.h"
#include "framework/InternalPlugin.h"
#include "framework/KnobGlide.h"
#include "parameters/DeferredNotifier.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** "Curvette" (type 19): a compressor/expander whose transfer curve the user draws as control
    points in two banks, A and B, blended by "Morph". Only the band between "Lo Crossover" and
    "Hi Crossover" is driven and gain-processed; the rest is added back unless bandOnly is set.
    A SimpleLimiter ends the chain.

    Threads. The banks belong to the message thread and to scene loading, each under its own
    recursive lock; the audio thread never touches them. It reads the two curve tables, whose
    entries are atomics of a fixed size written in place, so a reader sees old or new entries and
    never a reallocation. The queues are made here and never replaced: the audio thread is their
    one writer and one view their one reader. The flags that the editor writes are atomics read
    once per block. The queues are fed only while a view holds a QueueReader. Crossover corrections and change messages leave the audio thread through a
    DeferredNotifier. */
class CurvetteAP : public InternalPlugin
{
public:
    static constexpr INTERNAL_PLUGIN_TYPE curvetteType = 19;
    /** Parameter indices. */
    enum ParamIndex
    {
        enabledIndex,
        mixIndex,
        preGainIndex,
        loCrossoverIndex,
        hiCrossoverIndex,
        morphIndex,
        driveIndex,
        attackIndex,
        releaseIndex,
        smoothIndex,
        postGainIndex,
        autoMakeupIndex,
        autoReleaseIndex,
        usePeakIndex,
        numParams
    };

    /** One drawn point: its levels are parameters of its own (not host parameters), the bend
        fields shape the segment that starts at it. */
    struct ControlNode
    {
        /** A point at (0 dB, 0 dB) with a curved segment of bend 0.5. Not the audio thread. */
        ControlNode();
        /** Writes "in_dB", "out_dB", "active", "curve_x", "curve_y" and "curveType" into node. */
        void saveScene (juce::ValueTree node);
        /** The levels in dB, modulation included. Any thread. */
        float inDb() const noexcept;
        float outDb() const noexcept;
        /** Sets a level in dB with host notification, limited to -60..0. */
        void setInDb (float dB);
        void setOutDb (float dB);

        bool active = false;
        float curve_x = 0.5f, curve_y = 0.5f;
        int curveType = 1;
        MidiParam inLevel { "none", juce::NormalisableRange<float> (0.0f, 1.0f) };
        MidiParam outLevel { "none", juce::NormalisableRange<float> (0.0f, 1.0f) };

        JUCE_DECLARE_NON_COPYABLE (ControlNode)
    };

    /** Orders points by ascending input level. */
    struct ControlPtSorter
    {
        static int compareElements (const ControlNode* a, const ControlNode* b) noexcept;
    };

    /** A bank of points in ascending input order, guarded by its recursive lock. */
    struct Bank
    {
        juce::OwnedArray<ControlNode> nodes;
        juce::CriticalSection lock;
    };

    /** One bank's curve as output dB below 0 dBFS at evenly spaced input positions; its size is
        fixed for the effect's life. Written off the audio thread, read on it. */
    class CurveTable
    {
    public:
        static constexpr int size = 1000;
        float get (int i) const noexcept { return entries[(size_t) i].load (std::memory_order_relaxed); }
        void set (int i, float v) noexcept { entries[(size_t) i].store (v, std::memory_order_relaxed); }
        /** The linear look-up at a normalised input u, exact at the end points. Inline: the
            audio thread looks up every sample. */
        float lookup (float u) const noexcept
        {
            constexpr int N = size;
            float p = (float) (N - 1) * u;
            // Inputs on the scale need no wrapping; others are brought into the table as a remainder.
            if (! (p >= 0.0f && p < (float) N))
            {
                p = std::fmod (p + (float) N, (float) N);
                if (! (p >= 0.0f && p < (float) N))
                    p = 0.0f;
            }
            const int i0 = (int) p;
            const float f = p - (float) i0;
            const int i1 = f > 0.0f ? i0 + 1 : i0;
            return between (get (i0), i1 < N ? get (i1) : 0.0f, f);
        }
        /** The value a fraction f of the way from one entry, lo, to the next, hi: never beyond
            hi, and exact where either end is 0. Branch-free, so loops over it vectorise. */
        static float between (float lo, float hi, float f) noexcept
        {
            const bool crossesZero = (lo <= 0.0f && 0.0f <= hi) || (lo >= 0.0f && 0.0f >= hi);
            const float v = lo + f * (hi - lo);
            const float held = hi > lo ? juce::jmin (v, hi) : juce::jmax (v, hi);
            return crossesZero ? f * hi + (1.0f - f) * lo : held;
        }

    private:
        std::array<std::atomic<float>, size> entries {};
    };

    /** Any thread but the audio one. */
    CurvetteAP();
    ~CurvetteAP() override;

    /** "Curvette". */
    const juce::String getName() const override;
    bool hasEditor() const override { return true; }
    /** Takes the host's play head, null included, and hands it to the analyser. */
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    /** Sizes every buffer, window and queue for the rate and block, settles the ramps and
        designs the crossovers. Preparing thread. */
    void prepareToPlay_internal (double sampleRate, int blockSize) override;
    /** The block, as the list of steps in CurvetteAudio.cpp. Audio thread; allocates nothing. */
    void processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** Pushes a crossover back from the other one and asks for a change message. Any thread,
        lock-free. */
    void parameterValueChanged (int index, float newValue) override;
    /** A new CurvetteUI; the caller owns it. Message thread. */
    juce::Component* createNativeUI() override;
    /** Designs the four crossover filters for the current "Lo Crossover" and "Hi Crossover" in
        place, waiting for nothing and allocating nothing. Audio or preparing thread. */
    void rebuildFilters();

    /** The mid/side keys, "bandOnly", both banks and the limiter's keys. */
    void saveScene (juce::ValueTree scene) override;
    /** Reads what saveScene wrote, refills the tables, and makes "Morph" follow "morphEnabled". */
    void loadScene (juce::ValueTree scene) override;

    //==============================================================================
    // Curves (CurvetteCurve.cpp)

    /** The output level in dB of a bank's curve at an input level in dB, as the curve editor
        draws it: interpolated on the shaped scale, flat outside the points. An empty bank gives
        the input back. Not the audio thread (takes the bank's lock). */
    float evaluateBank (int bank, float inDb);
    /** The normalised output (0 at -60 dB, 1 at 0 dB) of a bank's curve at a normalised input. */
    float getValueAt (float x, int bank);
    /** Sorts the bank and writes its table from its curve; a bank without points keeps its
        table. Not the audio thread. */
    void refreshTable (int bank);
    /** The gain in dB that takes a linear level onto the blended curve. Any thread. */
    float getGainTargetFor (float level, float morph) const noexcept;
    /** The gain in dB for an input level already within -60..0 dB at morph m. */
    float gainFor (float inDb, float m) const noexcept;
    /** The linear gain the curve gives each smoothed detector level of a block, at morph m:
        the level in dB is held to -60..0. Audio thread; allocates nothing. */
    void curveGains (const float* levels, float* gains, int n, float m) const noexcept;
    /** The curve's value of one segment, t along it, by the segment's type and bend. Pure. */
    static float segmentValue (float ya, float yb, float t, int curveType, float bend) noexcept;

    //==============================================================================
    // Editor-facing state

    /** Writes the preset property "bankB" and the copy the audio thread reads. Message thread. */
    void selectBankB (bool bankB);
    /** Writes the preset property "morphEnabled" and "Morph"'s enabled flag. Message thread. */
    void setMorphEnabled (bool enabled);
    /** The preset property "morphEnabled". */
    bool isMorphEnabled();

    /** The parameter at an index of ParamIndex. */
    MidiParam& param (ParamIndex index) { return *params[(int) index]; }

    /** Converts a time parameter's value to ms: "meas" by the shared transport's tempo and bar. */
    static float timeInMs (const MidiParam& p, const juce::AudioPlayHead::PositionInfo& transport) noexcept;
    /** The release coefficient of the automatic release for a detector window's peak and RMS
        (RMS above 0), k = -1 / rate: 20 ms for a signal of steady magnitude. Pure. */
    static double autoReleaseCoefficient (float peak, float rms, double k) noexcept;
    /** The detector's RMS window in samples at a rate. */
    static int detectorWindowFor (double sampleRate) noexcept { return (int) (sampleRate / 10000.0); }
    /** Samples between two history points (levels, gains and the curve points alike). */
    static int historyStepFor (double sampleRate, float rate) noexcept;

    //==============================================================================
    juce::AudioBuffer<float> outerBands;
    FFTProcessor fft;
    struct CrossoverBand
    {
        FilterBand upperEdge, lowerEdge;
        float gain = 1.0f;
    };
    std::array<CrossoverBand, 3> bands;
    float loCrossoverHz = 20.0f, hiCrossoverHz = 20000.0f;
    SimpleLimiter limiter;
    std::array<Bank, 2> controlNodes;
    std::array<CurveTable, 2> curveTable;
    int rmsHistoryCounter = 0;
    /** Input and output levels and the gain in dB, one of each per history step while the
        transport plays; the operating point (envelope, envelope after the gain) every 20th
        sample of half a history step. Fed only while a QueueReader exists. */
    LockFreeQueue::Ptr rmsInQueue, rmsOutQueue;
    SlidingRMS rmsInDetector, rmsOutDetector;
    int historyCounter = 0;
    std::array<SlidingRMS, 2> levelDetector;
    LockFreeQueue::Ptr gainQueue, envelopeQueue, outEnvelopeQueue;
    /** Held by each view of the queues for as long as it reads them. Message thread. */
    using QueueReader = QueueReaders::ReaderOf<CurvetteAP>;
    /** The views reading the queues now; the audio thread reads it once per block. */
    QueueReaders queueReaders;
    std::array<float, 2> smoothedGain { 0.0f, 0.0f };
    std::array<std::vector<float>, 2> sampleGains;
    std::array<float, 2> envelope { 0.0f, 0.0f };
    KnobGlide::Ramp preGainRamp { 0.0f }, driveRamp { 0.0f }, postGainRamp { 0.0f };
    juce::AudioBuffer<float> inputCopy, bandBuffer, upperBand;
    std::atomic<bool> bandOnly { false };
    std::atomic<float> historyRate { 600.0f };
    float floorDb = -60.0f;
    int curveTableSize = CurveTable::size;
    bool useMidSideMode = false;
    int midCompBy = 0;
    int sideCompBy = 2;
    std::array<float, 2> inputRms { 0.0f, 0.0f };
    /** The audio thread's copy of the preset property "bankB". */
    std::atomic<bool> bankBSelected { false };

    /** The history rate's limits, points per second. */
    static constexpr float minHistoryRate = 20.0f, maxHistoryRate = 2000.0f;
    /** The most points a scene may bring into one bank. */
    static constexpr int maxPointsPerBank = 256;

private:
    /** What the detector loop reads, once per block. */
    struct BlockSettings
    {
        float morph = 0.0f;
        double attackCoeff = 0.0, releaseCoeff = 0.0, smoothCoeff = 0.0, k = 0.0;
        int window = 4, historyStep = 73;
        bool usePeak = false, autoRelease = false, autoMakeup = false, playing = false, watched = false;
    };

    void makeParameters();
    void fillBank (int bank);

    // The steps of one block (at most the prepared length), in order.
    void processPiece (juce::AudioBuffer<float>& buffer) noexcept;
    void followCrossovers() noexcept;
    void designCrossovers (double sampleRate) noexcept;
    /** The band into bandBuffer, the bands outside it summed into outerBands, and with
        keepInput the block as it came into inputCopy. */
    void splitBands (const juce::AudioBuffer<float>& buffer, int n, bool keepInput) noexcept;
    BlockSettings readBlockSettings() noexcept;
    /** The envelopes, curve gains and smoothed gains of the block's channels. */
    void runDetectors (int channels, int n, BlockSettings& s) noexcept;
    /** One channel's envelope with the automatic release, sample by sample. */
    void followWithAutoRelease (int channel, int n, BlockSettings& s) noexcept;
    /** The traces' detector levels smoothed in place into envelopes. */
    void followEnvelopes (int channels, int n, const BlockSettings& s) noexcept;
    void smoothGains (int channels, int n, const BlockSettings& s) noexcept;
    /** Channel 0's operating points for the curve editor's queues. */
    void feedOperatingPoints (int n, const BlockSettings& s) noexcept;
    void recombine (juce::AudioBuffer<float>& buffer, int n) noexcept;
    void feedLevelHistory (const juce::AudioBuffer<float>& buffer, int n, const BlockSettings& s) noexcept;
    void applyOutputGain (juce::AudioBuffer<float>& buffer, int n, bool autoMakeup) noexcept;

    static float channelRMS (const juce::AudioBuffer<float>& buffer, int channel, int n) noexcept;

    int preparedBlock = 0;
    /** Each channel's detector envelope at each sample of the block, for the gain pass and the
        queues. */
    std::array<std::vector<float>, 2> envelopeTrace;

    /** The change messages leave parameterValueChanged, which may run on the audio thread, for
        the message thread. Declared last: it stops before anything else goes. */
    class MessageThreadWork : public DeferredNotifier::Client
    {
    public:
        explicit MessageThreadWork (CurvetteAP& c) : owner (c) {}
        ~MessageThreadWork() override { stopDeferredWork(); }
        void handleDeferredWork() override;

    private:
        CurvetteAP& owner;
    };
    MessageThreadWork messageThreadWork { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurvetteAP)
};
