/*
 * Writes a linear buffer into a ring in at most two pieces, with one straight gain line running
 * through both.
 */
#include "effects/time/CopyToCircularBuffer.h"

void CopyToCircularBuffer (juce::AudioBuffer<float>* destination, int position, const juce::AudioBuffer<float>* source,
                           float startGain, float endGain, int numSamples) noexcept
{
    if (destination == nullptr || source == nullptr)
        return;

    const int length = destination->getNumSamples();
    const int n = numSamples < 0 ? source->getNumSamples() : juce::jmin (numSamples, source->getNumSamples());
    const int channels = juce::jmin (destination->getNumChannels(), source->getNumChannels());
    // A span longer than the ring would overwrite its own start, and the second piece could run
    // past the end.
    if (length <= 0 || n <= 0 || channels < 1 || n > length)
        return;

    // Adding the length turns a negative remainder positive: -1 in a ring of 8 becomes 7.
    if (position >= length || position < 0)
        position = ((position % length) + length) % length;

    const float slope = (endGain - startGain) / (float) n;
    const int first = juce::jmin (n, length - position);
    const float middleGain = startGain + slope * (float) first;

    for (int c = 0; c < channels; ++c)
    {
        destination->copyFromWithRamp (c, position, source->getReadPointer (c), first, startGain, middleGain);
        // A span that ends exactly at the ring's end has no second piece.
        if (first < n)
            destination->copyFromWithRamp (c, 0, source->getReadPointer (c, first), n - first, middleGain, endGain);
    }
}
