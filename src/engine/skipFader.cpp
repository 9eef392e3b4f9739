#include "engine/skipFader.h"
#include "effects/WideMix.h"

namespace
{
constexpr float silenceDb = -100.0f;

float dbToGainOrSilence (float db) noexcept
{
    return db > silenceDb ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

// Linear interpolation that is exact at both ends and never overshoots b.
float exactLerp (float a, float b, float t) noexcept
{
    if (t == 1.0f)
        return b;
    if ((a <= 0.0f && b >= 0.0f) || (a >= 0.0f && b <= 0.0f))
        return t * b + (1.0f - t) * a;
    const float x = a + t * (b - a);
    return (t > 1.0f) == (b > a) ? juce::jmax (b, x) : juce::jmin (b, x);
}
}   // namespace

SkipFader::SkipFader()
{
    fadeBuffer.setSize (2, 10 * fadeLength);
    fadeBuffer.clear();
    makeGainTables();
    fadeInGain.reset (fadeLength);
    fadeInGain.setCurrentAndTargetValue (0.0f);
}

void SkipFader::makeGainTables()
{
    const float tailLength = (float) fadeLength;
    tailGains.resize ((size_t) fadeLength);
    for (int i = 0; i < fadeLength; ++i)
        tailGains[(size_t) i] = dbToGainOrSilence (silenceDb * (float) i / tailLength);

    // The fade-in's own ramp, stepped exactly as addFade starts it.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> ramp;
    ramp.reset (fadeLength);
    ramp.setCurrentAndTargetValue (-80.0f);
    ramp.setTargetValue (0.0f);
    fadeInGains.resize ((size_t) fadeLength);
    for (auto& g : fadeInGains)
        g = dbToGainOrSilence (ramp.getNextValue());
}

void SkipFader::setFadeLength (int samples, int maxBlockSize)
{
    fadeLength = juce::jmax (1, samples);
    // A tail landing late in a long block must not wrap onto samples mixed earlier in it.
    fadeBuffer.setSize (2, juce::jmax (10 * fadeLength, maxBlockSize + 2 * fadeLength), false, true, true);
    fadeBuffer.clear();
    pendingSamples = 0;

    // A ring that shrank below the old position would otherwise stop declicking for good.
    fadePosition %= fadeBuffer.getNumSamples();

    makeGainTables();
    fadeInGain.reset (fadeLength);   // also ends a running ramp at its target
}

void SkipFader::addFade (double position, const juce::AudioBuffer<float>& source, float rate, float, int offset) noexcept
{
    fadeInGain.setCurrentAndTargetValue (-80.0f);
    fadeInGain.setTargetValue (0.0f);
    fadeInStep = 0;

    const int sourceLength = source.getNumSamples();
    if (position < 0.0 || position >= sourceLength || std::abs (rate) < 0.001f)
        return;

    float tailLength = (float) fadeLength;
    if ((double) fadeLength + position >= sourceLength)
        tailLength = (float) (sourceLength - position);
    const int numChannels = juce::jmin (2, source.getNumChannels());
    if (tailLength <= 0.0f || numChannels == 0)
        return;

    const int ringLength = fadeBuffer.getNumSamples();
    float p = (float) position;
    // A whole tail takes its gains from the table; a shortened one (a jump near the source's end)
    // falls by the same law over its own length, each gain a constant factor below the last.
    const bool wholeTail = tailLength == (float) fadeLength;
    const double fall = std::pow (10.0, (double) silenceDb / 20.0 / (double) tailLength);
    double shortGain = 1.0;

    const float* src[2] = { source.getReadPointer (0), source.getReadPointer (numChannels - 1) };
    float* ring[2] = { fadeBuffer.getWritePointer (0), fadeBuffer.getWritePointer (1) };
    const float last = (float) (sourceLength - 1);
    const int count = (int) std::ceil (tailLength);

    markPending (offset, count);

    // The tail lands in the ring in at most two runs: up to the ring's end, then from its start.
    int k = (int) (((juce::int64) offset + fadePosition) % ringLength);
    if (k < 0)
        k += ringLength;

    for (int i = 0; i < count; k = 0)
    {
        for (const int end = juce::jmin (count, i + ringLength - k); i < end; ++i, ++k, shortGain *= fall)
        {
            p += rate;
            // Within two samples of either end there is nothing safe to interpolate; once the
            // read has run past the end it is moving away from, nothing later lands either.
            if (p <= 1.0f || p + 1.0f >= last)
            {
                if ((rate > 0.0f && p + 1.0f >= last) || (rate < 0.0f && p <= 1.0f))
                    return;
                continue;
            }

            const float gain = wholeTail ? tailGains[(size_t) i] : (float) shortGain;
            // p is above 1 here, so truncation is the floor.
            const int lower = (int) p;
            const float t = p - (float) lower;
            const int upper = t > 0.0f ? lower + 1 : lower;

            for (int c = 0; c < numChannels; ++c)
                ring[c][k] = exactLerp (src[c][lower], src[c][upper], t) * gain;
        }
    }
}

void SkipFader::addShapedTail (const juce::AudioBuffer<float>& tail, int numSamples, int offset, bool restartFadeIn) noexcept
{
    if (restartFadeIn)
    {
        fadeInGain.setCurrentAndTargetValue (-80.0f);
        fadeInGain.setTargetValue (0.0f);
        fadeInStep = 0;
    }

    const int ringLength = fadeBuffer.getNumSamples();
    const int numChannels = juce::jmin (2, tail.getNumChannels());
    const int count = juce::jmin (numSamples, tail.getNumSamples(), ringLength);
    if (numChannels == 0 || count <= 0)
        return;

    markPending (offset, count);
    int k = (int) (((juce::int64) offset + fadePosition) % ringLength);
    if (k < 0)
        k += ringLength;

    // Like addFade's tails, it replaces what the ring held there, in at most two runs.
    const int firstRun = juce::jmin (count, ringLength - k);
    for (int c = 0; c < 2; ++c)
    {
        const float* src = tail.getReadPointer (juce::jmin (c, numChannels - 1));
        float* ring = fadeBuffer.getWritePointer (c);
        juce::FloatVectorOperations::copy (ring + k, src, firstRun);
        juce::FloatVectorOperations::copy (ring, src + firstRun, count - firstRun);
    }
}

void SkipFader::processFades (juce::dsp::AudioBlock<float> block) noexcept
{
    const int ringLength = fadeBuffer.getNumSamples();
    const int numSamples = (int) block.getNumSamples();
    if (fadePosition >= ringLength || numSamples == 0)
        return;

    const int numChannels = juce::jmin (2, (int) block.getNumChannels());
    float* ring[2] = { fadeBuffer.getWritePointer (0), fadeBuffer.getWritePointer (1) };

    int s = 0;
    for (; s < numSamples && fadeInGain.isSmoothing(); ++s)
    {
        fadeInGain.getNextValue();
        const float gain = fadeInGains[(size_t) juce::jmin (fadeInStep++, fadeLength - 1)];
        for (int c = 0; c < numChannels; ++c)
        {
            auto* out = block.getChannelPointer ((size_t) c);
            out[s] = out[s] * gain + ring[c][fadePosition];
            ring[c][fadePosition] = 0.0f;
        }
        advance (1);
    }
    if (s == numSamples)
        return;

    // Past the fade-in the gain holds, so the rest goes in runs up to the ring's end, as far
    // as tails are pending; beyond them the ring adds nothing and only the gain is left.
    const float gain = dbToGainOrSilence (fadeInGain.getTargetValue());
    const int tailsEnd = s + juce::jmin (numSamples - s, pendingSamples);
    while (s < tailsEnd)
    {
        const int run = juce::jmin (tailsEnd - s, ringLength - fadePosition);
        for (int c = 0; c < numChannels; ++c)
        {
            auto* out = block.getChannelPointer ((size_t) c) + s;
            auto* tail = ring[c] + fadePosition;
            for (int i = 0; i < run; ++i)
                out[i] = out[i] * gain + tail[i];
            juce::FloatVectorOperations::clear (tail, run);
        }
        s += run;
        advance (run);
    }
    if (s == numSamples)
        return;

    if (gain != 1.0f)
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::multiply (block.getChannelPointer ((size_t) c) + s, gain, numSamples - s);
    advance (numSamples - s);
}

void SkipFader::markPending (int offset, int count) noexcept
{
    const int ringLength = fadeBuffer.getNumSamples();
    int start = (int) ((juce::int64) offset % ringLength);
    if (start < 0)
        start += ringLength;
    // A tail that wraps past the read position's far side leaves the whole ring pending.
    pendingSamples = juce::jmax (pendingSamples, juce::jmin (ringLength, start + count));
}

void SkipFader::advance (int numSamples) noexcept
{
    fadePosition = (fadePosition + numSamples) % fadeBuffer.getNumSamples();
    pendingSamples = juce::jmax (0, pendingSamples - numSamples);
}

void SkipFader::processFades (juce::AudioBuffer<float>& buffer) noexcept
{
    // Blocks longer than the ring are mixed a ring at a time.
    for (int start = 0; start < buffer.getNumSamples();)
    {
        const int n = juce::jmin (buffer.getNumSamples() - start, fadeBuffer.getNumSamples());
        mixTails (buffer, start, n);
        start += n;
    }
}

void SkipFader::mixTails (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const int ringLength = fadeBuffer.getNumSamples();
    if (fadePosition >= ringLength)
        return;

    // Into a buffer marked clear every sample is copied, so that none of it is left unwritten
    // once the mark is off; otherwise only the samples that may hold a tail are mixed.
    const int withTails = buffer.hasBeenCleared() && pendingSamples > 0 ? numSamples : juce::jmin (numSamples, pendingSamples);
    const int firstRun = juce::jmin (withTails, ringLength - fadePosition);
    const int secondRun = withTails - firstRun;

    if (withTails > 0 && ! fadeBuffer.hasBeenCleared())
    {
        // Each ring sample is mixed and cleared in the one pass. Into a buffer marked clear the
        // first run is copied, which takes the mark off, and every later run is added, as
        // addFrom does: a -0 tail then comes out as 0 + -0 wherever addFrom would have added.
        bool copyFirst = buffer.hasBeenCleared();
        const auto mixAndClear = [&copyFirst] (float* __restrict out, float* __restrict tail, int n) noexcept {
            if (n <= 0)
                return;
            if (copyFirst)
            {
                copyFirst = false;
                std::copy (tail, tail + n, out);
                std::fill (tail, tail + n, 0.0f);
                return;
            }
            WideMix::addAndClear (out, tail, n);
        };
        const int numChannels = juce::jmin (2, buffer.getNumChannels());
        for (int c = 0; c < 2; ++c)
        {
            float* ring = fadeBuffer.getWritePointer (c);
            if (c < numChannels)
            {
                float* out = buffer.getWritePointer (c, startSample);
                mixAndClear (out, ring + fadePosition, firstRun);
                mixAndClear (out + firstRun, ring, secondRun);
            }
            else
            {
                std::fill (ring + fadePosition, ring + fadePosition + firstRun, 0.0f);
                std::fill (ring, ring + secondRun, 0.0f);
            }
        }
        if (fadePosition == 0 && numSamples == ringLength)
            fadeBuffer.clear();
    }

    advance (numSamples);
}
