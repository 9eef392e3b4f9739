#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The filter-bank loop that the multi-band and the graphic equalisers share: each band filters
    its own copy of the block, is scaled by a gain that moves linearly across the block and is
    added into the output, which then replaces the block. Blocks longer than the prepared
    length run in pieces.

    Threads: prepare on the preparing thread; process on the audio thread, where it allocates
    nothing. */
class SummedBands
{
public:
    /** Buffers for pieces of up to blockSize samples on two channels. */
    void prepare (int blockSize);
    bool isPrepared() const noexcept { return work.getNumSamples() > 0; }

    /** Replaces the first one or two channels of the block by the sum of numBands bands.
        gains (band, n, g0, g1) sets the band's gain at the start and the end of an n-sample piece
        and returns false for a band that is not heard, which is then neither filtered nor
        added (its filters keep their memory); filter (band, piece) filters the band's copy in
        place. */
    template <typename Gains, typename Filter>
    void process (juce::AudioBuffer<float>& buffer, int numBands, Gains&& gains, Filter&& filter) noexcept
    {
        const int total = buffer.getNumSamples(), piece = work.getNumSamples();
        const int channels = juce::jmin (2, buffer.getNumChannels());
        if (piece == 0 || channels == 0)
            return;
        for (int start = 0; start < total; start += piece)
        {
            const int n = juce::jmin (piece, total - start);
            workView.setDataToReferTo (work.getArrayOfWritePointers(), channels, 0, n);
            sumView.setDataToReferTo (sum.getArrayOfWritePointers(), channels, 0, n);
            sumView.clear();
            for (int b = 0; b < numBands; ++b)
            {
                float g0 = 0.0f, g1 = 0.0f;
                if (! gains (b, n, g0, g1))
                    continue;
                for (int c = 0; c < channels; ++c)
                    workView.copyFrom (c, 0, buffer, c, start, n);
                filter (b, workView);
                for (int c = 0; c < channels; ++c)
                    sumView.addFromWithRamp (c, 0, workView.getReadPointer (c), n, g0, g1);
            }
            for (int c = 0; c < channels; ++c)
                buffer.copyFrom (c, start, sumView, c, 0, n);
        }
    }

private:
    juce::AudioBuffer<float> work, sum, workView, sumView;
};
