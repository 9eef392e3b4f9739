#include "engine/skipFader.h"
#include <gtest/gtest.h>

#include <random>

namespace
{
juce::AudioBuffer<float> rampSource (int length)
{
    juce::AudioBuffer<float> source (2, length);
    for (int i = 0; i < length; ++i)
    {
        source.setSample (0, i, (float) i);
        source.setSample (1, i, -(float) i);
    }
    return source;
}

float dbOf (float gain) { return juce::Decibels::gainToDecibels (gain, -200.0f); }
} // namespace

TEST (SkipFader, RingIsTenFadeLengths)
{
    SkipFader fader;
    EXPECT_EQ (fader.getFadeLength(), 2000);
    EXPECT_EQ (fader.getRingLength(), 20000);
    fader.setFadeLength (441);
    EXPECT_EQ (fader.getRingLength(), 4410);
}

// With blocks longer than the ring, a tail landing late in a block would wrap onto samples
// already mixed and be heard a ring length early.
TEST (SkipFader, ATailLateInALongBlockIsHeardWhereItLands)
{
    SkipFader fader;
    fader.setFadeLength (480, 8192);
    const auto source = rampSource (10000);
    fader.addFade (1000.0, source, 1.0f, 0.0f, 5000);

    juce::AudioBuffer<float> block (2, 8192);
    block.clear();
    fader.processFades (block);
    EXPECT_EQ (block.getMagnitude (0, 0, 5000), 0.0f);
    EXPECT_FLOAT_EQ (block.getSample (0, 5000), 1001.0f);
}

TEST (SkipFader, TailFallsToSilenceWhileNewMaterialFadesIn)
{
    SkipFader fader;
    fader.setFadeLength (480);
    const auto source = rampSource (10000);
    fader.addFade (1000.0, source, 1.0f, 0.0f, 0);

    // Tail only: the old material continues from 1001 and falls linearly in dB to -100.
    juce::AudioBuffer<float> tail (2, 480);
    tail.clear();
    fader.processFades (tail);
    EXPECT_FLOAT_EQ (tail.getSample (0, 0), 1001.0f);
    EXPECT_FLOAT_EQ (tail.getSample (1, 0), -1001.0f);
    for (int i : { 1, 120, 240, 479 })
        EXPECT_NEAR (dbOf (tail.getSample (0, i) / (1001.0f + (float) i)), -100.0f * (float) i / 480.0f, 0.01f) << i;

    // New material: a constant 1 rises from -80 dB to exactly unity over the fade length.
    fader.addFade (5000.0, source, 0.0f, 0.0f, 0);   // rate 0: no tail, ramp only
    juce::AudioBuffer<float> next (2, 480);
    next.clear();
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (next.getWritePointer (c), 1.0f, 480);
    fader.processFades (juce::dsp::AudioBlock<float> (next));
    EXPECT_NEAR (dbOf (next.getSample (0, 0)), -80.0f + 80.0f / 480.0f, 0.01f);
    EXPECT_NEAR (dbOf (next.getSample (0, 240)), -80.0f + 80.0f * 241.0f / 480.0f, 0.01f);
    EXPECT_EQ (next.getSample (0, 479), 1.0f);
}

TEST (SkipFader, TailIsHeardOnceAndReadsBackwardsAtNegativeRate)
{
    SkipFader fader;
    fader.setFadeLength (100);
    const auto source = rampSource (4000);
    fader.addFade (1000.0, source, -1.0f, 0.0f, -1);

    juce::AudioBuffer<float> out (2, 1000);
    out.clear();
    fader.processFades (out);
    // Offset -1: the slot before the block got the first sample (999), so the block starts at 998.
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 998.0f * std::pow (10.0f, -100.0f / 100.0f / 20.0f));

    // The ring wraps round to the same slots: they must be empty now.
    juce::AudioBuffer<float> again (2, 1000);
    again.clear();
    fader.processFades (again);
    EXPECT_EQ (again.getMagnitude (0, 1000), 0.0f);
}

TEST (SkipFader, CaptureNearTheEndIsShortenedAndEdgesAreSkipped)
{
    SkipFader fader;
    fader.setFadeLength (100);
    const auto source = rampSource (1000);
    fader.addFade (960.0, source, 1.0f, 0.0f, 0);

    juce::AudioBuffer<float> out (2, 100);
    out.clear();
    fader.processFades (out);
    // Reads 961 .. 997: positions within two samples of the end write nothing.
    EXPECT_GT (out.getSample (0, 36), 0.0f);
    EXPECT_EQ (out.getMagnitude (0, 37, 63), 0.0f);
}

TEST (SkipFader, ShrinkingTheRingKeepsDeclicking)
{
    SkipFader fader;
    juce::AudioBuffer<float> block (2, 5000);
    block.clear();
    for (int i = 0; i < 3; ++i)
        fader.processFades (block);   // position now 15000 of 20000

    fader.setFadeLength (441);   // ring of 4410, below the old position
    const auto source = rampSource (4000);
    fader.addFade (1000.0, source, 1.0f, 0.0f, 0);
    juce::AudioBuffer<float> out (2, 441);
    out.clear();
    fader.processFades (out);
    EXPECT_FLOAT_EQ (out.getSample (0, 0), 1001.0f);
}

