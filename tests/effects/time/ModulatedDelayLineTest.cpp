/*
 * Checks three pieces the time effects build on: the gain-ramped copy into a circular buffer, the
 * length of a bar in samples, and the modulated delay line. The first two run through tables of
 * cases. The delay line is driven block by block through write, sweep and read with a hand-made
 * LFO array, after which its increments, current delay and list of jumps are inspected. One line
 * object serves a whole test, so its state carries over between blocks and, in the depth test,
 * between cases.
 */
#include "effects/time/CopyToCircularBuffer.h"
#include "effects/time/ModulatedDelayLine.h"
#include "parameters/BarPosition.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
// Channel 0 holds 1 to n and channel 1 the negatives, so a value tells which source sample it came
// from, and mixed-up channels show as a wrong sign.
juce::AudioBuffer<float> ramp (int channels, int n)
{
    juce::AudioBuffer<float> b (channels, n);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, (float) (i + 1) * (c == 0 ? 1.0f : -1.0f));
    return b;
}
}   // namespace

TEST (CopyToCircularBuffer, WritesAtThePositionWrapsAndRampsTheGain)
{
    struct Case
    {
        int length, position, n;
        float startGain, endGain;
    };
    // Four samples at position 8 of a line of 10 fill 8, 9, 0 and 1. Position 13 lies past the end
    // and must land on 3.
    const Case cases[] = { { 10, 2, 4, 1.0f, 1.0f }, { 10, 8, 4, 1.0f, 1.0f }, { 10, 13, 4, 1.0f, 1.0f }, { 10, 7, 6, 0.0f, 1.0f }, { 8, 0, 8, 0.5f, 0.25f }, { 8, 6, 5, 1.0f, 0.0f } };

    for (const auto& k : cases)
    {
        juce::AudioBuffer<float> line (2, k.length);
        line.clear();
        const auto source = ramp (2, k.n);
        CopyToCircularBuffer (&line, k.position, &source, k.startGain, k.endGain);
        // clear() sets a flag that lets JUCE treat the buffer as silent, so the copy has to reset
        // it as well as write the samples.
        EXPECT_FALSE (line.hasBeenCleared());

        std::vector<float> expected ((size_t) k.length, 0.0f);
        for (int i = 0; i < k.n; ++i)
        {
            // Dividing by n leaves the end gain for the block that follows: from 1 to 0 over 5
            // samples gives 1, 0.8, 0.6, 0.4 and 0.2.
            const float gain = k.startGain + (float) i * (k.endGain - k.startGain) / (float) k.n;
            expected[(size_t) ((k.position + i) % k.length)] = source.getSample (0, i) * gain;
        }
        for (int i = 0; i < k.length; ++i)
        {
            EXPECT_NEAR (line.getSample (0, i), expected[(size_t) i], 1.0e-5f) << "position " << k.position << " index " << i;
            EXPECT_NEAR (line.getSample (1, i), -expected[(size_t) i], 1.0e-5f);
        }
    }
}

TEST (EffectBar, CountsTwoToTwentyBeatsAtTheTempoAnd44100WithoutASignature)
{
    struct Case
    {
        bool signature;
        int numerator;
        double bpm, rate, slowest;
        int expected;
    };
    // A bar is beats x 60 / bpm x rate: 4 beats at 120 and 44100 give 88200. Beats are held to 2
    // to 20, so 25 count as 20 and give 480000. A tempo of 0 or NaN counts as 120, and the slowest
    // tempo is a floor, so 10 bpm with a floor of 20 gives 529200. Without a signature or a rate
    // the answer is a plain 44100.
    const Case cases[] = {
        { true, 4, 120.0, 44100.0, 0.0, 88200 },
        { true, 4, 60.0, 44100.0, 0.0, 176400 },
        { true, 4, 120.0, 48000.0, 0.0, 96000 },
        { false, 4, 120.0, 48000.0, 0.0, 44100 },
        { true, 4, 120.0, 0.0, 0.0, 44100 },
        { true, 1, 120.0, 48000.0, 0.0, 48000 },
        { true, 25, 120.0, 48000.0, 0.0, 480000 },
        { true, 3, 0.0, 48000.0, 0.0, 72000 },
        { true, 4, std::nan (""), 48000.0, 0.0, 96000 },
        { true, 4, 10.0, 44100.0, 20.0, 529200 },
    };
    for (const auto& k : cases)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (k.bpm);
        if (k.signature)
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { k.numerator, 4 });
        EXPECT_EQ (BarPosition::effectBarSamples (info, k.rate, k.slowest), k.expected) << k.numerator << " beats at " << k.bpm;
    }
    EXPECT_EQ (BarPosition::effectBarSamples (juce::Optional<juce::AudioPlayHead::PositionInfo>(), 48000.0), 44100);
}

