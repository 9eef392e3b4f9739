#pragma once

#include "parameters/ParameterReferencer.h"

#include <juce_dsp/juce_dsp.h>
#include <array>
#include <atomic>

/** The one stereo filter section that the filters and equalisers share: up to eight identical
    biquad stages of one of eight kinds, run in double precision, whose coefficients glide to
    every new design instead of jumping, and beside them an all-pass cascade at the same
    frequency and Q that owners run on dry copies so that dry and wet stay in phase.

    Threads. The coefficient ramps, the filters and their coefficient objects belong to the
    audio thread alone. A design made on another thread is stored whole under bandLock and
    counted in designSerial; the audio thread takes it at its next block with a try-lock, so it
    never waits and never reads a half-written design (a busy lock only delays it a block).
    Response views copy the last design under bandLock and evaluate it after releasing it, so
    they never read gliding coefficients. The fields that editors write are atomics, read once
    per block. */
class FilterBand
{
public:
    /** The kinds filterType takes; 7 and 8 are designed alike. */
    enum Type : int
    {
        lowPass = 1,
        highPass,
        bandPass,
        notch,
        lowShelf,
        highShelf,
        peak,
        peak2
    };
    static constexpr int maxStages = 8;
    static constexpr int workChannels = 2;
    static constexpr int workSamples = 4096;

    /** Normalised biquad coefficients: b0, b1, b2, a1, a2 (all over a0). */
    using Stage = std::array<double, 5>;
    /** One design: every stage of the audible cascade and of the all-pass cascade alike. */
    struct Design
    {
        Stage filter {}, phase {};
        double sampleRate = 44100.0;
    };

    /** A linear ramp between two values, renewed per sample or per block. */
    template <typename T>
    struct Ramp
    {
        T current {}, target {}, step {};
        int countdown = 0, length = 0;

        /** Starts a glide to v, or jumps when the length is 0; an equal target leaves it alone. */
        void setTarget (T v) noexcept;
        /** One sample; true while it was gliding. */
        bool advance() noexcept;
        /** n samples at once. */
        void skip (int n) noexcept;
        bool isGliding() const noexcept { return countdown > 0; }
    };

    /** Any thread; designs nothing yet (the band passes audio untouched until designed). */
    FilterBand();
    ~FilterBand();

    /** Glides coefficients over trunc(sampleRate / 100) samples from the audio thread's next
        block on; a glide in progress restarts from where it stands. Any thread. */
    void reset (float sampleRate);
    /** Designs both cascades for the current type and order, sets enabled and set and the
        smoothed values without a glide, and stores the design for the audio thread. Any thread
        but the audio one (it takes bandLock). A rate, frequency or Q of 0 designs nothing. */
    void rebuildFilterCascades (float sampleRate, float frequency, float q, float gain);

    /** The design for the current type and order (single or double precision maths), with the
        frequency held to 20 Hz .. min (20 kHz, 0.49 x rate). Any thread; no lock, no allocation. */
    Design makeDesign (double sampleRate, double frequency, double q, double gain, bool singlePrecision) const noexcept;
    /** Stores a design made off the audio thread for its next block. Takes bandLock. */
    void storeDesign (const Design& design);
    /** Audio thread: makes the design the ramps' targets at once and publishes it for views
        with a try-lock (retried at the next block when the lock is busy). No allocation. */
    void applyDesign (const Design& design) noexcept;
    /** A copy of the last design, or false when none was made. Any thread but the audio one. */
    bool copyDesign (Design& out) const;
    /** The cascade's magnitude at hz for a design and a number of stages. */
    static double magnitudeAt (const Design& design, double hz, int stages) noexcept;

    /** Audio thread: filters the block in place through the audible cascade, when enabled and
        set. Blocks longer than the work buffer are filtered in pieces. No allocation, no wait. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    /** Audio thread: the same through the all-pass cascade; ignores enabled and set. */
    void process_phaseOnly (juce::AudioBuffer<float>& buffer) noexcept;
    /** Audio thread: takes a new design as process does; then, when process would run the
        audible cascade on both channels with coefficients that don't glide this block, points
        coefficients and state at its stages for a caller that runs them itself (and snaps the
        memories at the end as process does) and returns the stages in use; otherwise 0, and
        process must run. No allocation, no wait. */
    int steadyCascade (const Stage*& coefficients, std::array<std::array<double, 2>, 2>*& state) noexcept;
    /** Audio thread: silences every filter's memory (coefficients and ramps stay). */
    void clearState() noexcept;
    /** Audio thread: number of stages in use this block (order held to 1..8). */
    int stagesInUse() const noexcept { return juce::jlimit (1, maxStages, order.load (std::memory_order_relaxed)); }

    // Fields, in the order owners know them.

    /** Guards designs and the copies views take of them. */
    mutable juce::CriticalSection bandLock;
    std::atomic<int> filterType { peak2 };
    std::atomic<int> order { 1 };
    std::atomic<bool> enabled { false }, set { false };
    std::atomic<bool> use_L { true }, use_R { true };
    juce::WeakReference<MidiParam> frequencyParam, gainParam, qParam;
    /** Glided by the band's owner on one thread (the auto-filter's audio thread). */
    juce::SmoothedValue<float> smoothedFrequency { 0.0f }, smoothedGain { 0.0f }, smoothedQ { 0.0f };
    /** Set by every design; cleared by the owner that recomputes responseCurve. */
    std::atomic<bool> responseChanged { true };
    /** Message thread: the owner's response at its display points and the path drawn from it. */
    juce::Array<double> responseCurve;
    juce::Path responsePath;
    juce::Colour bandColour { juce::Colours::orange };

private:
    /** One biquad's two state values per channel, in the transposed direct form II. */
    using StageState = std::array<std::array<double, 2>, 2>;
    static_assert (workChannels == 2);
    struct Cascade
    {
        /** The coefficients the filters run with (b0, b1, b2, a1, a2), renewed from the ramps. */
        std::array<Stage, maxStages> coefficients {};
        std::array<StageState, maxStages> state {};
        std::array<std::array<Ramp<double>, 5>, maxStages> ramps;
    };

    void takeStoredDesign() noexcept;
    void takeRampLength() noexcept;
    void setTargets (const Design& design) noexcept;
    void runCascade (Cascade& cascade, juce::AudioBuffer<float>& buffer) noexcept;
    void runPiece (Cascade& cascade, juce::AudioBuffer<float>& buffer, int start, int n) noexcept;
    void runStage (Cascade& cascade, int stage, int channels, int n) noexcept;
    /** Every stage in turn on each sample, straight on the block, while no coefficient glides. */
    void runSteady (Cascade& cascade, juce::AudioBuffer<float>& buffer, int start, int n, int channels, int stages) noexcept;
    /** True when every stage in use is the identity with silent memories on these channels. */
    static bool passesUnchanged (const Cascade& cascade, int stages, const int* channel, int channels) noexcept;

    juce::AudioBuffer<double> workBuffer { workChannels, workSamples };
    Cascade filterCascade, phaseCascade;

    // Guarded by bandLock.
    Design lastDesign;
    // Written under bandLock; the audio thread compares its own copy.
    std::atomic<juce::uint32> designSerial { 0 };
    juce::uint32 takenSerial = 0;
    // Audio thread: a design of its own not yet published (the lock was busy).
    Design unpublished;
    bool hasUnpublished = false;
    // Ramp length asked for by reset, taken by the audio thread; -1 for none.
    std::atomic<int> pendingRampLength { -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterBand)
};