TEST (SkipFader, WholeRingBlockMixesAndClearsInOnePass)
{
    SkipFader fader;
    fader.setFadeLength (50);
    const auto source = rampSource (1000);
    fader.addFade (100.0, source, 1.0f, 0.0f, 10);

    juce::AudioBuffer<float> out (2, 500);
    out.clear();
    fader.processFades (out);
    EXPECT_FLOAT_EQ (out.getSample (0, 10), 101.0f);
    out.clear();
    fader.processFades (out);
    EXPECT_EQ (out.getMagnitude (0, 500), 0.0f);
}

// A jump while new material is still fading in starts the fade-in again from the bottom, at the
// fader's current length.
TEST (SkipFader, AJumpDuringAFadeInStartsItAgain)
{
    SkipFader fader;
    const auto source = rampSource (4000);
    for (int length : { 480, 100 })
    {
        fader.setFadeLength (length);
        juce::AudioBuffer<float> block (2, length / 2);
        for (int jump = 0; jump < 2; ++jump)
        {
            fader.addFade (1000.0, source, 0.0f, 0.0f, 0);   // rate 0: no tail, ramp only
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (block.getWritePointer (c), 1.0f, length / 2);
            fader.processFades (juce::dsp::AudioBlock<float> (block));
            EXPECT_NEAR (dbOf (block.getSample (1, 0)), -80.0f + 80.0f / (float) length, 0.01f) << length;
            EXPECT_NEAR (dbOf (block.getSample (0, length / 2 - 1)), -80.0f + 40.0f, 0.01f) << length;
        }
    }
}

// Tails mixed into a block marked clear come out exactly as the buffer's own add would give them:
// the first run copied, every later run (the ring's wrap, the other channel) added to silence, so
// a -0 tail sample leaves as +0 there. Mixing in one pass must not change a bit of that.
TEST (SkipFader, TailsIntoABlockMarkedClearComeOutAsTheBuffersOwnAdd)
{
    juce::AudioBuffer<float> source (2, 1000);
    for (int i = 0; i < 1000; ++i)
    {
        source.setSample (0, i, 1.0f);
        source.setSample (1, i, -0.0f);
    }
    for (const bool markedClear : { true, false })
    {
        SkipFader fader;
        fader.setFadeLength (50);   // a ring of 500
        juce::AudioBuffer<float> block (2, 480);
        block.clear();
        fader.processFades (block);   // the ring now stands at 480
        fader.addFade (100.0, source, 1.0f, 0.0f, 0);   // lands on 480..499 and wraps onto 0..29

        juce::AudioBuffer<float> out (2, 60);
        out.clear();
        if (! markedClear)
            out.getWritePointer (0);   // the same silence, no longer marked
        fader.processFades (out);
        for (int i = 0; i < 60; ++i)
        {
            EXPECT_EQ (out.getSample (0, i) > 0.0f, i < 50) << "sample " << i;
            EXPECT_FALSE (std::signbit (out.getSample (1, i))) << "sample " << i << (markedClear ? ", marked clear" : "");
        }
    }
}

// Only the stretch of ring a tail may still occupy is mixed: the rest is known to be silent. A
// model ring that mixes every sample must hear the same, to the bit, whatever the block sizes and
// wherever the tails land (late in a block, across the ring's end, before the block).
TEST (SkipFader, MixesEveryTailSampleWhereverItLands)
{
    constexpr int fadeLength = 64;
    SkipFader fader;
    fader.setFadeLength (fadeLength, 512);
    const int ring = fader.getRingLength();
    std::vector<float> model[2] = { std::vector<float> ((size_t) ring), std::vector<float> ((size_t) ring) };
    int modelPosition = 0;

    std::mt19937 random (3);
    std::uniform_int_distribution<int> blockSize (1, 512), tailLength (1, fadeLength), offset (-20, 700), chance (0, 3);
    juce::AudioBuffer<float> tail (2, fadeLength), block (2, 512);
    for (int round = 0; round < 400; ++round)
    {
        if (chance (random) == 0)
        {
            const int length = tailLength (random), at = offset (random);
            for (int i = 0; i < length; ++i)
            {
                tail.setSample (0, i, (float) (round * 1000 + i + 1));
                tail.setSample (1, i, -(float) (round * 1000 + i + 1));
            }
            fader.addShapedTail (tail, length, at);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < length; ++i)
                    model[c][(size_t) (((modelPosition + at + i) % ring + ring) % ring)] = tail.getSample (c, i);
        }

        // The block call also fades the new material in: under silence that leaves the tails alone.
        const int n = blockSize (random);
        const float input = round % 2 == 0 ? 0.5f : 0.0f;
        juce::AudioBuffer<float> out (block.getArrayOfWritePointers(), 2, n);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (out.getWritePointer (c), input, n);
        if (round % 2 == 0)
            fader.processFades (out);
        else
            fader.processFades (juce::dsp::AudioBlock<float> (out));

        for (int i = 0; i < n; ++i, modelPosition = (modelPosition + 1) % ring)
            for (int c = 0; c < 2; ++c)
            {
                EXPECT_EQ (out.getSample (c, i), input + model[c][(size_t) modelPosition]) << "round " << round << ", sample " << i;
                model[c][(size_t) modelPosition] = 0.0f;
            }
    }
}
