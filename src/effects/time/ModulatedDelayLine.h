#pragma once

#include "engine/Resampler.h"
#include "engine/skipFader.h"
#include "framework/KnobGlide.h"

#include <atomic>

/** The swept delay line of the chorus, the flanger and the vibrato: each block is written into a
    circular line, an LFO value per sample becomes a read position trailing the write by
    offset + d x (1 - lfo), the depth d ramping across the block from the last block's (gliding
    over several blocks when a glide is set), and the line
    is read fractionally with jumps of more than 64 samples muted and crossfaded from the read
    position before them. Everything is sized in prepare; the block path never allocates. */
class ModulatedDelayLine
{
public:
    ModulatedDelayLine();

    /** Sizes the line (2 channels x lineLength) and the increments for blocks of up to maxBlockSize,
        clearing the line. Positions, the depth ramp and running fades carry on. Not the audio thread. */
    void prepare (int lineLength, int maxBlockSize);

    /** Audio thread: writes the first n samples of the block (up to two channels) at the write
        position with a gain ramp from startGain towards endGain. */
    void write (const juce::AudioBuffer<float>& block, int n, float startGain = 1.0f, float endGain = 1.0f) noexcept;

    /** With exact delays the read lands offset + d - lfo x d behind the sample written with it,
        so a delay of 0 is the input itself; without (the default) every read trails one sample
        more, which the chorus and the flanger keep as part of their sound. Not the audio thread. */
    void setExactDelay (bool exact) noexcept { readLead = exact ? 1.0f : 0.0f; }

    /** A new depth is reached over this many samples instead of one block, so that a depth thrown
        from one end to the other bends the pitch a little rather than reading backwards through
        the line. 0 (the default) reaches it within the block, as does the first block after
        prepare, when the line holds nothing yet to bend. Not the audio thread. */
    void setDepthGlide (int samples) noexcept { depthGlide.reset (juce::jmax (0, samples)); }

    /** Audio thread: turns n LFO values into read increments for a read that trails the write by
        offset + d - lfo x d samples, d ramping linearly from the last block's depth to depth (or
        to where the glide towards it has come), and moves both positions on by the block. */
    void sweep (const float* lfo, int n, float offset, float depth) noexcept;

    /** Audio thread: reads the span the last sweep described into the first n samples of wet
        (its first two channels), muting each jump and crossfading it out from the position read
        just before it. */
    void read (juce::AudioBuffer<float>& wet, int n) noexcept;

    /** Audio thread: silences the line; positions, depth and fades carry on. */
    void clear() noexcept { line.clear(); }

    /** The line's length in samples. Any thread. */
    int getLength() const noexcept { return lineLength.load (std::memory_order_relaxed); }
    /** How far the read trailed the write at the end of the last block, in samples. Any thread. */
    float getCurrentDelay() const noexcept { return currentDelay.load (std::memory_order_relaxed); }

    /** Audio thread state; the editors read only the two atomics above. */
    float writePosition = 0.0f;
    float readPosition = 0.0f;
    float previousDepth = 0.0f;
    const float* getIncrements() const noexcept { return increments.getData(); }
    const juce::Array<float>& getJumps() const noexcept { return resampler.jumpPositions; }

private:
    juce::AudioBuffer<float> line;
    juce::HeapBlock<float> increments;
    int maxBlock = 0;
    float readStart = 0.0f;
    /** The last read step of the previous block: the rate before a jump at a block's first sample. */
    float lastIncrement = 1.0f;
    bool lastWasJump = false;
    /** How far ahead of the written sample each read position is set: the resampler plays a
        position one sample after it is set, so 1 makes the delays exact. */
    float readLead = 0.0f;
    std::atomic<int> lineLength { 0 };
    std::atomic<float> currentDelay { 0.0f };
    LiveResampler resampler;
    SkipFader fader;
    KnobGlide::Ramp depthGlide { 0.0f };
    bool freshlyPrepared = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulatedDelayLine)
};