TEST (ModulatedDelayLine, ADepthStepRampsTheDelayAcrossOneBlock)
{
    constexpr int n = 128;
    ModulatedDelayLine line;
    line.prepare (4096, n);
    const std::vector<float> flat ((size_t) n, 0.0f);
    juce::AudioBuffer<float> wet (2, n), input (2, n);
    input.clear();

    struct Case
    {
        float offset, from, to;
    };
    for (const auto& k : { Case { 0.0f, 0.0f, 0.0f }, Case { 0.0f, 0.0f, 300.0f }, Case { 2000.0f, 300.0f, 100.0f } })
    {
        // The first sweep settles the line at the old depth and takes up the change of offset
        // between cases, so the second sweep shows the depth step alone.
        line.previousDepth = k.from;
        line.sweep (flat.data(), n, k.offset, k.from);
        line.write (input, n);
        line.sweep (flat.data(), n, k.offset, k.to);
        // With the LFO at rest the read moves one sample a step, minus the depth's change spread evenly.
        for (int i = 1; i < n; ++i)
            EXPECT_NEAR (line.getIncrements()[i], 1.0f - (k.to - k.from) / (float) n, 1.0e-3f) << i;
        // The ramp ends one step short of its target: from 0 to 300 over 128 samples the last
        // delay is 300 - 2.34 = 297.66.
        EXPECT_NEAR (line.getCurrentDelay(), k.offset + k.to - (k.to - k.from) / (float) n, 0.05f);
        line.read (wet, n);
        EXPECT_TRUE (line.getJumps().isEmpty());
    }
}

TEST (ModulatedDelayLine, TheWriteWrapCausesNoJumpAndASquareJumpIsCrossfaded)
{
    constexpr int n = 256, length = 1000;
    ModulatedDelayLine line;
    line.prepare (length, n);
    juce::AudioBuffer<float> input (2, n), wet (2, n);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (input.getWritePointer (c), 0.5f, n);

    std::vector<float> lfo ((size_t) n, 0.3f);
    int jumps = 0;
    for (int block = 0; block < 12; ++block)   // passes the line's end several times
    {
        line.write (input, n);
        line.sweep (lfo.data(), n, 0.0f, 100.0f);
        line.read (wet, n);
        jumps += line.getJumps().size();
    }
    EXPECT_EQ (jumps, 0);

    // A square step of the LFO moves the read by 2 x 100 samples at once: muted and crossfaded,
    // so the constant input stays free of steps.
    for (int i = n / 2; i < n; ++i)
        lfo[(size_t) i] = -1.0f;
    // The line now holds nothing but 0.5, so a change in the output can only come from the jump.
    // Starting from the last sample before it includes the joint between blocks.
    float previous = wet.getSample (0, n - 1), largestStep = 0.0f;
    for (int block = 0; block < 3; ++block)
    {
        line.write (input, n);
        line.sweep (lfo.data(), n, 0.0f, 100.0f);
        line.read (wet, n);
        if (block == 0)
        {
            EXPECT_EQ (line.getJumps().size(), 1);
        }
        for (int i = 0; i < n; ++i)
        {
            largestStep = juce::jmax (largestStep, std::abs (wet.getSample (0, i) - previous));
            previous = wet.getSample (0, i);
        }
        // Holding the LFO at -1 keeps the step in the first block; the later blocks catch a fade
        // that runs on.
        std::fill (lfo.begin(), lfo.end(), -1.0f);
    }
    EXPECT_LT (largestStep, 0.05f);
}
