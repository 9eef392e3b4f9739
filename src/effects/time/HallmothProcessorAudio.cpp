/*
 * Runs the reverb's audio path. processBlock_internal copies the input into a private stereo
 * buffer, sends that through convolution, pre-delay, equaliser and compressor, and blends it into
 * the dry block, which stays untouched until then. The check for invalid samples brackets the
 * chain: first to keep them out of the stages' memories, then to catch any that the stages
 * produced. The feedback flag outlives the block: once followLevels raises it, later blocks are
 * silenced for as long as it stays up.
 */
#include "effects/time/HallmothProcessor.h"
#include "effects/time/InvalidSamples.h"

int HallmothProcessor::getPreDelaySamples() const noexcept
{
    auto* self = const_cast<HallmothProcessor*> (this);
    const float ms = self->getMidiParam (2)->getValueObject()->value.load (std::memory_order_relaxed);
    // The instance's own rate; a fraction of a sample rounds the delay up.
    const double d = (double) currentSampleRate / 1000.0 * juce::jlimit (0.0f, 200.0f, std::isfinite (ms) ? ms : 0.0f);
    // 15 ms at 44100 Hz is 661.5 samples and gives 662. The tiny subtraction stops a product that
    // rounding left just above a whole number from gaining a sample.
    return (int) std::ceil (d - 1e-9);
}

void HallmothProcessor::delayWet (int n) noexcept
{
    const int length = preDelayLine.getNumSamples();
    if (length == 0)
        return;
    // Reading further back than this would reach samples that the write below has just replaced.
    const int d = juce::jmin (getPreDelaySamples(), length - n);
    const int w = preDelayWrite % length;

    // With length 24000, w 23800 and n 512, 200 samples go to the end and 312 to the start. A
    // delay of 480 then reads from 23320 in one piece, and the next write begins at 312. Writing
    // before reading lets a delay of 0 return the current block.
    const int first = juce::jmin (n, length - w);
    for (int c = 0; c < 2; ++c)
    {
        preDelayLine.copyFrom (c, w, wetBuffer, c, 0, first);
        if (n > first)
            preDelayLine.copyFrom (c, 0, wetBuffer, c, first, n - first);
    }

    // The remainder of a negative number is negative in C++, hence the added length: w 100 and d
    // 480 give -380, then 23620.
    const int r = ((w - d) % length + length) % length;
    const int firstRead = juce::jmin (n, length - r);
    for (int c = 0; c < 2; ++c)
    {
        wetBuffer.copyFrom (c, 0, preDelayLine, c, r, firstRead);
        if (n > firstRead)
            wetBuffer.copyFrom (c, firstRead, preDelayLine, c, 0, n - firstRead);
    }
    preDelayWrite = (w + n) % length;
}

void HallmothProcessor::mixWet (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    // While a preset loads or saves the wet is silent at once, as it always was.
    const bool busy = isLoading() || isSaving();
    if (busy)
        wetShare.setCurrentAndTargetValue (0.0f);
    const auto [m0, m1] = KnobGlide::step (wetShare, busy ? 0.0f : mixParam.getValueObject()->value.load() / 100.0f, n);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        // A cleared block has no dry signal to fade. The first copy may lift the cleared mark, and
        // the next channel then takes the other branch with the same result, as its dry samples
        // are zeros.
        if (buffer.hasBeenCleared())
            buffer.copyFromWithRamp (c, 0, wetBuffer.getReadPointer (juce::jmin (c, 1)), n, m0, m1);
        else
        {
            // Dry and wet shares add up to 1 at both ends: a wet ramp from 0.2 to 0.4 takes the
            // dry from 0.8 to 0.6.
            buffer.applyGainRamp (c, 0, n, 1.0f - m0, 1.0f - m1);
            buffer.addFromWithRamp (c, 0, wetBuffer.getReadPointer (juce::jmin (c, 1)), n, m0, m1);
        }
    }
}

void HallmothProcessor::followLevels (const juce::AudioBuffer<float>& buffer, int n) noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        const float p = c < buffer.getNumChannels() && n > 0 && ! buffer.hasBeenCleared() ? buffer.getRMSLevel (c, 0, n) : 0.0f;
        const float level = outputLevels[c].load (std::memory_order_relaxed);
        // Rises at once and falls by a tenth per block: 1.0 followed by silence reads 0.9, then
        // 0.81. The fall is counted in blocks, so its speed depends on the block size.
        const float next = p > level ? p : 0.9f * level + 0.1f * p;
        outputLevels[c].store (next, std::memory_order_relaxed);
        if (next > feedbackLevel)
            feedbackDetected.store (true);
    }
}

bool HallmothProcessor::guardAgainstInvalidSamples (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    if (! holdsInvalidSamples (buffer, buffer.getNumChannels(), n))
        return false;

    // One bad sample poisons every stage's memory: all of them start again from silence.
    buffer.clear();
    impulseTester.resetProcessingState();
    // The write position may stay where it is, since every position now holds silence.
    preDelayLine.clear();
    equaliser.resetFilters();
    if (compressor != nullptr)
        compressor->reset();
    for (auto& level : outputLevels)
        level.store (0.0f, std::memory_order_relaxed);
    return true;
}

void HallmothProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // No Mix stage of the base honours "Enabled" here: off, the block passes as it came.
    if (isSwitchedOffHere())
        return;
    const int n = buffer.getNumSamples();
    if (feedbackDetected.load())
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
        return;
    }
    // A block longer than prepared would need an allocation, so it passes dry.
    if (n == 0 || n > preparedBlock)
        return;

    if (guardAgainstInvalidSamples (buffer, n))
        return;

    // Keeping the content would reallocate whenever a block is longer than the last; the block
    // overwrites all of it anyway.
    wetBuffer.setSize (2, n, false, false, true);
    for (int c = 0; c < 2; ++c)
    {
        if (c < buffer.getNumChannels())
            wetBuffer.copyFrom (c, 0, buffer, c, 0, n);
        else
            wetBuffer.clear (c, 0, n);
    }

    impulseTester.processBlock (wetBuffer, midi);
    delayWet (n);
    equaliser.processBlock (wetBuffer, midi);
    if (compressor != nullptr)
        compressor->processBlock (wetBuffer, midi);

    mixWet (buffer, n);
    followLevels (buffer, n);
    // Must follow followLevels: a NaN block makes the levels NaN, each new level is computed from
    // the last, and only this reset gets them back to 0.
    guardAgainstInvalidSamples (buffer, n);
}
