#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>
#include <array>
#include <atomic>

#include "parameters/minBlepGenerator.h"

/** One cycle of a periodic waveform in a 1024-point table, and the playback state its clients share.

    The table is rebuilt off the audio thread by the generator's own "wave renderer" thread
    whenever a shape setting changes; its jumps are band-limited with minimum-phase steps. The
    finished table reaches readers through a double buffer with an atomic index: a lookup never
    takes a lock, never waits and never frees anything.

    The generator never applies volume, pan, offset or stereo itself: its clients do. */
class WaveGenerator : public juce::ChangeBroadcaster
{
public:
    enum WaveType
    {
        Sine = 0,
        SawDown,
        SawUp,
        Triangle,
        Square,
        Noise
    };

    static constexpr int numWaveTypes = 6;
    static constexpr int tableLength = 1024;

    /** Starts the render thread, which renders a first table at once. */
    WaveGenerator();

    /** Stops a running render pass (waiting up to a second) before the tables go. */
    ~WaveGenerator() override;

    /** Asks for a new table. A request made during a pass is kept: another pass follows it. */
    void requestRender();

    /** Sets the wave type (limited to the six known types) and asks for a new table. */
    void setWaveType (int newType);

    /** Maps any stored wave type onto one of the six known types. */
    static int limitWaveType (int type) noexcept { return juce::jlimit (0, numWaveTypes - 1, type); }

    /** The wave's value at an angle in radians, read from the current table with linear interpolation.
        Lock-free and wait-free for the reader; safe from any number of threads. */
    float getValueAt (float angle) noexcept;

    /** Holds on to the published table for a run of lookups: it announces itself once, where
        getValueAt announces itself for every value, so a block of values costs one hand-over
        check instead of one per sample. The renderer cannot hand over a new table while a
        reader holds the one it would overwrite, so hold it for about one block, not longer.
        Any thread; lock-free and wait-free. */
    class TableReader
    {
    public:
        explicit TableReader (WaveGenerator& generator) noexcept;
        ~TableReader();

        /** As getValueAt, from the held table. */
        float valueAt (float angle) const noexcept;

    private:
        WaveGenerator& owner;
        int index = 0;

        JUCE_DECLARE_NON_COPYABLE (TableReader)
    };

    /** Copies the last rendered table of one wave type (for the wave chooser's icons). */
    void copyWaveTable (int type, float* destination) const;

    /** Number of tables handed over so far; lets a viewer or a test see that a new table arrived. */
    int getNumTablesHandedOver() const noexcept { return handOvers.load(); }

    /** Step length in table samples that the last render pass used. */
    int getLastStepLength() const noexcept { return lastStepLength.load(); }

    /** The client's prepare sequence: sample rate, ready flag, gain ramps of a tenth of a second. */
    void prepare (double newSampleRate);

    /** Sets the per-sample angle steps from the client's base step (radians per sample at its rate). */
    void setBaseAngleDelta (float baseAngleDelta) noexcept;

    /** The tone's distance from the master pitch in semitones. */
    float getToneOffset() const noexcept;

    /** Writes the generator's keys directly onto the node. */
    void saveScene (juce::ValueTree tree) const;

    /** Reads the generator's keys from the node, then asks for a new table. */
    void loadScene (juce::ValueTree tree);

    // Shape: a change takes effect with the next render request.
    std::atomic<int> waveType { Square };
    std::atomic<float> blepOvertoneDepth { 128.0f };   // higher keeps more overtones in each jump
    std::atomic<float> masterPitchOffset { 1.0f };     // ratio; 2 = an octave up
    std::atomic<float> toneRatio { 1.0f };             // the table holds toneRatio / masterPitchOffset cycles
    std::atomic<float> skew { 0.0f };                  // phase warp, -1..1
    std::atomic<bool> blepEnabled { true };

    // Playback state, advanced and read by the clients.
    std::atomic<float> masterAngleDelta { 0.0f };
    std::atomic<float> toneAngleDelta { 0.0f };
    std::atomic<float> angleIncrement { 0.1f };
    std::atomic<float> currentAngle { 0.0f };
    std::atomic<float> sampleRate { 44100.0f };
    std::atomic<float> volume { 1.0f };
    std::atomic<float> pan { 0.5f };
    std::atomic<float> offset { 0.0f };
    std::atomic<float> phaseAngleTarget { 0.0f };   // phase offset in radians
    std::atomic<bool> stereo { false };
    std::atomic<bool> hardSync { true };
    std::atomic<bool> ready { false };

    // Per-channel gains of the LFO plug-in; touched only by its audio thread and its prepare.
    juce::SmoothedValue<float> leftGain { 0.0f }, rightGain { 0.0f };

private:
    class WaveRenderer : public juce::Thread
    {
    public:
        explicit WaveRenderer (WaveGenerator& ownerToUse);
        void run() override;

        MinBlepGenerator stepGenerator;
        std::array<std::array<float, tableLength>, numWaveTypes> typeTables {};
        juce::CriticalSection typeTablesLock;

    private:
        bool renderPass();
        void buildStepTable (float depth);
        static float waveValue (int type, float theta, juce::Random& random) noexcept;
        bool applyPendingSteps (std::array<float, tableLength>& table);

        WaveGenerator& owner;
        std::array<float, tableLength> work {};
        std::vector<float> resampleSource;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveRenderer)
    };

    bool publish (const std::array<float, tableLength>& table);

    std::array<std::array<float, tableLength>, 2> buffers {};
    std::atomic<int> publishedIndex { 0 };
    std::array<std::atomic<int>, 2> readers {};
    std::atomic<int> handOvers { 0 };
    std::atomic<int> lastStepLength { 0 };

    WaveRenderer renderer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGenerator)
};

// In the header so that a block loop inlines its lookups.
inline float WaveGenerator::TableReader::valueAt (float angle) const noexcept
{
    const auto& table = owner.buffers[(size_t) index];
    constexpr auto n = (float) tableLength;
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;

    float position = std::isfinite (angle) ? n * angle / twoPi : 0.0f;
    position -= std::floor (position / n) * n;
    if (position >= n || position < 0.0f)
        position = 0.0f;

    const int i = (int) position;
    const float fraction = position - (float) i;
    const float a = table[(size_t) i];
    const float b = table[(size_t) ((i + 1) % tableLength)];
    return a + fraction * (b - a);
}
