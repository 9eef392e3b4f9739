#include "effects/eq/FilterBand.h"
#include "effects/eq/MultiBandEQKernel.h"
#include "effects/eq/MultiBandEQProcessor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
/** The equaliser's six crossovers, their glides done; band k runs chain[k]. */
struct Crossovers
{
    std::array<FilterBand, 6> filters;
    static constexpr int chain[4][2] = { { 0, -1 }, { 1, 2 }, { 3, 4 }, { 5, -1 } };

    Crossovers()
    {
        const auto f = MultiBandEQProcessor::crossoverFrequencies();
        const float at[6] = { f[0], f[1], f[0], f[2], f[1], f[2] };
        for (int i = 0; i < 6; ++i)
        {
            auto& band = filters[(size_t) i];
            band.filterType = (i == 0 || i == 1 || i == 3) ? FilterBand::lowPass : FilterBand::highPass;
            band.order = 2;
            band.reset (0.0f);
            band.rebuildFilterCascades (48000.0f, at[i], 0.70710677f, 1.0f);
        }
    }
};

/** Each band filtered on its own copy, filter after filter, and added with its ramped gain. */
void bandByBand (Crossovers& x, juce::AudioBuffer<float>& block, const float* g0, const float* g1)
{
    const int n = block.getNumSamples();
    juce::AudioBuffer<float> sum (2, n), band (2, n);
    sum.clear();
    for (int b = 0; b < 4; ++b)
    {
        band.makeCopyOf (block, true);
        for (int k : Crossovers::chain[b])
            if (k >= 0)
                x.filters[(size_t) k].process (band);
        for (int c = 0; c < 2; ++c)
            sum.addFromWithRamp (c, 0, band.getReadPointer (c), n, g0[b], g1[b]);
    }
    block.makeCopyOf (sum, true);
}

bool allInOneLoop (Crossovers& x, juce::AudioBuffer<float>& block, const float* g0, const float* g1, int width)
{
    MultiBandEQKernel::Band bands[4] {};
    for (int b = 0; b < 4; ++b)
    {
        for (int j = 0; j < 2; ++j)
            if (const int k = Crossovers::chain[b][j]; k >= 0 && x.filters[(size_t) k].steadyCascade (bands[b].k[j], bands[b].state[j]) != 2)
                return false;
        bands[b].g0 = g0[b];
        bands[b].g1 = g1[b];
    }
    MultiBandEQKernel::process (bands, block.getArrayOfReadPointers(), block.getArrayOfWritePointers(), block.getNumSamples(), width);
    return true;
}
}   // namespace

// The one-loop kernel at every register width gives the band-by-band path's block bit for bit,
// block after block (the memories carried and snapped alike), with steady, ramped, silent and
// unity gains, on blocks that fill no register or stretch evenly.
TEST (MultiBandEQKernel, EveryWidthEqualsTheBandByBandSumBitForBit)
{
    struct Gains
    {
        const char* name;
        float g0[4], g1[4];
    };
    const Gains gainTable[] = {
        { "unity", { 1.0f, 1.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 1.0f, 1.0f } },
        { "steady", { 0.5f, 2.0f, 0.03f, 1.7f }, { 0.5f, 2.0f, 0.03f, 1.7f } },
        { "ramps", { 0.2f, 1.0f, 0.0f, 1.9f }, { 1.3f, 0.1f, 0.7f, 1.9f } },
        { "one silent", { 0.0f, 1.2f, 0.8f, 0.4f }, { 0.0f, 1.0f, 0.9f, 0.3f } },
    };
    int widthsRun = 0;
    for (int width : { 4, 8, 16 })
    {
        if (! MultiBandEQKernel::canRunWidth (width))
            continue;
        ++widthsRun;
        for (int n : { 1, 7, 64, 65, 256, 1000 })
            for (const auto& g : gainTable)
            {
                Crossovers reference, fused;
                juce::Random random (n * 31 + width);
                for (int block = 0; block < 4; ++block)
                {
                    juce::AudioBuffer<float> a (2, n);
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < n; ++i)
                            a.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * (block == 3 ? 1.0e-12f : 0.8f));
                    juce::AudioBuffer<float> b (a);
                    bandByBand (reference, a, g.g0, g.g1);
                    ASSERT_TRUE (allInOneLoop (fused, b, g.g0, g.g1, width));
                    for (int c = 0; c < 2; ++c)
                        ASSERT_EQ (0, std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) n))
                            << "width " << width << ", " << n << " samples, " << g.name << ", block " << block << ", channel " << c;
                }
            }
    }
    EXPECT_GE (widthsRun, 1);
}

// While a crossover glides to a new design the kernel isn't offered it: the band-by-band path
// renews the coefficients sample by sample.
TEST (MultiBandEQKernel, AGlidingCrossoverIsNotSteady)
{
    FilterBand band;
    band.filterType = FilterBand::lowPass;
    band.order = 2;
    band.reset (48000.0f);
    band.rebuildFilterCascades (48000.0f, 500.0f, 0.70710677f, 1.0f);
    const FilterBand::Stage* k = nullptr;
    std::array<std::array<double, 2>, 2>* state = nullptr;
    EXPECT_EQ (0, band.steadyCascade (k, state));
    juce::AudioBuffer<float> b (2, 480);
    b.clear();
    band.process (b);
    EXPECT_EQ (2, band.steadyCascade (k, state));
    band.use_R = false;
    EXPECT_EQ (0, band.steadyCascade (k, state));
}
