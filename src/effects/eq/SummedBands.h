#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** The multi-band equaliser's filter-bank loop (the graphic one sums in EQBand::processSum,
    without a copy per band): each band filters its own copy of the block, is scaled by a gain
    that moves linearly across the block and is added into the output, which then replaces the
    block. Blocks longer than the prepared length run in pieces.

    Threads: prepare on the preparing thread; process on the audio thread, where it allocates
    nothing. */
class SummedBands
{
public:
    /** The most bands a filter callback may take at once. */
    static constexpr int maxGroup = 8;

    /** Buffers for pieces of up to blockSize samples on two channels, for groups of up to
        `group` bands (1..maxGroup) filtered at once. */
    void prepare (int blockSize, int group = 1);
    bool isPrepared() const noexcept { return outputs[0].getNumSamples() > 0; }

    /** Replaces the first one or two channels of the block by the sum of numBands bands, taken
        in groups of `group` (at most what prepare was given). gains (band, n, g0, g1) sets the
        band's gain at the start and the end of an n-sample piece and returns false for a band
        that is not heard, which is then not added and whose filters must keep their memory.
        filter (first, count, heard, input, outputs) filters bands first .. first + count - 1 of
        the piece `input` into outputs[0 .. count - 1]; it runs only when one of them is heard.
        The bands are added in order, each with its gain moving linearly across the piece. */
    template <typename Gains, typename Filter>
    void process (juce::AudioBuffer<float>& buffer, int numBands, int group, Gains&& gains, Filter&& filter) noexcept
    {
        const int total = buffer.getNumSamples(), piece = outputs[0].getNumSamples();
        const int channels = juce::jmin (2, buffer.getNumChannels());
        group = juce::jlimit (1, groupSize, group);
        if (piece == 0 || channels == 0)
            return;
        for (int start = 0; start < total; start += piece)
        {
            const int n = juce::jmin (piece, total - start);
            input.setDataToReferTo (buffer.getArrayOfWritePointers(), channels, start, n);
            for (int k = 0; k < group; ++k)
                outputViews[(size_t) k].setDataToReferTo (outputs[(size_t) k].getArrayOfWritePointers(), channels, 0, n);
            sumView.setDataToReferTo (sum.getArrayOfWritePointers(), channels, 0, n);
            sumView.clear();
            for (int first = 0; first < numBands; first += group)
            {
                const int count = juce::jmin (group, numBands - first);
                float g0[maxGroup] {}, g1[maxGroup] {};
                bool heard[maxGroup] {}, any = false;
                for (int k = 0; k < count; ++k)
                {
                    heard[k] = gains (first + k, n, g0[k], g1[k]);
                    any = any || heard[k];
                }
                if (! any)
                    continue;
                filter (first, count, heard, input, outputViews.data());
                for (int k = 0; k < count; ++k)
                    if (heard[k])
                        for (int c = 0; c < channels; ++c)
                            sumView.addFromWithRamp (c, 0, outputViews[(size_t) k].getReadPointer (c), n, g0[k], g1[k]);
            }
            for (int c = 0; c < channels; ++c)
                buffer.copyFrom (c, start, sumView, c, 0, n);
        }
    }

private:
    std::array<juce::AudioBuffer<float>, maxGroup> outputs, outputViews;
    juce::AudioBuffer<float> sum, sumView, input;
    int groupSize = 1;
};
