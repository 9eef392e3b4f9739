/*
 * Copies a stretch of a ring buffer into a linear one, piece by piece, while one straight gain
 * line runs across all the pieces.
 */
#include "effects/time/CopyFromCircularBuffer.h"

void CopyFromCircularBuffer (juce::AudioBuffer<float>* destination, const juce::AudioBuffer<float>* source, int position,
                             float startGain, float endGain, int numSamples) noexcept
{
    if (destination == nullptr || source == nullptr)
        return;

    const int length = source->getNumSamples();
    const int channels = juce::jmin (destination->getNumChannels(), source->getNumChannels());
    // The ramp spans the count after clamping, so endGain belongs to the end of what is really
    // copied.
    const int count = numSamples < 0 ? destination->getNumSamples() : juce::jmin (numSamples, destination->getNumSamples());
    if (position < 0 || position >= length || channels < 1 || count <= 0)
        return;

    const float slope = (endGain - startGain) / (float) count;
    // With a source of 8, position 6, count 4 and gains 0 to 1, two samples from index 6 get 0 and
    // 0.25, then two from index 0 get 0.5 and 0.75.
    const int first = juce::jmin (count, length - position);
    const float splitGain = startGain + slope * (float) first;

    for (int c = 0; c < channels; ++c)
    {
        destination->copyFromWithRamp (c, 0, source->getReadPointer (c, position), first, startGain, splitGain);
        // A count longer than the source wraps as often as needed.
        for (int done = first; done < count;)
        {
            // For length 4, position 3 and count 10 the pieces are 1, 4, 4 and 1 samples.
            const int part = juce::jmin (count - done, length);
            const float g0 = startGain + slope * (float) done;
            destination->copyFromWithRamp (c, done, source->getReadPointer (c), part, g0, g0 + slope * (float) part);
            done += part;
        }
    }
    destination->setNotClear();
}
