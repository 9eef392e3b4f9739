#include "effects/time/ModulatedDelayLine.h"
#include "effects/time/CopyToCircularBuffer.h"

ModulatedDelayLine::ModulatedDelayLine()
{
    line.setSize (2, 2048);
    line.clear();
}

void ModulatedDelayLine::prepare (int newLength, int maxBlockSize)
{
    newLength = juce::jmax (1, newLength);
    maxBlock = juce::jmax (1, maxBlockSize);
    if (line.getNumSamples() != newLength || line.getNumChannels() != 2)
        line.setSize (2, newLength, false, true, false);
    line.clear();
    lineLength.store (newLength, std::memory_order_relaxed);
    freshlyPrepared = true;

    increments.allocate ((size_t) maxBlock, true);
    // A tail may start anywhere in a block.
    fader.setFadeLength (fader.getFadeLength(), maxBlock);

    // Positions carry on, but must lie inside a line that may have shrunk.
    writePosition = std::fmod (writePosition, (float) newLength);
    readPosition = std::fmod (readPosition, (float) newLength);
}

void ModulatedDelayLine::write (const juce::AudioBuffer<float>& block, int n, float startGain, float endGain) noexcept
{
    CopyToCircularBuffer (&line, (int) writePosition, &block, startGain, endGain, juce::jmin (n, maxBlock));
}

void ModulatedDelayLine::sweep (const float* lfo, int n, float offset, float depth) noexcept
{
    n = juce::jmin (n, maxBlock);
    const float length = (float) line.getNumSamples();
    readStart = readPosition;

    float r = readPosition;
    float w = writePosition;
    // The glide runs from where the last block ended; the first block after prepare reaches
    // its depth at once.
    if (freshlyPrepared || ! depthGlide.isSmoothing())
        depthGlide.setCurrentAndTargetValue (freshlyPrepared ? depth : previousDepth);
    freshlyPrepared = false;
    depthGlide.setTargetValue (depth);
    depth = depthGlide.skip (n);
    // A steady depth skips the ramp's division; its terms would add nothing.
    const float depthStep = depth - previousDepth;
    for (int i = 0; i < n; ++i)
    {
        // After the write wrapped, the read moves below it so its steps stay continuous.
        if (r > w)
            r -= length;
        const float d = depthStep == 0.0f ? previousDepth : previousDepth + depthStep * (float) i / (float) n;
        // A band-limited square overshoots 1: the read must never pass the sample written with
        // it, or it would play what the line held a whole length ago.
        // With the lead, the position set here is played at the next sample, once w + 1 is written.
        const float next = w + readLead - juce::jmax (0.0f, offset + d - lfo[i] * d);
        increments[i] = next - r;
        r = next;
        w += 1.0f;
    }

    readPosition = (float) std::fmod ((double) r + length, (double) length);
    writePosition = (float) std::fmod ((double) w + length, (double) length);
    previousDepth = depth;

    // The last sample was read this far behind the one written with it.
    float delay = writePosition - 1.0f + readLead - readPosition;
    if (delay < 0.0f)
        delay += length;
    currentDelay.store (delay, std::memory_order_relaxed);
}

void ModulatedDelayLine::read (juce::AudioBuffer<float>& wet, int n) noexcept
{
    n = juce::jmin (n, maxBlock, wet.getNumSamples());
    if (n <= 0)
        return;

    resampler.resampleFromCircularBuffer (line, wet, increments.getData(), readStart, n);

    // The jump list is preallocated and read in place; jumps come in ascending order, so one
    // running sum finds the position before each. The stretch before a jump is mixed first: the
    // fade-in restarts at the jump, not at the block's start.
    juce::dsp::AudioBlock<float> block (wet);
    block = block.getSubBlock (0, (size_t) n);
    const int length = line.getNumSamples();
    double sum = 0.0;
    int summed = 0, mixed = 0, previousJump = -2;
    for (const float jump : resampler.jumpPositions)
    {
        const int k = juce::jlimit (0, n, (int) jump);
        // A smoothed step jumps over several samples in a row: the tail of the read before the
        // first keeps playing, where one from the middle of the step would read at its huge rate.
        const bool continuesStep = k == previousJump + 1 || (k == 0 && lastWasJump);
        previousJump = k;
        if (continuesStep)
            continue;
        while (summed < k)
            sum += increments[summed++];
        if (k > mixed)
        {
            fader.processFades (block.getSubBlock ((size_t) mixed, (size_t) (k - mixed)));
            mixed = k;
        }
        const int before = (int) ((double) readStart + sum);
        const int position = ((before % length) + length) % length;
        const float rate = k > 0 ? increments[k - 1] : lastIncrement;
        fader.addFade (position, line, rate, readStart, 0);
    }

    if (n > mixed)
        fader.processFades (block.getSubBlock ((size_t) mixed, (size_t) (n - mixed)));
    lastIncrement = increments[n - 1];
    lastWasJump = ! resampler.jumpPositions.isEmpty() && (int) resampler.jumpPositions.getLast() == n - 1;
}
