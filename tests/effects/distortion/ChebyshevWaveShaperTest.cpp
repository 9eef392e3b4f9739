#include "effects/distortion/ChebyshevWaveShaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
juce::AudioBuffer<float> constantBlock (int n, float v)
{
    juce::AudioBuffer<float> b (2, n);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (b.getWritePointer (c), v, n);
    return b;
}

float sine (juce::int64 i) { return 0.6f * std::sin (0.013f * (float) i) + 0.2f * std::sin (0.091f * (float) i); }
}   // namespace

// A constant 1.0 settles, after the interpolators' start, at the polynomial's value without its lowest term.
TEST (ChebyshevWaveShaper, ConstantOneSettlesAtEachOrdersValue)
{
    struct Case
    {
        int order;
        float expected;
    };
    for (const auto& c : { Case { 2, 2.0f }, Case { 3, 4.0f }, Case { 4, 0.0f }, Case { 5, -4.0f } })
    {
        ChebyshevWaveShaper shaper;
        shaper.setOrder (c.order);
        shaper.prepare (256);
        juce::AudioBuffer<float> b;
        for (int k = 0; k < 8; ++k)
        {
            b = constantBlock (256, 1.0f);
            shaper.processBlock (b);
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; i += 37)
                EXPECT_NEAR (b.getSample (ch, i), c.expected, 1.0e-3f) << "order " << c.order;
    }
}

// Orders outside 2..5 (the unset 0 among them) and an unprepared shaper leave the block bit-identical.
TEST (ChebyshevWaveShaper, OtherOrdersAndUnpreparedLeaveTheBlockAlone)
{
    struct Case
    {
        int order;
        bool prepared;
    };
    for (const auto& c : { Case { 0, true }, Case { 6, true }, Case { 1, true }, Case { 3, false } })
    {
        ChebyshevWaveShaper shaper;
        if (c.order != 0)
            shaper.setOrder (c.order);
        if (c.prepared)
            shaper.prepare (128);
        juce::AudioBuffer<float> b (2, 128), original (2, 128);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                b.setSample (ch, i, sine (i + 100 * ch));
        original.makeCopyOf (b);
        shaper.processBlock (b);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (0, std::memcmp (b.getReadPointer (ch), original.getReadPointer (ch), sizeof (float) * 128)) << c.order;
    }
}

// One long block and the same signal in equal blocks give the same samples, at every order and
// for pieces short enough to hand the filter over between blocks after one, two or three
// samples: each input sample yields exactly 2 x order raised samples, so no block drops one.
TEST (ChebyshevWaveShaper, EqualBlocksJoinWithoutSeam)
{
    constexpr int total = 3840;
    for (int piece : { 1, 2, 3, 5, 256 })
        for (int order = 2; order <= 5; ++order)
        {
            ChebyshevWaveShaper whole, pieces;
            whole.setOrder (order);
            pieces.setOrder (order);
            whole.prepare (total);
            pieces.prepare (total);

            juce::AudioBuffer<float> longBlock (2, total);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < total; ++i)
                    longBlock.setSample (ch, i, sine (i + 50 * ch));
            juce::AudioBuffer<float> split;
            split.makeCopyOf (longBlock);

            whole.processBlock (longBlock);
            for (int start = 0; start < total; start += piece)
            {
                juce::AudioBuffer<float> view (split.getArrayOfWritePointers(), 2, start, piece);
                pieces.processBlock (view);
            }
            // The first piece's length differs from the long block's only in what follows it. At
            // a seam the filter's last inputs are kept in single precision, as the up step draws
            // them, so samples agree to rounding relative to their size.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < total; ++i)
                {
                    const float expected = longBlock.getSample (ch, i);
                    ASSERT_NEAR (split.getSample (ch, i), expected, 1.0e-6f * std::max (1.0f, std::abs (expected)))
                        << "order " << order << ", pieces of " << piece << ", channel " << ch << " at " << i;
                }
        }
}

// A one-channel block is shaped as the left channel of a stereo one; when the input stops, the
// filter's tail ends in exact zeros instead of fading through denormals.
TEST (ChebyshevWaveShaper, MonoBlocksAndSilentTail)
{
    for (int order = 2; order <= 5; ++order)
    {
        ChebyshevWaveShaper stereo, mono;
        for (auto* s : { &stereo, &mono })
        {
            s->setOrder (order);
            s->prepare (300);
        }
        for (int k = 0; k < 6; ++k)
        {
            juce::AudioBuffer<float> pair (2, 300), single (1, 300);
            for (int i = 0; i < 300; ++i)
            {
                const float v = k < 3 ? sine (300 * k + i) : 0.0f;
                pair.setSample (0, i, v);
                pair.setSample (1, i, -0.5f * v);
                single.setSample (0, i, v);
            }
            stereo.processBlock (pair);
            mono.processBlock (single);
            for (int i = 0; i < 300; ++i)
                ASSERT_EQ (single.getSample (0, i), pair.getSample (0, i)) << "order " << order << ", block " << k << " at " << i;
            if (k == 5)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 300; ++i)
                        ASSERT_EQ (pair.getSample (ch, i), 0.0f) << "order " << order << " at " << i;
            }
        }
    }
}

// A zero-length block writes nothing and marks the buffer as not clear; the shaper polynomial
// matches powf within rounding.
TEST (ChebyshevWaveShaper, EmptyBlockAndPolynomials)
{
    ChebyshevWaveShaper shaper;
    shaper.setOrder (2);
    shaper.prepare (64);
    juce::AudioBuffer<float> empty (2, 0);
    empty.clear();
    shaper.processBlock (empty);
    EXPECT_FALSE (empty.hasBeenCleared());

    for (float x : { -1.3f, -0.7f, 0.0f, 0.25f, 0.9f })
    {
        EXPECT_NEAR (ChebyshevWaveShaper::shape (2, x), 2.0f * x * x, 1.0e-5f);
        EXPECT_NEAR (ChebyshevWaveShaper::shape (3, x), 4.0f * std::pow (x, 3.0f), 1.0e-5f);
        EXPECT_NEAR (ChebyshevWaveShaper::shape (4, x), 8.0f * std::pow (x, 4.0f) - 8.0f * x * x, 1.0e-5f);
        EXPECT_NEAR (ChebyshevWaveShaper::shape (5, x), 16.0f * std::pow (x, 5.0f) - 20.0f * std::pow (x, 3.0f), 1.0e-4f);
    }
}
